/*
 * Maps leaves of a source tree to controller inputs and back. Going to an input, the leaf's kind
 * picks which search function gets its key. Going to a leaf, temporary leaves carrying only key
 * fields are built on the stack and compared through the tree's findSame. Neither direction keeps
 * state between calls.
 */
#include "main/sources/input_src_lookup.h"

#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"
#include "main/sources/input_src_tree.h"

namespace vx {

ChannelData* findChannelForInputSrc(const InputSrc& leaf, const FreeInputSearch& search) {
    switch (leaf.kind()) {
        case InputSrcKind::Controller: {
            const auto& c = static_cast<const InputController&>(leaf);
            return search.list().findChannel(c.channel, c.subChannel);
        }
        case InputSrcKind::Matrix: {
            const auto& m = static_cast<const InputMatrix&>(leaf);
            return search.findMatrixInputChannel(m.matrix, m.channel);
        }
        case InputSrcKind::VNC:
            return search.findChannelBySourceId(static_cast<const InputVNC&>(leaf).idStr);
        case InputSrcKind::DecSource:
            return search.findChannelBySourceId(static_cast<const InputDecSource&>(leaf).idStr);
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            break;
    }
    return nullptr;
}

InputSrc* findInputSrcForChannel(const InputGroup& tree, const ChannelData* e,
                                 const FreeInputSearch& search) {
    if (!e)
        return nullptr;
    InputController controller;
    controller.channel = e->channel;
    controller.subChannel = e->subChannel;
    // The controller leaf is the fallback: each more specific match below overwrites it, so the
    // last match wins.
    InputSrc* found = tree.findSame(controller);

    const bool matrixLinkMode = search.list().matrixLinkMode;
    // Without a positive inMapInput there is no matrix port to look for; in link mode inMapDev
    // must also be 1.
    if ((matrixLinkMode && e->inMapDev != 1) || e->inMapInput <= 0) {
        const QString id = e->getInMapIDStr();
        if (e->isDecoderOrVNC() && !id.isEmpty()) {
            InputVNC client;
            client.idStr = id;
            // The same id is tried as a VNC leaf first, and as a decoder source only if that finds
            // nothing.
            if (InputSrc* leaf = tree.findSame(client)) {
                found = leaf;
            } else {
                InputDecSource source;
                source.idStr = id;
                if (InputSrc* dec = tree.findSame(source))
                    found = dec;
            }
        }
        return found;
    }

    ComType m = ComType::ctCtrl;
    for (ComType k : kPrimaryMatrices) {
        if (search.isMatrixChannel(k, e)) {
            m = k;
            break;
        }
    }
    InputMatrix matrix;
    matrix.matrix = m;
    matrix.channel = e->inMapInput;
    if (InputSrc* leaf = tree.findSame(matrix))
        found = leaf;
    const ComType partner = matrixPartner(m);
    // With inMapInput 5, a link with linkNo 5 and linkTarget 12 makes the partner's input 12
    // replace the first-level leaf, if the tree has it. Only the first usable link counts.
    for (const MatrixLinkStatus& link : search.matrices().matrixLinks(partner)) {
        if (link.linkNo != e->inMapInput || link.linkTarget <= 0)
            continue;
        InputMatrix carried;
        carried.matrix = partner;
        carried.channel = link.linkTarget;
        if (InputSrc* leaf = tree.findSame(carried))
            found = leaf;
        break;
    }
    return found;
}

}  // namespace vx

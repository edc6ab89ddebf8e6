/*
 * Gives tree nodes their captions, images and renames from live data, and builds the tree of
 * sources on offer. Leaves hold just keys such as a channel pair, a matrix port or an id, so each
 * request looks the source up again and falls back when it is not found. hookInputSrcRoot installs
 * the three functions as callbacks on a root; buildAvailableSources fills a root but installs no
 * callbacks, so hooking is a separate step.
 */
#include "main/sources/input_src_sources.h"

#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/sources/input_src_tree.h"

namespace vx {
namespace {

constexpr int kOnlineClientImage = 17;
constexpr int kOfflineClientImage = 18;

// Images of matrix kinds 1..10: VGA, video, DVI, HDMI, SDI, and the listed variants of the
// first-level kinds.
int matrixImage(ComType kind, int port, const InputSrcSources& s) {
    const int k = toIndex(kind);
    // Keeps the index into the five-element tables below within 0 to 4.
    if (k < 1 || k > 10)
        return -1;
    static const int kPlain[5] = {4, 6, 5, 7, 8};
    static const int kListed[5] = {20, 22, 21, 23, 24};
    // Two neighbouring kinds share one entry: kinds 5 and 6 both give pair 2, so the plain image
    // is 5.
    const int pair = (k - 1) / 2;
    // Only odd kinds have a listed variant, decided by asking the next even kind about the port.
    // Kind 5 gets image 21 when kind 6 lists it. The highest odd kind is 9, so k + 1 stays within
    // 10.
    if (k % 2 == 1 && s.isMatrixPortListed && s.isMatrixPortListed(ComType(k + 1), port))
        return kListed[pair];
    return kPlain[pair];
}

}  // namespace

QString invalidSourceCaption() {
    return resText("SInvalidInput");
}

// A case that finds nothing breaks out of the switch and ends at the invalid-source caption.
// Groups and the root return their stored caption instead, as they have no source to ask.
QString inputSrcCaption(const InputSrc& leaf, const InputSrcSources& s) {
    switch (leaf.kind()) {
        case InputSrcKind::Controller: {
            const auto& c = static_cast<const InputController&>(leaf);
            if (s.channels) {
                if (const ChannelData* e = s.channels->findChannel(c.channel, c.subChannel))
                    return e->getDisplayName();
            }
            break;
        }
        case InputSrcKind::Matrix: {
            const auto& m = static_cast<const InputMatrix&>(leaf);
            const QStringList names =
                s.lookups.matrixInputNames ? s.lookups.matrixInputNames(m.matrix) : QStringList();
            // Ports count from 1 and the name list from 0: port 3 reads names[2]. Port 0 or one
            // past the end of the list gets the invalid caption.
            if (m.channel > 0 && m.channel <= names.size())
                return names.at(m.channel - 1);
            break;
        }
        case InputSrcKind::VNC: {
            if (s.lookups.supportVNC && s.lookups.vncClient) {
                if (const auto c = s.lookups.vncClient(static_cast<const InputVNC&>(leaf).idStr))
                    return c->displayName;
            }
            break;
        }
        case InputSrcKind::DecSource: {
            if (s.lookups.supportDecoder && s.lookups.decSource) {
                if (const auto d =
                        s.lookups.decSource(static_cast<const InputDecSource&>(leaf).idStr))
                    return d->displayName;
            }
            break;
        }
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            return leaf.storedCaption();
    }
    return invalidSourceCaption();
}

int inputSrcImageIndex(const InputSrc& node, const InputSrcSources& s) {
    switch (node.kind()) {
        case InputSrcKind::Controller: {
            const auto& c = static_cast<const InputController&>(node);
            const ChannelData* e =
                s.channels ? s.channels->findChannel(c.channel, c.subChannel) : nullptr;
            const int image = e && s.channelImage ? s.channelImage(*e) : -1;
            // A missing channel, an unset image callback and a negative image from it all end in
            // the same replacement image.
            return image < 0 ? kMissingChannelImage : image;
        }
        case InputSrcKind::Matrix: {
            const auto& m = static_cast<const InputMatrix&>(node);
            return matrixImage(m.matrix, m.channel, s);
        }
        case InputSrcKind::VNC: {
            if (s.lookups.supportVNC && s.lookups.vncClient) {
                const auto c = s.lookups.vncClient(static_cast<const InputVNC&>(node).idStr);
                if (c && c->online)
                    return kOnlineClientImage;
            }
            // An unknown client, or one whose support is switched off, looks the same as an
            // offline one.
            return kOfflineClientImage;
        }
        case InputSrcKind::DecSource:
            return kDecoderSourceImage;
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            return kGroupSourceImage;
    }
    return -1;
}

// The leaf is const and takes no copy of the text; the new name goes to the channel or to the
// rename callback of its kind. If the source or callback is missing, the text is dropped silently.
void renameInputSrc(const InputSrc& leaf, const QString& text, const InputSrcSources& s) {
    switch (leaf.kind()) {
        case InputSrcKind::Controller: {
            const auto& c = static_cast<const InputController&>(leaf);
            if (s.channels) {
                if (ChannelData* e = s.channels->findChannel(c.channel, c.subChannel))
                    e->setUserName(text);
            }
            break;
        }
        case InputSrcKind::Matrix: {
            const auto& m = static_cast<const InputMatrix&>(leaf);
            const QStringList names =
                s.lookups.matrixInputNames ? s.lookups.matrixInputNames(m.matrix) : QStringList();
            // The same range test as for captions, so a port that has no name entry cannot be
            // renamed either.
            if (m.channel > 0 && m.channel <= names.size() && s.renameMatrixInput)
                s.renameMatrixInput(m.matrix, m.channel, text);
            break;
        }
        case InputSrcKind::VNC:
            if (s.lookups.supportVNC && s.renameVNCClient)
                s.renameVNCClient(static_cast<const InputVNC&>(leaf).idStr, text);
            break;
        case InputSrcKind::DecSource:
            if (s.lookups.supportDecoder && s.renameDecSource)
                s.renameDecSource(static_cast<const InputDecSource&>(leaf).idStr, text);
            break;
        // Groups own their caption, so there is no outside source to rename here.
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            break;
    }
}

// Each callback holds its own shared pointer, so the sources live at least as long as the root
// keeps the callbacks. The pointer is dereferenced without a test and must not be null.
void hookInputSrcRoot(InputRoot& root, std::shared_ptr<const InputSrcSources> sources) {
    root.onGetCaption = [sources](const InputSrc& leaf) { return inputSrcCaption(leaf, *sources); };
    root.onSetCaption = [sources](InputSrc& leaf, const QString& text) {
        renameInputSrc(leaf, text, *sources);
    };
    root.onGetImageIndex = [sources](const InputSrc& node) {
        return inputSrcImageIndex(node, *sources);
    };
}

void buildAvailableSources(InputRoot& out, const ChannelList& channels,
                           const AvailableSources& spec) {
    // Starting from an empty root lets the same tree be built again without doubling its groups.
    out.clear();
    // This group is added even when no channel qualifies, and comes first; matrices, VNC and
    // decoder groups follow in that order.
    auto& controllers = out.add<InputGroup>();
    controllers.setCaption(spec.controllerCaption);
    for (int i = 0; i < channels.count(); ++i) {
        const ChannelData* e = channels.at(i);
        // Channel number 0 gets no leaf, like an empty slot in the list.
        if (!e || e->channel == 0)
            continue;
        auto& leaf = controllers.add<InputController>();
        leaf.channel = e->channel;
        leaf.subChannel = e->subChannel;
    }
    for (const AvailableSources::Matrix& m : spec.matrices) {
        auto& g = out.add<InputGroup>();
        g.setCaption(m.caption);
        // The cap bounds the tree whatever count comes in: 5000 inputs give 4096 leaves, and 0
        // leaves the captioned group empty.
        for (int port = 1; port <= m.inputs && port <= 4096; ++port) {
            auto& leaf = g.add<InputMatrix>();
            leaf.matrix = m.kind;
            leaf.channel = port;
        }
    }
    // The flag alone decides whether the group appears; an empty id list still gives a captioned
    // group without leaves.
    if (spec.vncGroup) {
        auto& g = out.add<InputGroup>();
        g.setCaption(spec.vncCaption);
        for (const QString& id : spec.vncIds)
            g.add<InputVNC>().idStr = id;
    }
    if (spec.decGroup) {
        auto& g = out.add<InputGroup>();
        g.setCaption(spec.decCaption);
        for (const QString& id : spec.decIds)
            g.add<InputDecSource>().idStr = id;
    }
}

}  // namespace vx

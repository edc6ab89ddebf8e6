/*
 * Turns a source tree node into the DropSourceInfo that describes it, or into nullopt when it
 * designates nothing usable. Channel items are described straight from their entry. Leaves of the
 * custom tree hold only a number or an id, so they are first looked up in the channel list or
 * through InputSrcLookups. Nothing is kept here between calls.
 */
#include "main/sources/drop_source_rules.h"

#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/matrix_kinds.h"
#include "main/sources/input_src_tree.h"

namespace vx {
namespace {

bool hasChannelAndType(const ChannelData& e, bool acceptGround) {
    if (e.channel == 0 || e.signalType == SignalType::NoType)
        return false;
    return acceptGround || e.signalType != SignalType::NETGround;
}

DropSourceInfo controllerSource(const ChannelData& e) {
    DropSourceInfo info;
    info.srcType = DropSourceType::stController;
    info.type = e.signalType;
    info.channel = e.channel;
    info.subChannel = e.subChannel;
    info.subWinIdx = -1;
    info.caption = e.getDisplayName();
    return info;
}

// An entry of a client or source list: its channel is its position there, from 1.
DropSourceInfo listedSource(DropSourceType srcType, SignalType type, int position,
                            const QString& caption) {
    DropSourceInfo info;
    info.srcType = srcType;
    info.type = type;
    // The first entry carries 1, not the 0 that hasChannelAndType takes for no channel.
    info.channel = position + 1;
    info.subWinIdx = -1;
    info.caption = caption;
    return info;
}

}  // namespace

bool isUsableChannelSource(const ChannelData& entry) {
    return hasChannelAndType(entry, false);
}

// Looser than isUsableChannelSource: a NETGround entry is described here, though
// mayStartChannelDrag refuses to drag it.
std::optional<DropSourceInfo> describeChannelItem(const ChannelData* entry,
                                                  const SubWinData* crop) {
    // The owner replaces the entry before the null check, so that check covers a crop without an
    // owner too.
    if (crop)
        entry = crop->owner;
    if (!entry || entry->channel == 0 || entry->signalType == SignalType::NoType)
        return std::nullopt;
    DropSourceInfo info = controllerSource(*entry);
    if (crop) {
        // Replaces the -1 that controllerSource sets for a whole input.
        info.subWinIdx = entry->indexOfSubWin(crop);
        info.caption = entry->getDisplayName() + QStringLiteral(" - ") + crop->caption;
    }
    return info;
}

bool mayStartChannelDrag(const ChannelData* entry, const SubWinData* crop, bool linkBusy) {
    if (crop)
        entry = crop->owner;
    return entry && !linkBusy && isUsableChannelSource(*entry);
}

// The casts below rely on kind() matching the node's class. A lookup that is not set refuses the
// leaf, since calling an empty std::function would throw.
std::optional<DropSourceInfo> describeInputSrcNode(const InputSrc& node, bool acceptAnyType,
                                                   const ChannelList& list,
                                                   const InputSrcLookups& lookups) {
    switch (node.kind()) {
        case InputSrcKind::Controller: {
            const auto& leaf = static_cast<const InputController&>(node);
            // The leaf can name an input that is no longer in the list; it is then refused.
            const ChannelData* e = list.findChannel(leaf.channel, leaf.subChannel);
            if (!e || !hasChannelAndType(*e, acceptAnyType))
                return std::nullopt;
            return controllerSource(*e);
        }
        case InputSrcKind::Matrix: {
            const auto& leaf = static_cast<const InputMatrix&>(node);
            const QStringList names =
                lookups.matrixInputNames ? lookups.matrixInputNames(leaf.matrix) : QStringList();
            // Ports count from 1 and names from 0: with 8 names, port 8 reads names.at(7), while 0
            // and 9 are refused. An unset lookup gives no names and so refuses each port.
            if (leaf.channel <= 0 || leaf.channel > names.size())
                return std::nullopt;
            DropSourceInfo info;
            info.srcType = DropSourceType::stMatrix;
            // Only this branch sets the matrix, as a port number means nothing without its kind.
            info.matrix = toIndex(leaf.matrix);
            info.type = matrixSignalType(leaf.matrix);
            info.channel = leaf.channel;
            info.subWinIdx = -1;
            info.caption = names.at(leaf.channel - 1);
            return info;
        }
        case InputSrcKind::VNC: {
            if (!lookups.supportVNC || !lookups.vncClient)
                return std::nullopt;
            const auto client = lookups.vncClient(static_cast<const InputVNC&>(node).idStr);
            // A client that is known but offline is refused; the decoder branch below has no such
            // state to check.
            if (!client || !client->online)
                return std::nullopt;
            return listedSource(DropSourceType::stVNC, SignalType::VNC, client->position,
                                client->displayName);
        }
        case InputSrcKind::DecSource: {
            if (!lookups.supportDecoder || !lookups.decSource)
                return std::nullopt;
            const auto source = lookups.decSource(static_cast<const InputDecSource&>(node).idStr);
            if (!source)
                return std::nullopt;
            return listedSource(DropSourceType::stDecSource, SignalType::DECODER, source->position,
                                source->displayName);
        }
        // Listed instead of a default, so that a compiler warning for unhandled enum values can
        // point here when a kind is added.
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            break;
    }
    return std::nullopt;
}

}  // namespace vx

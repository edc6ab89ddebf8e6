#pragma once
// What a dragged or double-clicked source list item means to the wall canvas: a controller
// input (or a crop of one), a matrix input, a screen-capture client or a decoder video
// source, with the channel number, signal type and caption the canvas and the drop dispatch
// use. Items that designate no usable source are refused.

#include "foundation/settings/com_type.h"
#include "wall/wall_owner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vx {

class ChannelData;
class ChannelList;
class InputSrc;
struct SubWinData;

// Whether an entry can be a window's source: it has a channel and a type other than NoType
// and NETGround (placeholders and ground inputs cannot).
bool isUsableChannelSource(const ChannelData& entry);

// A controller-input tree item: an entry, or a crop (entry ignored) which gives its owner
// with the crop's position and the caption "<owner's name> - <crop caption>". Refused
// unless the entry (the crop's owner) has a channel and a signal type.
std::optional<DropSourceInfo> describeChannelItem(const ChannelData* entry, const SubWinData* crop);

// A drag from the controller-input tree starts only for a usable entry (or a crop of one)
// while the controller link is idle.
bool mayStartChannelDrag(const ChannelData* entry, const SubWinData* crop, bool linkBusy);

// The other source lists as the custom tree's leaves see them.
struct InputSrcLookups {
    struct Client {
        int position = 0;  // in the client list, from 0
        bool online = false;
        QString displayName;
    };
    struct DecSource {
        int position = 0;  // in the catalogue's active list, from 0
        QString displayName;
    };
    // Input port names of a matrix kind (index 0 = port 1).
    std::function<QStringList(ComType)> matrixInputNames;
    std::function<std::optional<Client>(const QString&)> vncClient;
    std::function<std::optional<DecSource>(const QString&)> decSource;
    // Edition switches.
    bool supportVNC = false;
    bool supportDecoder = false;
};

// A custom tree node: a controller leaf by its entry (accepted with a channel and a type;
// NETGround only when `acceptAnyType`), a matrix leaf by a port within the kind's name
// list, an online screen-capture client, a decoder source of the catalogue. Groups and
// sources that cannot be found are refused.
std::optional<DropSourceInfo> describeInputSrcNode(const InputSrc& node, bool acceptAnyType,
                                                   const ChannelList& list,
                                                   const InputSrcLookups& lookups);

}  // namespace vx

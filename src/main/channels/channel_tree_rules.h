#pragma once
// The rules behind the controller-input tree and its neighbours, without any widget: the
// image of a channel node, the description of the selected input, how many pictures an
// input's preview is split into, and which camera panels follow the selected wall window.

#include "wall/signal_type.h"

#include <QString>
#include <optional>

namespace vx {

class ChannelData;
class ChannelList;
struct SubWinData;

// Images of crop nodes.
inline constexpr int kCropNodeImage = 33;
inline constexpr int kCropNodeSelectedImage = 0;
inline constexpr int kCropNodeStateImage = 1;

struct NodeImages {
    int image = 0;
    int selectedImage = 0;
    bool operator==(const NodeImages&) const = default;
};

// The node images of a channel entry. With the input-status display on (`statusMode` not
// 0) a reported signal adds one block of images (green dot), a missing signal two (red
// dot); `blockSize` is the number of designed images.
NodeImages channelNodeImages(const ChannelData& entry, int statusMode, int blockSize);

// What the selected tree node describes.
struct SelectedChannelInfo {
    int channel = 0;
    int subChannel = 0;
    QString caption;                             // the channel's display name
    SignalType signalType = SignalType::NoType;  // NoType for a placeholder
    int cropPos = -1;                            // the crop's position, -1 for a channel
    // An empty slot or absent card: never a source for a window.
    bool placeholder = false;
};

// The description of a selected channel node (entry) or crop node (crop; entry ignored);
// nullopt when neither is given.
std::optional<SelectedChannelInfo> selectedChannelInfo(const ChannelData* entry,
                                                       const SubWinData* crop);

// Pictures of an input's preview: 4 for the four-way video and CVBS cards; for a decoder
// input (by its main entry's mode) and a stream-media-fed input (by its mode) the panes of
// the mode; else 0. 0 for none.
int getChannelPictureCount(const ChannelData* entry);
int getChannelPictureCountAt(const ChannelList& list, int channel, int subChannel);

// Visibility of the camera-control ("云台控制") and playback ("录像播放控制") panels.
struct CameraPanels {
    bool ptz = false;
    bool playback = false;
    bool operator==(const CameraPanels&) const = default;
};
// The panels after a wall window was selected whose input shows a GB28181CS source (`gb`)
// or is fed by a stream media server (`streamMedia`).
CameraPanels cameraPanelsForSelection(bool gb, bool streamMedia, CameraPanels current);

}  // namespace vx

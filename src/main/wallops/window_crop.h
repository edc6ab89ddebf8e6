#pragma once
// Giving a wall window one of the named crops of its input.

namespace vx {

class ChannelList;
class WndObj;

// Clears the window's crop; then, when the controller takes crops and the input (channel,
// sub-channel) has a crop at `cropIndex` (0-based), the window shows that crop and its
// caption becomes the input's display name, " - " and the crop's caption. An index outside
// the input's crops gives no crop.
void applyCropToWnd(WndObj& wnd, const ChannelList& channels, int channel, int cropIndex,
                    int subChannel);

}  // namespace vx

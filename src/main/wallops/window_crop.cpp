/*
 * Gives a window one of its input's crops, clearing the old one first so that an early return
 * leaves the window without a crop.
 */
#include "main/wallops/window_crop.h"

#include "main/channels/channel_list.h"
#include "wall/wall_items.h"

namespace vx {

void applyCropToWnd(WndObj& wnd, const ChannelList& channels, int channel, int cropIndex,
                    int subChannel) {
    // subRect and the caption keep their old values on those returns; subValid alone tells whether
    // the crop counts.
    wnd.subValid = false;
    if (!channels.cropsSupported || cropIndex < 0)
        return;
    const ChannelData* entry = channels.findChannel(channel, subChannel);
    if (!entry || cropIndex >= int(entry->subWins.size()))
        return;
    const SubWinData& crop = *entry->subWins[size_t(cropIndex)];
    wnd.subValid = true;
    wnd.subRect = crop.rect;
    wnd.caption = entry->getDisplayName() + QStringLiteral(" - ") + crop.caption;
}

}  // namespace vx

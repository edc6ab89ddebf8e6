/*
 * Derives what the input tree and its neighbouring panels show from channel entries, changing none
 * of them. Node images start from a base picture chosen by type and link, then shift by whole
 * blocks for signal status. The other functions describe a selection, count preview panes and work
 * out panel visibility, each from its arguments alone.
 */
#include "main/channels/channel_tree_rules.h"

#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/signal_sets.h"

namespace vx {

namespace {

constexpr int kDecoderMainImage = 67;

int baseImage(const ChannelData& e) {
    const SignalType type = e.signalType;
    const bool decoder = isDecoderType(type);
    const bool linked = e.inMapDev != 0;
    if (decoder && e.subChannel == 0)
        return kDecoderMainImage + e.decoderPairIndex;
    const int t = static_cast<int>(type);
    // Types 19 to 34 have their own image range: a non-decoder type 20 gives 36, or 52 when
    // linked. Decoder sub-channels share one picture.
    if (t >= 19 && t <= 34) {
        if (decoder)
            return linked ? 29 : 13;
        return linked ? t + 32 : t + 16;
    }
    // Types that borrow another type's picture are mapped first. HDMI4K becomes 4, giving image 7,
    // or 23 when linked.
    int shown = t;
    if (decoder)
        shown = 10;
    else if (type == SignalType::HDMI4K)
        shown = 4;
    else if (type == SignalType::SDI4K)
        shown = 5;
    else if (type == SignalType::DDVI)
        shown = 2;
    return linked ? shown + 19 : shown + 3;
}

}  // namespace

NodeImages channelNodeImages(const ChannelData& e, int statusMode, int blockSize) {
    NodeImages images;
    images.image = baseImage(e);
    if (e.signalType == SignalType::NoType)
        images.selectedImage = 3;
    else if (e.channel != 0)
        images.selectedImage = 0;
    else
        images.selectedImage = images.image;
    if (e.signalType != SignalType::NoType && statusMode != 0) {
        // Any status other than 1 or 2 adds no block. With a blockSize of 100, image 7 becomes 107
        // for status 1 and 207 for status 2; the selected image moves by the same amount.
        const int blocks = e.signalStatus == 1 ? 1 : e.signalStatus == 2 ? 2 : 0;
        images.image += blocks * blockSize;
        images.selectedImage += blocks * blockSize;
    }
    return images;
}

std::optional<SelectedChannelInfo> selectedChannelInfo(const ChannelData* entry,
                                                       const SubWinData* crop) {
    SelectedChannelInfo info;
    if (crop) {
        // The crop's owner replaces the entry passed in; a crop without an owner ends in nullopt
        // below.
        entry = crop->owner;
        if (entry)
            info.cropPos = entry->indexOfSubWin(crop);
    }
    if (!entry)
        return std::nullopt;
    info.channel = entry->channel;
    info.subChannel = entry->subChannel;
    info.placeholder = entry->isPlaceholder();
    info.signalType = entry->channel != 0 ? entry->signalType : SignalType::NoType;
    info.caption = entry->getDisplayName();
    return info;
}

int getChannelPictureCount(const ChannelData* e) {
    if (!e)
        return 0;
    switch (e->signalType) {
        case SignalType::sVideo4:
        case SignalType::sVideo8:
        case SignalType::VIDEO8:
        case SignalType::CVBS8:
        case SignalType::CVBS16:
        case SignalType::IPCVBS16:
            return 4;
        default:
            break;
    }
    if (e->isDecoder()) {
        // A sub-channel takes the split from its parent's mode, so all panes of one decoder agree.
        // An entry without a parent uses its own mode.
        const ChannelData& main = e->parent ? *e->parent : *e;
        return decoderSplitCount(main.getDecoderMode());
    }
    if (e->isStrmMediaMapped())
        return decoderSplitCount(e->getDecoderMode());
    return 0;
}

int getChannelPictureCountAt(const ChannelList& list, int channel, int subChannel) {
    return getChannelPictureCount(list.findChannel(channel, subChannel));
}

CameraPanels cameraPanelsForSelection(bool gb, bool streamMedia, CameraPanels panels) {
    // Opening the camera panel for this source returns at once and leaves playback as it was.
    if (gb && !panels.ptz) {
        panels.ptz = true;
        return panels;
    }
    if (streamMedia && !panels.ptz) {
        panels.ptz = true;
        panels.playback = true;
        return panels;
    }
    // Reached when no panel was opened above. With neither source both panels close; with stream
    // media and ptz already showing, playback keeps its state.
    if (!gb && !streamMedia)
        panels.ptz = false;
    if (!streamMedia)
        panels.playback = false;
    return panels;
}

}  // namespace vx

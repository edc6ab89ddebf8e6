#pragma once
// The controller's input channels in tree order, with the state that goes with the list:
// the usable entries, whether matrix links are configured per input, whether the controller
// takes crop rectangles, and the running decoder icon count that carries over from one
// build to the next. The main window owns one list; it is rebuilt on every connection.

#include "main/channels/channel_data.h"
#include "wall/read_back_windows.h"

#include <memory>
#include <vector>

namespace vx {

class WndObj;

class ChannelList {
public:
    using Entries = std::vector<std::unique_ptr<ChannelData>>;

    ChannelList() = default;
    ChannelList(const ChannelList&) = delete;
    ChannelList& operator=(const ChannelList&) = delete;

    const Entries& channels() const { return channels_; }
    int count() const { return static_cast<int>(channels_.size()); }
    ChannelData* at(int index) const;
    int indexOf(const ChannelData* entry) const;

    // Frees every entry with its crops and empties validChannels(). The decoder icon count
    // and the list flags stay.
    void clear();
    ChannelData& append(std::unique_ptr<ChannelData> entry);

    // Entries with a channel and a signal type, in list order (rebuilt after every build).
    const std::vector<ChannelData*>& validChannels() const { return valid_; }
    void rebuildValidChannels();

    // Index of the first entry with that channel and sub-channel, -1 when none. Channel 0
    // can find a placeholder: callers treat it as no source.
    int indexOfChannel(int channel, int subChannel) const;
    ChannelData* findChannel(int channel, int subChannel) const;
    // The entry a wall window shows: with usePane, a split decoder window (decoder type, mode
    // not wmSingle) gives the pane last clicked, otherwise the window's sub-channel.
    ChannelData* getWndChannel(const WndObj* wnd, bool usePane) const;
    // The last main entry (sub-channel 0) of a channel, searching from the end.
    ChannelData* lastMainEntry(int channel) const;
    // The last entry of a channel, of any sub-channel.
    ChannelData* lastEntry(int channel) const;

    // Some entry is linked to an outside device (inMapDev not 0).
    bool anyInputLinked() const;

    // Matrix links are configured per input (the rules of the free-input search follow it).
    bool matrixLinkMode = false;
    // The controller accepts crop rectangles.
    bool cropsSupported = false;
    // The controller adjusts VGA inputs automatically.
    bool vgaAutoSupported = false;
    // Decoder and screen-capture inputs exist (decide which source groups are shown); the
    // connection sequence sets their start values, the build only sets them.
    bool decoderInputsPresent = false;
    bool vncInputsPresent = false;

    // Running count of decoder main entries and the type of the last one; never reset, so a
    // second build continues where the first stopped.
    int decoderEntryCount = 0;
    SignalType lastDecoderType = SignalType::NoType;

private:
    Entries channels_;
    std::vector<ChannelData*> valid_;
};

// The check of windows read back from the controller: the channel is one of the list's
// inputs; an empty check while the list is empty (the inputs are not known yet). The list
// must outlive the check.
ReadBackInputCheck readBackInputCheck(const ChannelList& channels);

}  // namespace vx

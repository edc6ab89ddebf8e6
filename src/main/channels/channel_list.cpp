/*
 * Keeps the input entries in one owning vector and answers lookups by linear scan over it. Callers
 * append entries in tree order and then rebuild a second vector of plain pointers to the usable
 * ones, which owns nothing. Forward searches give the first match and the two last-entry searches
 * give the latest.
 */
#include "main/channels/channel_list.h"

#include "main/channels/signal_sets.h"
#include "wall/wall_items.h"

namespace vx {

ChannelData* ChannelList::at(int index) const {
    return index >= 0 && index < count() ? channels_[static_cast<std::size_t>(index)].get()
                                         : nullptr;
}

int ChannelList::indexOf(const ChannelData* entry) const {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i].get() == entry)
            return static_cast<int>(i);
    }
    return -1;
}

void ChannelList::clear() {
    // The plain pointers go first, so none is left pointing at a freed entry.
    valid_.clear();
    channels_.clear();
}

// The reference survives later appends, since growing the vector moves the owning pointers and not
// the entries. The new entry is missing from validChannels() until the next
// rebuildValidChannels().
ChannelData& ChannelList::append(std::unique_ptr<ChannelData> entry) {
    channels_.push_back(std::move(entry));
    return *channels_.back();
}

void ChannelList::rebuildValidChannels() {
    valid_.clear();
    for (const auto& e : channels_) {
        if (e->channel != 0 && e->signalType != SignalType::NoType)
            valid_.push_back(e.get());
    }
}

int ChannelList::indexOfChannel(int channel, int subChannel) const {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        if (channels_[i]->channel == channel && channels_[i]->subChannel == subChannel)
            return static_cast<int>(i);
    }
    return -1;
}

ChannelData* ChannelList::findChannel(int channel, int subChannel) const {
    return at(indexOfChannel(channel, subChannel));
}

ChannelData* ChannelList::getWndChannel(const WndObj* wnd, bool usePane) const {
    if (!wnd)
        return nullptr;
    // A single-pane window or a non-decoder type falls back to subChannel even when usePane is
    // set.
    const bool pane = usePane && isDecoderType(wnd->wndType) && wnd->mode != WndMode::wmSingle;
    return findChannel(wnd->channel, pane ? wnd->activeSub : wnd->subChannel);
}

ChannelData* ChannelList::lastMainEntry(int channel) const {
    for (auto it = channels_.rbegin(); it != channels_.rend(); ++it) {
        if ((*it)->channel == channel && (*it)->subChannel == 0)
            return it->get();
    }
    return nullptr;
}

ChannelData* ChannelList::lastEntry(int channel) const {
    for (auto it = channels_.rbegin(); it != channels_.rend(); ++it) {
        if ((*it)->channel == channel)
            return it->get();
    }
    return nullptr;
}

bool ChannelList::anyInputLinked() const {
    for (const auto& e : channels_) {
        if (e->inMapDev != 0)
            return true;
    }
    return false;
}

ReadBackInputCheck readBackInputCheck(const ChannelList& channels) {
    if (channels.count() == 0)
        return {};
    // Emptiness is tested once, when the check is made, but each call searches the list as it then
    // stands.
    return [&channels](int channel) { return channels.findChannel(channel, 0) != nullptr; };
}

}  // namespace vx

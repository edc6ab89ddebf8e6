/*
 * Works out what a channel entry shows from its stored fields. The mode getters pass the stored
 * mode through one sub-channel rule, and the source id and default name are then picked by that
 * filtered mode, so a mode change switches both without rewriting either. The display name falls
 * back to that default while no user name is stored.
 */
#include "main/channels/channel_data.h"

#include "main/channels/channel_names.h"
#include "main/channels/signal_sets.h"
#include "wall/wall_items.h"

namespace vx {

namespace {

// Only the value read is narrowed, the stored mode stays: sub-channel 2 with wmSub4 stored reads
// as wmSingle.
WndMode subChannelMode(const ChannelData& e, WndMode mode) {
    if (e.subChannel != 0 && mode != WndMode::wmSingle && mode != WndMode::wmSingleCycle)
        return WndMode::wmSingle;
    return mode;
}

}  // namespace

WndMode ChannelData::getDecoderMode() const {
    return subChannelMode(*this, decoderMode_);
}

WndMode ChannelData::getCVBSMode() const {
    return subChannelMode(*this, cvbsMode_);
}

QString ChannelData::getInMapIDStr() const {
    return inMapIDStr[static_cast<std::size_t>(getDecoderMode())];
}

void ChannelData::setInMapIDStr(const QString& id) {
    // Writes only the slot of the mode in force, so set the mode first; the ids of the other modes
    // are kept.
    inMapIDStr[static_cast<std::size_t>(getDecoderMode())] = id;
}

QString ChannelData::getDefaultName() const {
    if (subChannel == 0 && isDecoder()) {
        const int mode = static_cast<int>(getDecoderMode());
        if (mode >= 1 && mode <= 4 && mode < modeNames.size())
            return modeNames[mode];
    }
    return defaultName;
}

QString ChannelData::getDisplayName() const {
    return userName_.isEmpty() ? getDefaultName() : userName_;
}

void ChannelData::setUserName(const QString& name) {
    const QString clean = cleanChannelName(name);
    // The comparison uses the default of the current mode, so a name equal to another mode's
    // default is stored as a user name.
    userName_ = clean == getDefaultName() ? QString() : clean;
}

bool ChannelData::isDecoder() const {
    return isDecoderType(signalType);
}

bool ChannelData::isVNC() const {
    return isVNCType(signalType);
}

bool ChannelData::isMultiCVBS() const {
    return isMultiCVBSType(signalType);
}

bool ChannelData::isNetDecoder() const {
    return isNetDecoderType(signalType) || isStrmMediaMapped();
}

bool ChannelData::canShowVNCClient(VNCType kind) const {
    switch (kind) {
        case VNCType::vtVNC:
            return isVNC();
        case VNCType::vtQXDE:
            return isDecoder();
    }
    return false;
}

SubWinData* ChannelData::findSubWinForWnd(const WndObj& wnd) const {
    if (!wnd.subValid || wnd.subRect == Rect{0, 0, 0, 0})
        return nullptr;
    for (const auto& crop : subWins) {
        if (crop->rect == wnd.subRect)
            return crop.get();
    }
    return nullptr;
}

int ChannelData::indexOfSubWin(const SubWinData* crop) const {
    for (std::size_t i = 0; i < subWins.size(); ++i) {
        if (subWins[i].get() == crop)
            return static_cast<int>(i);
    }
    return -1;
}

SubWinData& ChannelData::addSubWin(const QString& caption, const Rect& rect) {
    auto crop = std::make_unique<SubWinData>();
    crop->owner = this;
    crop->caption = caption;
    crop->rect = rect;
    // The vector holds pointers, so the returned reference stays valid when later crops make it
    // grow.
    subWins.push_back(std::move(crop));
    return *subWins.back();
}

}  // namespace vx

/*
 * Works out from a set of facts about the selected input which context-menu commands are offered
 * and which mode items are down. Two predicates tell the caller which facts are worth reading
 * first; the answers come back in as the optional logoShown and decoderMode. propertyMenuOffer
 * starts from an all-false offer and switches items on, so a command no rule mentions stays
 * hidden. Nothing is kept between calls.
 */
#include "main/sources/property_menu_rules.h"

#include "main/channels/channel_data.h"

#include <initializer_list>

namespace vx {
namespace {

using T = SignalType;

bool isOneOf(SignalType type, std::initializer_list<SignalType> set) {
    for (SignalType t : set) {
        if (t == type)
            return true;
    }
    return false;
}

// Decoder cards reached over the network.
bool isNetDecoderCard(SignalType type) {
    return isOneOf(type, {T::DECODER2, T::DECODERII, T::IPH2, T::IPH24K});
}

bool isIPH(SignalType type) {
    return isOneOf(type, {T::IPH2, T::IPH24K});
}

}  // namespace

bool needsLogoRead(const PropertyMenuFacts& facts, bool channelLogoSupport) {
    return channelLogoSupport && !facts.cropSelected && facts.entry && facts.entry->channel != 0;
}

bool needsDecoderModeRead(const ChannelData* entry) {
    return entry && entry->subChannel == 0 && isNetDecoderCard(entry->signalType);
}

PropertyMenuOffer propertyMenuOffer(const PropertyMenuFacts& f) {
    PropertyMenuOffer o;
    o.readDDR3Status = f.showBgDDR3;
    o.setupInBackground = f.showBgDDR3;
    const ChannelData* e = f.entry;
    // With no entry only the two DDR3 flags, already set above, can be on; the rules below may
    // dereference e freely.
    if (!e)
        return o;
    const SignalType type = e->signalType;
    const bool main = e->subChannel == 0;
    const bool hasChannel = e->channel != 0;

    o.rename = hasChannel;
    o.addSubWin = f.cropsSupported && hasChannel && type != T::NoType && type != T::NETGround &&
                  !f.cropSelected;
    o.delSubWin = f.cropsSupported && f.cropSelected;
    o.editSubWin = o.delSubWin;
    o.vgaAuto = f.vgaAutoSupported && type == T::VGA;

    if (type == T::IPCVBS16) {
        // The main entry gets the network and user commands, a sub-entry the video and OSD ones,
        // never both pairs.
        o.encoderNetSet = main;
        o.encoderUserSet = main;
        o.encoderVideoSet = !main;
        o.encoderOsdSet = !main;
    }

    // Tests whether the logo state was read, not its value: a state read as false still offers the
    // command, just unchecked.
    if (f.logoShown &&
        !isOneOf(type, {T::DECODER2, T::DECODERII, T::IPH2, T::IPH24K, T::IPCVBS16})) {
        o.showFlagChl = true;
        o.chlFlag = true;
    }
    o.showFlagChlChecked = f.logoShown.value_or(false);

    if ((f.supportDecoder || f.supportVNC) && !f.cropSelected && main) {
        o.inputPropCfg = isOneOf(
            type, {T::DECODER, T::DECODER2, T::VNC, T::VNC2, T::DECODERII, T::IPH2, T::IPH24K});
        o.decoderModeMenu = isNetDecoderCard(type) || e->isStrmMediaMapped();
    }
    if (main && isNetDecoderCard(type))
        o.decoderSetup = true;
    if (o.decoderModeMenu) {
        // The mode read back wins over the entry's own. If wmSub4 was read back, modeFour is down
        // even when the entry says wmSingle.
        const WndMode mode = f.decoderMode.value_or(e->getDecoderMode());
        o.modeSingle = {true, mode == WndMode::wmSingle};
        o.modeFour = {true, mode == WndMode::wmSub4};
        if (isIPH(type) || e->isStrmMediaMapped()) {
            o.modeNine = {true, mode == WndMode::wmSub9};
            o.modeSixteen = {true, mode == WndMode::wmSub16};
        }
    }

    o.clearVideoSource = isNetDecoderCard(type);
    // Sub-entries get this in whatever mode; a main entry only while its own stored mode is
    // wmSingle.
    o.inputInfo = o.clearVideoSource && (!main || e->getDecoderMode() == WndMode::wmSingle);
    if (isIPH(type)) {
        o.connStatus = true;
        o.preLike = true;
        o.decodingCapability = main;
    }
    o.edidModify = f.deviceKind != 3 &&
                   isOneOf(type, {T::DVI, T::HDMI, T::DP, T::HDMI4K, T::DDVI, T::DPII, T::DP4K});
    return o;
}

}  // namespace vx

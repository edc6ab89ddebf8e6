#pragma once
// Which commands the context menu of the controller-input and custom source lists offers
// for the selected input. The commands themselves belong to the decoder, input and crop
// features; this decides only when they are shown (and which mode items are down).

#include "wall/wall_types.h"

#include <optional>

namespace vx {

class ChannelData;

struct PropertyMenuFacts {
    // The selected input (a crop's owner when a crop is selected); null for none.
    const ChannelData* entry = nullptr;
    bool cropSelected = false;
    bool cropsSupported = false;
    bool vgaAutoSupported = false;
    bool showBgDDR3 = false;  // the "显示设置背景读取DDR3状态" toggle
    // The logo state read from the controller; nullopt when it was not read or the read
    // failed (see needsLogoRead).
    std::optional<bool> logoShown;
    // The decoder card's display mode read back (see needsDecoderModeRead); when given, it
    // is the entry's mode for the mode items.
    std::optional<WndMode> decoderMode;
    int deviceKind = 0;
    // Edition switches.
    bool supportDecoder = false;
    bool supportVNC = false;
};

struct DecoderModeItems {
    bool visible = false;
    bool down = false;
};

struct PropertyMenuOffer {
    bool rename = false;
    bool addSubWin = false;
    bool delSubWin = false;
    bool editSubWin = false;
    bool vgaAuto = false;
    bool encoderNetSet = false;
    bool encoderUserSet = false;
    bool encoderVideoSet = false;
    bool encoderOsdSet = false;
    bool showFlagChl = false;
    bool showFlagChlChecked = false;
    bool chlFlag = false;
    bool inputPropCfg = false;
    bool decoderModeMenu = false;
    DecoderModeItems modeSingle;   // "单路输入（高清）"
    DecoderModeItems modeFour;     // "四路输入"
    DecoderModeItems modeNine;     // "九路输入"
    DecoderModeItems modeSixteen;  // "十六路输入"
    bool decoderSetup = false;
    bool clearVideoSource = false;
    bool inputInfo = false;
    bool connStatus = false;
    bool preLike = false;
    bool decodingCapability = false;
    bool edidModify = false;
    bool readDDR3Status = false;
    bool setupInBackground = false;
};

// The logo state is read when the controller supports channel logos, no crop is selected
// and the input has a channel.
bool needsLogoRead(const PropertyMenuFacts& facts, bool channelLogoSupport);
// The display mode is read back for the main entry of a network decoder input.
bool needsDecoderModeRead(const ChannelData* entry);

PropertyMenuOffer propertyMenuOffer(const PropertyMenuFacts& facts);

}  // namespace vx

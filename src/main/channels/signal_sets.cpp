/*
 * Sorts input signal types into the families the channel rules ask about, and turns stored
 * integers into enum values without leaving their range. The functions share no state and can be
 * called in any order; a type that a set does not list is simply not in it.
 */
#include "main/channels/signal_sets.h"

namespace vx {

bool isDecoderType(SignalType type) {
    switch (type) {
        case SignalType::DECODER:
        case SignalType::DECODER2:
        case SignalType::DECODERII:
        case SignalType::IPH2:
        case SignalType::IPH24K:
            return true;
        default:
            return false;
    }
}

bool isNetDecoderType(SignalType type) {
    return isDecoderType(type) && type != SignalType::DECODER;
}

bool isVNCType(SignalType type) {
    return type == SignalType::VNC || type == SignalType::VNC2;
}

bool isMultiCVBSType(SignalType type) {
    return type == SignalType::CVBS8 || type == SignalType::CVBS16 || type == SignalType::IPCVBS16;
}

bool isLinkableType(SignalType type) {
    switch (type) {
        case SignalType::VGA:
        case SignalType::DVI:
        case SignalType::VIDEO:
        case SignalType::HDMI:
        case SignalType::SDI:
        case SignalType::sVideo4:
        case SignalType::sVideo8:
        case SignalType::VIDEO8:
        case SignalType::HDMI4K:
        case SignalType::SDI4K:
        case SignalType::DDVI:
            return true;
        default:
            return false;
    }
}

// A negative mode becomes a huge unsigned index, so the one upper check covers both ends. Mode 3
// gives 9; modes 0 and 5 give 0 just as an out-of-range mode does.
int decoderSplitCount(WndMode mode) {
    const auto index = static_cast<std::size_t>(mode);
    return index < kDecoderSplitCounts.size() ? kDecoderSplitCounts[index] : 0;
}

// The range check relies on wmSingleCycle being the highest mode.
WndMode wndModeFromInt(int value) {
    return value >= 0 && value <= static_cast<int>(WndMode::wmSingleCycle)
               ? static_cast<WndMode>(value)
               : WndMode::wmSingle;
}

SignalType signalTypeFromInt(int value) {
    return value >= 0 && value < kSignalTypeCount ? static_cast<SignalType>(value)
                                                  : SignalType::NoType;
}

}  // namespace vx

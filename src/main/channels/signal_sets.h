#pragma once
// The sets of input signal types the channel rules test, and the panes a decoder input shows
// per display mode.

#include "wall/signal_type.h"
#include "wall/wall_types.h"

#include <array>

namespace vx {

// DECODER, DECODER2, DECODERII, IPH2, IPH24K.
bool isDecoderType(SignalType type);
// DECODER2, DECODERII, IPH2, IPH24K: decoders reached over the network.
bool isNetDecoderType(SignalType type);
// VNC, VNC2.
bool isVNCType(SignalType type);
// CVBS8, CVBS16, IPCVBS16: cards whose inputs are grouped by four.
bool isMultiCVBSType(SignalType type);
// Inputs that may be fed by a matrix switcher output or a stream media server: VGA, DVI,
// VIDEO, HDMI, SDI, sVideo4, sVideo8, VIDEO8, HDMI4K, SDI4K, DDVI.
bool isLinkableType(SignalType type);

// Panes of a decoder input per display mode 0..5.
inline constexpr std::array<int, 6> kDecoderSplitCounts{0, 4, 2, 9, 16, 0};
// kDecoderSplitCounts for a mode; 0 outside 0..5.
int decoderSplitCount(WndMode mode);

// A stored display-mode number as a mode; numbers outside 0..5 give wmSingle.
WndMode wndModeFromInt(int value);

// The signal type of an ordinal; NoType outside 0..34.
SignalType signalTypeFromInt(int value);

}  // namespace vx

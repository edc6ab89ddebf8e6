#pragma once
// EDID files for the controller's digital inputs: a text file whose first three lines are a
// header; every later line, with its blanks removed, is split at "|" and its second field
// is hex text. The hex texts of all lines, in order, are the EDID data sent to an input.

#include "wall/signal_type.h"

#include <QString>

namespace vx {

// The input kinds that take an EDID: DVI, HDMI, DP, HDMI4K, DDVI, DPII and DP4K.
bool takesEdid(SignalType type);

// The EDID data of a file's text ("" for a file of fewer than four lines).
QString edidHexFromText(const QString& text);

}  // namespace vx

#pragma once
// Colour helpers of the wall canvas.

#include "foundation/delphi/color.h"

#include <QString>

namespace vx {

// Hue, saturation and lightness (each 0..1) to a colour.
TColor hslToColor(double hue, double saturation, double lightness);

// Automatic fill colour of a window: eight pastel colours repeating with the window id.
TColor wndColor(int wndId);

// A colour name or number; clDefault when the text is neither.
TColor strToColorDef(const QString& text);

}  // namespace vx

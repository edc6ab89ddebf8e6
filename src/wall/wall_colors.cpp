/*
 * Converts hue, saturation and lightness, each from 0 to 1, into a colour, and derives window
 * colours from their ids.
 */
#include "wall/wall_colors.h"

#include "foundation/delphi/rounding.h"

namespace vx {
namespace {

double hueToChannel(double p, double q, double t) {
    // The caller shifts the hue by a third at most, so one turn is enough: 0.9 + 1/3 = 1.233
    // becomes 0.233.
    if (t < 0.0)
        t += 1.0;
    if (t > 1.0)
        t -= 1.0;
    if (t < 1.0 / 6.0)
        return p + (q - p) * 6.0 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3.0)
        return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

int toByte(double v) {
    return static_cast<int>(delphiRound(v * 255.0));
}

}  // namespace

TColor hslToColor(double hue, double saturation, double lightness) {
    if (saturation == 0.0) {
        const int g = toByte(lightness);
        return rgb(g, g, g);
    }
    const double q = lightness <= 0.5 ? lightness * (1.0 + saturation)
                                      : lightness + saturation - lightness * saturation;
    const double p = 2.0 * lightness - q;
    return rgb(toByte(hueToChannel(p, q, hue + 1.0 / 3.0)), toByte(hueToChannel(p, q, hue)),
               toByte(hueToChannel(p, q, hue - 1.0 / 3.0)));
}

TColor wndColor(int wndId) {
    // Eight hues repeat, so ids 1 and 9 both get hue 0.125.
    return hslToColor((wndId % 8) / 8.0, 0.6, 0.65);
}

TColor strToColorDef(const QString& text) {
    return stringToColorDef(text, colors::clDefault);
}

}  // namespace vx

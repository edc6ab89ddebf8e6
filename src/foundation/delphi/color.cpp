/*
 * Converts TColor values to and from text and QColor. Both text directions search the same name
 * table, so a name written by colorToString reads back as the same value. For painting, toQColor
 * first passes through colorToRgb, which replaces a system colour by a fixed entry of
 * kSystemColors; the user's actual Windows theme is not asked.
 */
#include "foundation/delphi/color.h"

#include "foundation/delphi/number_text.h"

#include <array>

namespace vx {
namespace {

struct NamedColor {
    TColor value;
    const char* name;
};

// Searched from the top in both directions, with the first hit winning. A colour constant missing
// here is written as hex digits and its name is not recognised.
constexpr std::array<NamedColor, 52> kNames{{
    {colors::clBlack, "clBlack"},
    {colors::clMaroon, "clMaroon"},
    {colors::clGreen, "clGreen"},
    {colors::clOlive, "clOlive"},
    {colors::clNavy, "clNavy"},
    {colors::clPurple, "clPurple"},
    {colors::clTeal, "clTeal"},
    {colors::clGray, "clGray"},
    {colors::clSilver, "clSilver"},
    {colors::clRed, "clRed"},
    {colors::clLime, "clLime"},
    {colors::clYellow, "clYellow"},
    {colors::clBlue, "clBlue"},
    {colors::clFuchsia, "clFuchsia"},
    {colors::clAqua, "clAqua"},
    {colors::clWhite, "clWhite"},
    {colors::clMoneyGreen, "clMoneyGreen"},
    {colors::clSkyBlue, "clSkyBlue"},
    {colors::clCream, "clCream"},
    {colors::clMedGray, "clMedGray"},
    {colors::clActiveBorder, "clActiveBorder"},
    {colors::clActiveCaption, "clActiveCaption"},
    {colors::clAppWorkSpace, "clAppWorkSpace"},
    {colors::clBackground, "clBackground"},
    {colors::clBtnFace, "clBtnFace"},
    {colors::clBtnHighlight, "clBtnHighlight"},
    {colors::clBtnShadow, "clBtnShadow"},
    {colors::clBtnText, "clBtnText"},
    {colors::clCaptionText, "clCaptionText"},
    {colors::clDefault, "clDefault"},
    {colors::clGradientActiveCaption, "clGradientActiveCaption"},
    {colors::clGradientInactiveCaption, "clGradientInactiveCaption"},
    {colors::clGrayText, "clGrayText"},
    {colors::clHighlight, "clHighlight"},
    {colors::clHighlightText, "clHighlightText"},
    {colors::clHotLight, "clHotLight"},
    {colors::clInactiveBorder, "clInactiveBorder"},
    {colors::clInactiveCaption, "clInactiveCaption"},
    {colors::clInactiveCaptionText, "clInactiveCaptionText"},
    {colors::clInfoBk, "clInfoBk"},
    {colors::clInfoText, "clInfoText"},
    {colors::clMenu, "clMenu"},
    {colors::clMenuBar, "clMenuBar"},
    {colors::clMenuHighlight, "clMenuHighlight"},
    {colors::clMenuText, "clMenuText"},
    {colors::clNone, "clNone"},
    {colors::clScrollBar, "clScrollBar"},
    {colors::cl3DDkShadow, "cl3DDkShadow"},
    {colors::cl3DLight, "cl3DLight"},
    {colors::clWindow, "clWindow"},
    {colors::clWindowFrame, "clWindowFrame"},
    {colors::clWindowText, "clWindowText"},
}};

// Usual Windows values of the system colours, indexed by system colour number.
constexpr std::array<TColor, 31> kSystemColors{{
    rgb(200, 200, 200), rgb(0, 0, 0),       rgb(153, 180, 209), rgb(191, 205, 219),
    rgb(240, 240, 240), rgb(255, 255, 255), rgb(100, 100, 100), rgb(0, 0, 0),
    rgb(0, 0, 0),       rgb(0, 0, 0),       rgb(180, 180, 180), rgb(244, 247, 252),
    rgb(171, 171, 171), rgb(0, 120, 215),   rgb(255, 255, 255), rgb(240, 240, 240),
    rgb(160, 160, 160), rgb(109, 109, 109), rgb(0, 0, 0),       rgb(0, 0, 0),
    rgb(255, 255, 255), rgb(105, 105, 105), rgb(227, 227, 227), rgb(0, 0, 0),
    rgb(255, 255, 225), rgb(0, 0, 0),       rgb(0, 102, 204),   rgb(185, 209, 234),
    rgb(215, 228, 242), rgb(51, 153, 255),  rgb(240, 240, 240),
}};

}  // namespace

// The cast to unsigned keeps system colours without a name at eight digits: 0xFF000019 becomes
// "$FF000019", and 0x00123456 becomes "$00123456".
QString colorToString(TColor color) {
    for (const auto& n : kNames) {
        if (n.value == color)
            return QString::fromLatin1(n.name);
    }
    return u'$' + intToHex(static_cast<quint32>(color), 8);
}

// Names are tried before numbers. "CLRED", "$0000FF" and "255" all give clRed.
std::optional<TColor> stringToColor(const QString& text) {
    for (const auto& n : kNames) {
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    }
    if (auto v = strToInt(text))
        return *v;
    return std::nullopt;
}

TColor stringToColorDef(const QString& text, TColor def) {
    return stringToColor(text).value_or(def);
}

// System colours have the top bit set and so are negative as a signed 32-bit value. clBtnFace,
// 0xFF00000F, has index 15 and gives rgb(240, 240, 240).
TColor colorToRgb(TColor color) {
    if (color < 0) {
        const int index = color & 0xFF;
        // The low byte can reach 255 but the table ends at 30; higher indexes become black.
        if (index < static_cast<int>(kSystemColors.size()))
            return kSystemColors[index];
        return colors::clBlack;
    }
    // Both markers are positive and pass the test above. Masked like a plain colour, clNone
    // (0x1FFFFFFF) would turn white.
    if (color == colors::clNone || color == colors::clDefault)
        return colors::clBlack;
    // Drops the high byte, so 0x02123456 gives 0x123456.
    return color & 0xFFFFFF;
}

// Red is the lowest byte: clSkyBlue, 0xF0CAA6, gives red 166, green 202 and blue 240.
QColor toQColor(TColor color) {
    const TColor c = colorToRgb(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Alpha is lost, and the result is a plain colour, so a system colour sent through QColor does not
// come back as one.
TColor fromQColor(const QColor& color) {
    return rgb(color.red(), color.green(), color.blue());
}

}  // namespace vx

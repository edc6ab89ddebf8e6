#pragma once
// Colours in the platform format 0x00BBGGRR (red in the low byte), with the
// colour names ("clRed") and "$00BBGGRR" text. Codec colours (0xRRGGBB) are a different
// format: convert with the helpers below, never by casting.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

namespace vx {

using TColor = std::int32_t;

namespace colors {
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
// System colours: 0xFF000000 + the system colour index.
inline constexpr TColor clScrollBar = static_cast<TColor>(0xFF000000);
inline constexpr TColor clBackground = static_cast<TColor>(0xFF000001);
inline constexpr TColor clActiveCaption = static_cast<TColor>(0xFF000002);
inline constexpr TColor clInactiveCaption = static_cast<TColor>(0xFF000003);
inline constexpr TColor clMenu = static_cast<TColor>(0xFF000004);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clWindowFrame = static_cast<TColor>(0xFF000006);
inline constexpr TColor clMenuText = static_cast<TColor>(0xFF000007);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clCaptionText = static_cast<TColor>(0xFF000009);
inline constexpr TColor clActiveBorder = static_cast<TColor>(0xFF00000A);
inline constexpr TColor clInactiveBorder = static_cast<TColor>(0xFF00000B);
inline constexpr TColor clAppWorkSpace = static_cast<TColor>(0xFF00000C);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000E);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);
inline constexpr TColor clGrayText = static_cast<TColor>(0xFF000011);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012);
inline constexpr TColor clInactiveCaptionText = static_cast<TColor>(0xFF000013);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0xFF000014);
inline constexpr TColor cl3DDkShadow = static_cast<TColor>(0xFF000015);
inline constexpr TColor cl3DLight = static_cast<TColor>(0xFF000016);
inline constexpr TColor clInfoText = static_cast<TColor>(0xFF000017);
inline constexpr TColor clInfoBk = static_cast<TColor>(0xFF000018);
inline constexpr TColor clHotLight = static_cast<TColor>(0xFF00001A);
inline constexpr TColor clGradientActiveCaption = static_cast<TColor>(0xFF00001B);
inline constexpr TColor clGradientInactiveCaption = static_cast<TColor>(0xFF00001C);
inline constexpr TColor clMenuHighlight = static_cast<TColor>(0xFF00001D);
inline constexpr TColor clMenuBar = static_cast<TColor>(0xFF00001E);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
}  // namespace colors

// ColorToString: the colour's name when it has one, else "$" and 8 upper-case hex digits.
QString colorToString(TColor color);
// StringToColor: a name (any case) or a number ("$0000FF", "255"); nullopt for neither.
std::optional<TColor> stringToColor(const QString& text);
TColor stringToColorDef(const QString& text, TColor def);

// ColorToRGB: system colours resolved to their usual Windows values; the result is a plain
// 0x00BBGGRR colour.
TColor colorToRgb(TColor color);
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

// Codec colours are 0xRRGGBB.
inline TColor fromRrggbb(std::uint32_t rgb) {
    return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
inline std::uint32_t toRrggbb(TColor color) {
    const auto c = static_cast<std::uint32_t>(colorToRgb(color));
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// RGB(r, g, b) of the platform.
inline constexpr TColor rgb(int r, int g, int b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

}  // namespace vx

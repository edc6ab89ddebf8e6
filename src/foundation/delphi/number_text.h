#pragma once
// Number <-> text conversions with the rules older consoles' run time library follows.

#include <QString>
#include <QStringView>
#include <optional>

namespace vx {

// StrToInt: optional blanks in front, optional sign, then decimal digits or a hexadecimal
// number after "$", "0x" or "x". Hexadecimal values up to FFFFFFFF wrap into the signed
// 32-bit range. Anything else (trailing blanks included) is no number.
std::optional<int> strToInt(QStringView text);
int strToIntDef(QStringView text, int def);
// A plain decimal number as a device or a peer writes it: ASCII digits only (no blanks, sign,
// or hexadecimal prefix), no more than `maxDigits` of them, at most `max`.
std::optional<int> plainDecimal(QStringView text, int max, int maxDigits = 9);
// A whole decimal number as a device writes a signed field: an optional "-", then one to ten
// ASCII digits, within the 32-bit signed range. No blanks, "+", or hexadecimal prefix.
std::optional<int> signedDecimal(QStringView text);
std::optional<qint64> strToInt64(QStringView text);
qint64 strToInt64Def(QStringView text, qint64 def);

// StrToFloat with "." as decimal separator; blanks around are allowed.
std::optional<double> strToFloat(QStringView text);
double strToFloatDef(QStringView text, double def);

// FloatToStr: up to 15 significant digits, no trailing zeros, exponent form "1E20" only
// when the exponent is 15 or more (or below -4), as older consoles print.
QString floatToStr(double value);

// IntToHex: upper-case hexadecimal, at least `digits` characters.
QString intToHex(qint64 value, int digits);

}  // namespace vx

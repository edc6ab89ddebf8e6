/*
 * Turns hexadecimal text into numbers, with the pair reader built on the single-digit reader.
 */
#include "foundation/text/hex_digits.h"

namespace vx {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QByteArray hexPairsToBytes(QByteArrayView text, char invalidPair) {
    QByteArray out;
    out.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigitValue(QLatin1Char(text[i]));
        const int lo = hexDigitValue(QLatin1Char(text[i + 1]));
        // "1F" gives 1 * 16 + 15 = 31; one bad digit is enough to replace the whole pair.
        out += hi < 0 || lo < 0 ? invalidPair : char(hi * 16 + lo);
    }
    return out;
}

}  // namespace vx

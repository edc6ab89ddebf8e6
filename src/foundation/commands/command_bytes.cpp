/*
 * Builds command frames as byte strings, from raw bytes with an optional check byte at the end or
 * from a command written as text. The frame functions all pass through doBytesToString() and
 * differ only in the check they hand it. parseCmdText() adds no check byte.
 */
#include "foundation/commands/command_bytes.h"

#include "foundation/commands/check_bytes.h"
#include "foundation/text/hex_digits.h"

namespace vx {
namespace {

quint8 replaced(quint8 value, quint8 match, quint8 replace) {
    return value == match ? replace : value;
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

}  // namespace

QByteArray doBytesToString(QByteArrayView bytes, const CheckFunction& check) {
    QByteArray result(bytes.data(), bytes.size());
    // The check is computed over the original bytes, and only its low 8 bits are appended.
    if (check)
        result.append(static_cast<char>(check(bytes) & 0xFF));
    return result;
}

QByteArray bytesToString(QByteArrayView bytes) {
    return doBytesToString(bytes, {});
}

QByteArray bytesToStringCheckSum(QByteArrayView bytes, quint8 startIndex, quint8 match,
                                 quint8 replace) {
    return doBytesToString(bytes, [=](QByteArrayView b) {
        // Only the check byte is replaced, not the data: with match FF and replace FE, a sum of FF
        // goes out as FE.
        return replaced(check::sum8(b, startIndex), match, replace);
    });
}

QByteArray bytesToStringCheckXor(QByteArrayView bytes, quint8 startIndex, quint8 match,
                                 quint8 replace) {
    return doBytesToString(bytes, [=](QByteArrayView b) {
        return replaced(check::xor8(b, startIndex), match, replace);
    });
}

QByteArray bytesToStringWithCheck(QByteArrayView bytes, const CheckFunction& check) {
    return doBytesToString(bytes, check);
}

QByteArray parseCmdText(QStringView text) {
    QByteArray result;
    if (text.isEmpty())
        return result;
    // After '#' the characters themselves are the command: "#A1" gives the bytes 41 31, while "A1"
    // gives the single byte A1.
    if (text.front() == u'#') {
        const QStringView rest = text.mid(1);
        result.reserve(rest.size());
        for (QChar c : rest) {
            result.append(static_cast<char>(c.unicode() & 0xFF));
        }
        return result;
    }
    int high = -1;
    for (QChar c : text) {
        // Separators are skipped wherever they stand, so "A1 0D" and "A10D" give the same two
        // bytes.
        if (!isHexDigit(c))
            continue;
        if (high < 0) {
            high = hexDigitValue(c);
        } else {
            // A byte is added only once its second digit is there; a lone last digit adds nothing.
            result.append(static_cast<char>((high << 4) | hexDigitValue(c)));
            high = -1;
        }
    }
    return result;
}

QString intToStrPad(int value, int width, QChar padChar) {
    const QString digits = QString::number(value);
    // Longer numbers are not cut: width 3 with '0' turns 7 into "007" and leaves 1234 as it is.
    if (digits.size() >= width)
        return digits;
    return QString(width - digits.size(), padChar) + digits;
}

}  // namespace vx

/*
 * Codes scene names to and from percent text. Both directions go through UTF-8 bytes, so one
 * character may take several "%" groups: "é" is the bytes C3 A9 and becomes "%c3%a9".
 */
#include "foundation/link/scene_name_coding.h"

#include "foundation/text/hex_digits.h"

#include <QByteArray>
#include <QList>

namespace vx {
QString urlEncodeUTF8(QStringView text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    QString result;
    result.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        // Plain char may be signed; without the cast a byte above 0x7F could give a negative index
        // into kDigits.
        const auto b = static_cast<quint8>(ch);
        result.append(u'%');
        result.append(QChar(kDigits[b >> 4]));
        result.append(QChar(kDigits[b & 0x0F]));
    }
    return result;
}

std::optional<QString> urlDecodeUTF8(QStringView text) {
    QByteArray bytes;
    for (QStringView piece : text.split(u'%', Qt::SkipEmptyParts)) {
        // Two digits at most keep the value within one byte, 0xFF at the highest.
        if (piece.size() > 2)
            return std::nullopt;
        int value = 0;
        for (QChar c : piece) {
            const int d = hexDigitValue(c);
            if (d < 0)
                return std::nullopt;
            value = value * 16 + d;
        }
        bytes.append(static_cast<char>(value));
    }
    return QString::fromUtf8(bytes);
}

}  // namespace vx

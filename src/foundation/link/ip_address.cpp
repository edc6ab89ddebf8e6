/*
 * Reads, checks and converts address texts. parseIPv4 is the one IPv4 reader: it works on a copy
 * of the text and lets parseIPOctet and skipDot eat it from the front, and the validity checks and
 * ipToInt are built on its result. The MAC check stands alone.
 */
#include "foundation/link/ip_address.h"

#include "foundation/delphi/number_text.h"

namespace vx {
namespace {

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

}  // namespace

quint32 ipToInt(const QString& text) {
    const std::optional<Ipv4Octets> o = parseIPv4(text);
    if (!o)
        return 0xFFFFFFFFu;
    return quint32{(*o)[0]} | (quint32{(*o)[1]} << 8) | (quint32{(*o)[2]} << 16) |
           (quint32{(*o)[3]} << 24);
}

bool isValidIP(const QString& text) {
    const std::optional<Ipv4Octets> o = parseIPv4(text);
    return o && *o != Ipv4Octets{0, 0, 0, 0} && *o != Ipv4Octets{255, 255, 255, 255};
}

bool isValidOrUnsetIP(const QString& text) {
    const std::optional<Ipv4Octets> o = parseIPv4(text);
    return o && *o != Ipv4Octets{255, 255, 255, 255};
}

bool isValidMAC(QStringView text) {
    if (text.size() != 17)
        return false;
    for (qsizetype i = 0; i < 17; ++i) {
        // Indexes 2, 5, 8, 11 and 14 hold the dashes; the other twelve hold digits.
        const bool dashPlace = (i % 3) == 2;
        if (dashPlace ? text[i] != u'-' : !isHex(text[i]))
            return false;
    }
    return true;
}

Ipv4Octets ipToBytes(const QString& text) {
    // A refused text comes back from ipToInt as 0xFFFFFFFF, so the result here is four times 255.
    const quint32 v = ipToInt(text);
    return {static_cast<quint8>(v), static_cast<quint8>(v >> 8), static_cast<quint8>(v >> 16),
            static_cast<quint8>(v >> 24)};
}

QString intToIP(quint32 value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 24) & 0xFF);
}

int parseIPOctet(QString& text) {
    const qsizetype dot = text.indexOf(u'.');
    const QString part = dot < 0 ? text : text.left(dot);
    // The characters are taken off even when the number is then refused, so after -1 the caller's
    // text is already shortened.
    text.remove(0, part.size());
    // "010" would be octal to some readers and decimal to others: no leading zero.
    if (part.size() > 1 && part.startsWith(u'0'))
        return -1;
    return plainDecimal(part, 255, 3).value_or(-1);
}

int skipDot(QString& text) {
    if (!text.startsWith(u'.'))
        return -1;
    text.remove(0, 1);
    return 0;
}

std::optional<Ipv4Octets> parseIPv4(const QString& text) {
    QString rest = text;
    Ipv4Octets out{};
    for (int i = 0; i < 4; ++i) {
        // No dot is expected before the first number. "10.1" fails here in the third round, when
        // nothing is left to skip.
        if (i > 0 && skipDot(rest) != 0)
            return std::nullopt;
        const int octet = parseIPOctet(rest);
        if (octet < 0)
            return std::nullopt;
        out[static_cast<size_t>(i)] = static_cast<quint8>(octet);
    }
    // "1.2.3.4.5" fills all four octets and is refused here for the ".5" left over.
    if (!rest.isEmpty())
        return std::nullopt;
    return out;
}

}  // namespace vx

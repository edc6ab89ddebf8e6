#include "foundation/link/ip_address.h"

#include "foundation/delphi/number_text.h"

#include <arpa/inet.h>
#include <cstring>

namespace vx {
namespace {

bool isHex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

}  // namespace

quint32 ipToInt(const QString& text) {
    const QByteArray latin = text.toLatin1();
    const in_addr_t addr = inet_addr(latin.constData());
    // in_addr_t holds the bytes in network order: copy them out so the first number lands
    // in the lowest byte whatever the host's byte order.
    unsigned char b[4];
    std::memcpy(b, &addr, 4);
    return quint32{b[0]} | (quint32{b[1]} << 8) | (quint32{b[2]} << 16) | (quint32{b[3]} << 24);
}

bool isValidIP(const QString& text) {
    if (text == u"0.0.0.0")
        return false;
    // A text with characters outside Latin-1 cannot be an address; toLatin1 would turn them
    // into '?' and the parser would refuse them anyway.
    for (QChar c : text) {
        if (c.unicode() > 0x7F || c.unicode() == 0)
            return false;
    }
    // The parser also takes shortened forms ("10.0.0" is 10.0.0.0, "10.1" is 10.0.0.1):
    // an address the operator types or a file stores has its four numbers.
    if (text.count(u'.') != 3)
        return false;
    return ipToInt(text) != 0xFFFFFFFFu;
}

bool isValidMAC(QStringView text) {
    if (text.size() != 17)
        return false;
    for (qsizetype i = 0; i < 17; ++i) {
        const bool dashPlace = (i % 3) == 2;
        if (dashPlace ? text[i] != u'-' : !isHex(text[i]))
            return false;
    }
    return true;
}

Ipv4Octets ipToBytes(const QString& text) {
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
    text.remove(0, part.size());
    const std::optional<int> n = strToInt(part);
    if (!n || *n < 0 || *n > 255)
        return -1;
    return *n;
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
        if (i > 0 && skipDot(rest) != 0)
            return std::nullopt;
        const int octet = parseIPOctet(rest);
        if (octet < 0)
            return std::nullopt;
        out[static_cast<size_t>(i)] = static_cast<quint8>(octet);
    }
    if (!rest.isEmpty())
        return std::nullopt;
    return out;
}

}  // namespace vx

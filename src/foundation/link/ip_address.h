#pragma once
// IPv4 and MAC address texts as the controller link and its dialogs use them.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace vx {

// The four numbers of a dotted address, in text order.
using Ipv4Octets = std::array<quint8, 4>;

// False for "0.0.0.0" and for a text without exactly four dot-separated parts ("10.0.0");
// otherwise whether the system's dotted-address parser (inet_addr) accepts the text. That
// parser cannot tell "255.255.255.255" from an error, so that text is not valid either.
bool isValidIP(const QString& text);

// Exactly 17 characters, "-" after every pair, six hexadecimal pairs: "00-1A-2B-3C-4D-5E".
bool isValidMAC(QStringView text);

// The system's dotted-address parser in network order: the first number in the lowest
// byte. A text it refuses gives 0xFFFFFFFF.
quint32 ipToInt(const QString& text);
// The four bytes of ipToInt, lowest first (the order of the numbers in the text).
Ipv4Octets ipToBytes(const QString& text);
// "%d.%d.%d.%d" with the lowest byte first (the inverse of ipToInt).
QString intToIP(quint32 value);

// Takes the characters before the first "." (all of them when there is none) off `text`
// and returns them as a number 0..255, or -1 when they are no number or out of range. The
// "." stays in `text`.
int parseIPOctet(QString& text);
// 0 with the leading "." removed when `text` starts with "."; -1 otherwise.
int skipDot(QString& text);

// Four octets separated by dots, nothing after the fourth. Any bad octet, missing dot or
// trailing text gives nullopt, so the caller keeps what it had.
std::optional<Ipv4Octets> parseIPv4(const QString& text);

}  // namespace vx

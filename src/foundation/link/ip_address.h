#pragma once
// IPv4 and MAC address texts as the controller link and its dialogs use them.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace vx {

// The four numbers of a dotted address, in text order.
using Ipv4Octets = std::array<quint8, 4>;

// Every address an operator types, a file stores or a peer sends is read by one strict rule
// (parseIPv4): four decimal numbers 0..255 separated by dots, nothing else: no blanks, no
// hexadecimal or octal forms ("0x0a", "010"; a number has no leading zero), no shortened
// forms ("10.1"). An address that must reach a peer is also neither "0.0.0.0" nor
// "255.255.255.255".
bool isValidIP(const QString& text);

// Exactly 17 characters, "-" after every pair, six hexadecimal pairs: "00-1A-2B-3C-4D-5E".
bool isValidMAC(QStringView text);

// An address that may also be unset ("0.0.0.0"): a server setting left empty on purpose.
bool isValidOrUnsetIP(const QString& text);

// The address in network order: the first number in the lowest byte. A text parseIPv4
// refuses gives 0xFFFFFFFF.
quint32 ipToInt(const QString& text);
// The four bytes of ipToInt, lowest first (the order of the numbers in the text).
Ipv4Octets ipToBytes(const QString& text);
// "%d.%d.%d.%d" with the lowest byte first (the inverse of ipToInt).
QString intToIP(quint32 value);

// Takes the characters before the first "." (all of them when there is none) off `text`
// and returns them as a number 0..255, or -1 when they are no plain decimal number (1 to 3
// digits, no leading zero) or out of range. The "." stays in `text`.
int parseIPOctet(QString& text);
// 0 with the leading "." removed when `text` starts with "."; -1 otherwise.
int skipDot(QString& text);

// Four octets separated by dots, nothing after the fourth. Any bad octet, missing dot or
// trailing text gives nullopt, so the caller keeps what it had. The one address reader.
std::optional<Ipv4Octets> parseIPv4(const QString& text);

}  // namespace vx

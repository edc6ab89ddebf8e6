/*
 * Checks address texts by parsing them into one 32-bit number, except for the third-part rule,
 * which compares text.
 */
#include "extender/box_addresses.h"

#include "foundation/link/ip_address.h"

#include <QStringList>

namespace vx::extender {
namespace {

std::optional<quint32> value(const QString& text) {
    const auto octets = parseIPv4(text.trimmed());
    if (!octets)
        return std::nullopt;
    return (quint32((*octets)[0]) << 24) | (quint32((*octets)[1]) << 16) |
           (quint32((*octets)[2]) << 8) | quint32((*octets)[3]);
}

}  // namespace

bool isValidIPv4(const QString& text) {
    return value(text).has_value();
}

bool isUsableAddress(const QString& text) {
    const auto v = value(text);
    return v && *v != 0 && (*v >> 24) != 0;
}

bool isValidNetmask(const QString& text) {
    const auto v = value(text);
    if (!v || *v == 0 || *v == 0xFFFFFFFFu)
        return false;
    const quint32 inverted = ~*v;
    return (inverted & (inverted + 1)) == 0;  // ones, then zeros
}

bool sameThirdPart(const QString& address, const QString& gateway) {
    const QStringList a = address.split(u'.'), g = gateway.split(u'.');
    return a.size() == 4 && g.size() == 4 && a[2] == g[2];
}

}  // namespace vx::extender

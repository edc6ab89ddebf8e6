#include "extender/box_addresses.h"

#include "foundation/link/ip_address.h"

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
    if (!v || *v == 0)
        return false;
    const quint32 inverted = ~*v;
    return (inverted & (inverted + 1)) == 0;  // ones, then zeros
}

bool sameSubnet(const QString& address, const QString& gateway, const QString& netmask) {
    const auto a = value(address), g = value(gateway), m = value(netmask);
    return a && g && m && ((*a & *m) == (*g & *m));
}

}  // namespace vx::extender

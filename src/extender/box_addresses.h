#pragma once
// Address checks of the box dialogs: numbers, not text lengths or text parts.

#include <QString>

namespace vx::extender {

// Four dotted numbers 0..255 and nothing else.
bool isValidIPv4(const QString& text);
// A valid address that is not 0.0.0.0 and does not start with 0.
bool isUsableAddress(const QString& text);
// A valid netmask: contiguous ones from the top, not 0.0.0.0.
bool isValidNetmask(const QString& text);
// Whether the address and the gateway are in one subnet of the netmask (all three valid).
bool sameSubnet(const QString& address, const QString& gateway, const QString& netmask);

}  // namespace vx::extender

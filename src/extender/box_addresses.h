#pragma once
// Address checks of the box dialogs: numbers, not text lengths or text parts.

#include <QString>

namespace vx::extender {

// Four dotted numbers 0..255 and nothing else.
bool isValidIPv4(const QString& text);
// A valid address that is not 0.0.0.0 and does not start with 0.
bool isUsableAddress(const QString& text);
// A valid netmask: contiguous ones from the top, neither 0.0.0.0 nor 255.255.255.255 (boxes
// and older consoles refuse a mask of all ones).
bool isValidNetmask(const QString& text);
// The boxes' address and gateway rule: both have four dotted parts and their third parts are
// the same text (the netmask is not consulted).
bool sameThirdPart(const QString& address, const QString& gateway);

}  // namespace vx::extender

#pragma once
// Whether a text from outside (a datagram, a peer's file) is clean text a person typed: no
// control characters (tabs and line breaks included), no format characters (direction
// overrides, invisible joiners), no line or paragraph separators, no private-use, unassigned
// or non-character code points, no surrogate without its partner, and no U+FFFD (what
// undecodable bytes become).

#include <QStringView>

namespace vx {

bool isCleanText(QStringView text);

}  // namespace vx

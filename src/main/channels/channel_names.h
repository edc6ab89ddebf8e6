#pragma once
// Channel names from any source (the rename dialog, the name listener's datagrams, a peer's
// "signals.txt", the remote-control service) end up as values of the device-data
// "Config.ini". Every name passes cleanChannelName() first, so none can break a line of that
// file or grow it without bound.

#include <QString>

namespace vx {

// The longest channel name kept, in UTF-16 code units. Default names are far shorter; the
// cap only stops hostile or damaged input.
inline constexpr int kMaxChannelNameLength = 64;

// The name as it can be stored: every control character (C0, DEL, C1) and the Unicode line
// and paragraph separators become a blank, blanks at both ends are dropped (the INI file
// drops them when it reads the value back), and the text is cut to kMaxChannelNameLength
// without splitting a surrogate pair.
QString cleanChannelName(const QString& name);

}  // namespace vx

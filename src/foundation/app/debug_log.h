#pragma once
// Diagnostics for developers (debugger output, as older consoles wrote it): "[Tag] yyyy-MM-dd HH:mm:ss
// text" on the Qt debug channel. Secrets the text shows (URL credentials, password members
// and pairs) are masked on the way out; still, never pass passwords or keys on purpose.
//
// Texts often carry bytes a device sent, so each entry stays one line whatever it holds: line
// breaks, tabs and other control characters, the Unicode line and paragraph separators and
// the marks that turn text direction are written escaped (see escapeLogText), once, here.

#include <QString>
#include <QStringView>

namespace vx {

void debugLog(const QString& tag, const QString& text);

// The text as one printable line: "\r", "\n", "\t" and "\\" for CR, LF, tab and a backslash;
// other control characters (C0, DEL, C1) as "\xNN"; line and paragraph separators and
// direction marks as "\uNNNN". Every other character, Chinese text included, stays as it is.
QString escapeLogText(QStringView text);

}  // namespace vx

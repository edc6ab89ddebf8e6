#pragma once
// Diagnostics for developers (debugger output, as older consoles wrote it): "[Tag] yyyy-MM-dd HH:mm:ss
// text" on the Qt debug channel. Secrets the text shows (URL credentials, password members
// and pairs) are masked on the way out; still, never pass passwords or keys on purpose.

#include <QString>

namespace vx {

void debugLog(const QString& tag, const QString& text);

}  // namespace vx

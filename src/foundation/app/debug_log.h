#pragma once
// Diagnostics for developers (debugger output, as older consoles wrote it): "[Tag] yyyy-MM-dd HH:mm:ss
// text" on the Qt debug channel. Never pass passwords or keys.

#include <QString>

namespace vx {

void debugLog(const QString& tag, const QString& text);

}  // namespace vx

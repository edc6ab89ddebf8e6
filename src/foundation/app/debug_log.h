#pragma once
// Diagnostics for developers (the original's debugger output): "[Tag] yyyy-MM-dd HH:mm:ss
// text" on the Qt debug channel. Never pass passwords or keys.

#include <QString>

namespace vx {

void debugLog(const QString& tag, const QString& text);

}  // namespace vx

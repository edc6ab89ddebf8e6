#pragma once
// The console's end: after the main window's clean-up the process ends at once with the
// given code, without running static destructors or any later clean-up. Files are written
// before (the caller writes its own; this flushes the account file, the per-user settings
// and the standard streams).

namespace vx {

[[noreturn]] void endProcessNow(int exitCode);

}  // namespace vx

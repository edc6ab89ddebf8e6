#pragma once
// The console's end: after the main window's clean-up the process ends at once with the
// given code, without running static destructors or any later clean-up. Files are written
// before (the caller writes its own; this flushes the account file, the per-user settings
// and the standard streams).

#include <functional>

namespace vx {

[[noreturn]] void endProcessNow(int exitCode);
// Ends the process before the console took on its data (an invalid edition): nothing is
// written, not even the accounts read so far.
[[noreturn]] void endProcessWithoutSaving(int exitCode);

// Runs a step of the end (or of the run before it); an error the step raises is written to
// the debug log with `stage` and the reason, and swallowed, so the process still ends as
// planned. False when the step raised.
bool runLoggingErrors(const char* stage, const std::function<void()>& step);

// The end steps for a process that some library ends with exit() (the display's connection
// lost): `steps` run then, and the process ends with code 0 as after a normal close. An empty
// `steps` takes them back (the normal end runs them itself).
void setEndStepsOnUnexpectedExit(std::function<void()> steps);

}  // namespace vx

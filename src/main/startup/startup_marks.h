#pragma once
// Start-up marks for measured runs: when the environment variable VX_STARTUP_MARKS is set,
// the console writes the line "startup-mark shown" to standard error when its main window is
// first shown, "startup-mark read-back" when the walls' windows have first been read back
// from the controller, and "startup-mark first-window" when the first window of all shows (the
// login form, or the main window when nobody is asked to log in). A measuring program times
// the lines from the process start.

class QWidget;

namespace vx {

class WindowConnection;

// Does nothing unless VX_STARTUP_MARKS is set.
void reportStartupMarks(QWidget& window, WindowConnection& connection);
// The "first-window" mark; call once the application object exists. Does nothing unless
// VX_STARTUP_MARKS is set.
void reportFirstWindowMark();

}  // namespace vx

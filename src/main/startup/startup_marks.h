#pragma once
// Start-up marks for measured runs: when the environment variable VX_STARTUP_MARKS is set,
// the console writes the line "startup-mark shown" to standard error when its main window is
// first shown, and "startup-mark read-back" when the walls' windows have first been read
// back from the controller. A measuring program times the lines from the process start.

class QWidget;

namespace vx {

class WindowConnection;

// Does nothing unless VX_STARTUP_MARKS is set.
void reportStartupMarks(QWidget& window, WindowConnection& connection);

}  // namespace vx

#pragma once
// Windows the controller lists back (the windows it shows now, or a stored scene's) put onto
// a wall canvas as the controller shows them.

#include "foundation/device/window_lines.h"

namespace vx {

class WndMgr;
class WndObj;

// Adds a window with the line's id, input channel and sub-channel, rectangle and crop;
// nothing is sent to the controller.
WndObj& addReadBackWindow(WndMgr& canvas, const ReadBackWindow& line);

}  // namespace vx

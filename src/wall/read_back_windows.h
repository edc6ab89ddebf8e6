#pragma once
// Windows the controller lists back (the windows it shows now, or a stored scene's) put onto
// a wall canvas as the controller shows them.

#include "foundation/device/window_lines.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace vx {

class WndMgr;
class WndObj;

// Adds a window with the line's id, input channel and sub-channel, rectangle and crop;
// nothing is sent to the controller.
WndObj& addReadBackWindow(WndMgr& canvas, const ReadBackWindow& line);

// Whether the controller has the input channel; an empty check accepts every channel (the
// controller's inputs are not known yet).
using ReadBackInputCheck = std::function<bool(int channel)>;
// Told of each line left out, with the reason.
using ReadBackSkipped = std::function<void(const QString& line, const QString& reason)>;

// The one reading of window lines for every read-back (start-up, refresh, a stored scene):
// each line that describes a window (parseWindowLine: an id above 0, a channel of a byte, a
// rectangle with area) whose id was not read before and whose input the controller has is
// added to the canvas in order; every other line is left out and told to `skipped`. The
// canvas is not cleared. Returns the windows added.
std::vector<WndObj*> addReadBackWindows(WndMgr& canvas, const QStringList& lines,
                                        const ReadBackInputCheck& hasInput,
                                        const ReadBackSkipped& skipped);

// The ids of the canvas's windows that have no part on the wall as it is set up now (a scene
// or a read-back made before the wall was made smaller), in the canvas's order: the wall
// never shows them. They stay on the canvas, so a scene written from it keeps them. A window
// the wall shows in part is not among them (an operator may place one over the edge). None
// while the wall itself is hidden.
std::vector<int> wndIdsOffTheWall(const WndMgr& canvas);

}  // namespace vx

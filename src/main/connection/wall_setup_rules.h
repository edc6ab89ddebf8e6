#pragma once
// How a wall group's geometry becomes the shape of its canvas: the controller's screen
// columns are the canvas's rows and its screen rows (ScrLine) the canvas's columns; a
// logical screen size folds the edges into the screen; a rotated wall exchanges the screen
// width and height and the two edges (not the row and column counts).

#include "main/connection/controller_info.h"
#include "wall/wall_layout.h"

namespace vx {

// The display options of a group that shape its canvas.
struct WallDisplayOptions {
    bool useLogicScreenSize = false;
    int fullWidth = 0;
    int fullHeight = 0;
    bool fullMode = false;
    bool bottomMonitor = false;
    int bottomMonitorCount = 0;
};

WallSetup wallSetupFor(const WallGroupGeometry& geometry, int screenRotation,
                       const WallDisplayOptions& display);

}  // namespace vx

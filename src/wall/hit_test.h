#pragma once
// What lies under a client point of a wall canvas.

#include "wall/wall_model.h"

#include <functional>

namespace vx {

// Asks the owner whether the grid screen at (row, col) is in channel mode; may be empty.
using CellModeQuery = std::function<bool(int row, int col)>;

struct HitTestInput {
    KeyMods mods;             // Ctrl looks through the windows to the wall
    bool skipLocked = false;  // position-locked windows are looked through
    CellModeQuery cellMode;
};

WndHitInfo hitTest(const WallModel& model, int x, int y, const HitTestInput& input);

// The hit test of touch gestures: the topmost window (locked ones too) with its pane, else
// the wall.
WndHitInfo gestureHitTest(const WallModel& model, int x, int y);

}  // namespace vx

#pragma once
// Snapping of window and LED screen edges to the guides of the wall and to the edges of the
// other windows (LED screens). The snap distance is measured in client pixels.

#include "wall/wall_model.h"

namespace vx {

// The snapped value of a window's vertical (snapX) or horizontal (snapY) edge; `moving` is
// the window being moved or drawn (its window group is not snapped to).
int snapX(const WallModel& model, const WndObj* moving, int x, KeyMods mods);
int snapY(const WallModel& model, const WndObj* moving, int y, KeyMods mods);
// The same for an LED screen against the LED guides and the other LED screens.
int snapLEDX(const WallModel& model, const LEDScreen* moving, int x, KeyMods mods);
int snapLEDY(const WallModel& model, const LEDScreen* moving, int y, KeyMods mods);

// Moves a span [lo, hi) by the snap of whichever edge snaps nearer: the offset to add.
int snapSpanOffset(int lo, int hi, int snappedLo, int snappedHi);

}  // namespace vx

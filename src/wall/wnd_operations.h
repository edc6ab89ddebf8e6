#pragma once
// Rectangle rules of the window operations: ratio correction, fitting to screens and cells,
// maximizing, the mouse move and resize steps and the pinch step. Pure functions over the
// model; the canvas applies the results and reports them.

#include "wall/wall_model.h"

#include <QPoint>

namespace vx {

// The largest rectangle of the ratio's proportions centred in r (ratio 4 keeps the
// proportions of `current`); ratio 0 gives r unchanged.
Rect ratioCorrected(const Rect& r, int ratio, const Rect& current);

// The window rectangle fitted outward to the cells (single: to the one cell under the
// top-left corner) of the grid or LED wall.
Rect fitWndRect(const WallModel& model, const Rect& wndRect, bool single);

// (0, 0, extent), less one screen height when the bottom row is shortened.
Rect maximizeRect(const WallModel& model);

// One mouse move step: the saved rectangle moved by d (wall units) and snapped.
Rect movedWndRect(const WallModel& model, const WndObj& wnd, const Rect& saved, QPoint d,
                  KeyMods mods);

// One mouse resize step by edge 0..7 (0 left, 1 top-left, 2 top ... 7 bottom-left) under the
// window's ratio. An edge stops one wall unit short of the opposite one, so a window never
// reaches zero or negative size.
Rect resizedWndRect(const WallModel& model, const WndObj& wnd, const Rect& saved, int edge,
                    QPoint d, KeyMods mods);

// Smallest side a pinch leaves a window with (wall units).
inline constexpr int kMinPinchSide = 16;
// One pinch step: width and height grow by delta around the centre; shrinking stops at
// kMinPinchSide (a window already smaller is not shrunk further).
Rect pinchedRect(const Rect& r, int delta);

}  // namespace vx

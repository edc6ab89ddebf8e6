#pragma once
// Where the small-screen groups lie: the four side groups are laid out by rule next to the
// wall, the two free groups where their FreeRect puts them.

#include "wall/wall_model.h"

namespace vx {

class WallGeometry;

struct SmallScrCellSize {
    int width = 0;  // client pixels
    int gap = 0;
    int height = 0;
};

// CellWidth / CellHeight, or 4/3 when either is 0.
double getSmallScrAspect(const SmallScrGroup& group);
// Side groups 0..3 while active; zeros otherwise.
SmallScrCellSize getSmallScrCellSize(const WallModel& model, int group);
// Client rectangle of a screen; none for an unplaced free screen.
Rect getSmallScrClientRect(const WallModel& model, const SmallScr& screen);
// Caches every screen's client rectangle (none while its group is inactive).
void updateSmallScrRects(WallModel& model);
// The wall rectangle (wall units) widened by every group that is shown.
Rect widenBySmallScrs(const WallModel& model, const WallGeometry& geometry, Rect wall);

}  // namespace vx

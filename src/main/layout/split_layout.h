#pragma once
// Whole-wall split layouts: every screen of a grid wall divided into equal windows of one
// source. Tag 0 one window per screen, 1 two (1 x 2), 2 four (2 x 2), 3 eight (2 x 4),
// 4 sixteen (4 x 4); the window size is the screen size divided accordingly (integer
// division).

#include "foundation/delphi/rect.h"

#include <vector>

namespace vx {

struct SplitGrid {
    int rows = 1;
    int cols = 1;
};

// The windows per screen of a split layout tag; 1 x 1 for an unknown tag.
SplitGrid splitGrid(int tag);

struct WallGrid {
    int rowCount = 0;
    int colCount = 0;
    int screenWidth = 0;   // CombWidth
    int screenHeight = 0;  // CombHeight
    int spacingX = 0;      // CombSpcW
    int spacingY = 0;      // CombSpcH
};

// The window rectangles, screen by screen (rows, then columns) and inside a screen row by
// row: the order the windows get their ids in.
std::vector<Rect> splitLayoutRects(int tag, const WallGrid& wall);

// Progress after window i (0-based) of n was sent: counts up to 100.
int splitProgress(int index, int count);

}  // namespace vx

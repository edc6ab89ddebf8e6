/*
 * Turns a split layout tag and a grid wall into window rectangles in wall pixels, and a window's
 * position in that list into a percentage.
 */
#include "main/layout/split_layout.h"

namespace vx {

SplitGrid splitGrid(int tag) {
    switch (tag) {
        case 1:
            return {1, 2};
        case 2:
            return {2, 2};
        case 3:
            return {2, 4};
        case 4:
            return {4, 4};
        default:
            return {1, 1};
    }
}

std::vector<Rect> splitLayoutRects(int tag, const WallGrid& wall) {
    const SplitGrid g = splitGrid(tag);
    // Integer division drops the remainder: a screen 1366 wide in 4 columns gives windows 341 wide
    // and leaves 2 pixels uncovered at its right edge.
    const int w = wall.screenWidth / g.cols;
    const int h = wall.screenHeight / g.rows;
    std::vector<Rect> out;
    for (int row = 1; row <= wall.rowCount; ++row) {
        for (int col = 1; col <= wall.colCount; ++col) {
            for (int subRow = 1; subRow <= g.rows; ++subRow) {
                for (int subCol = 1; subCol <= g.cols; ++subCol) {
                    const int left =
                        (col - 1) * (wall.screenWidth + wall.spacingX) + (subCol - 1) * w;
                    const int top =
                        (row - 1) * (wall.screenHeight + wall.spacingY) + (subRow - 1) * h;
                    out.push_back(Rect(left, top, left + w, top + h));
                }
            }
        }
    }
    return out;
}

int splitProgress(int index, int count) {
    // An empty layout counts as complete, which also avoids dividing by zero. With 3 windows,
    // index 0 gives 33 and index 2 gives 100.
    return count > 0 ? (index + 1) * 100 / count : 100;
}

}  // namespace vx

#pragma once
// The two wall shapes: a grid of screens (setupWall) or freely placed LED screens
// (setupLEDWall), with the snap guides each shape offers.

#include "wall/wall_model.h"

namespace vx {

struct WallSetup {
    int rowCount = 2;
    int colCount = 2;
    int combWidth = 800;
    int combHeight = 600;
    int combSpcW = 0;
    int combSpcH = 0;
    int subRowCount = 2;
    int subColCount = 2;
    int fullWidth = 0;  // kept only when close to the grid's own width
    int fullHeight = 0;
    bool fullMode = false;
    bool bottomMonitor = false;
    int bottomMonitorCount = 0;
};

// Leaves LED-wall mode, stores the shape (counts below 2 become 1), clears the cell range and
// the current cell and lays the grid out. The caller updates the scroll bars.
void setupWall(WallModel& model, const WallSetup& setup);
// Enables every screen, settles FullWidth/FullHeight and rebuilds the grid guides.
void updateLayout(WallModel& model);

// Enters LED-wall mode with empty bounds; the owner then adds the LED screens and sorts them.
void setupLEDWall(WallModel& model, int subRowCount, int subColCount);
// Bounds, origin, full size and LED guides from the LED screens; with normalize the screens
// are first moved so that the smallest X and Y become 0.
void updateLEDLayout(WallModel& model, bool normalize);
// Sorts by Number, renumbers 1..n and normalizes the layout.
void sortLEDScreens(WallModel& model);

// The screen at (row, col) is absent from a shortened bottom row.
bool isScreenMissing(const WallShape& shape, int row, int col);

}  // namespace vx

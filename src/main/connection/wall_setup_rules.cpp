/*
 * Turns a group's geometry, the rotation and the display options into the WallSetup of a canvas,
 * as a pure calculation.
 */
#include "main/connection/wall_setup_rules.h"

namespace vx {

WallSetup wallSetupFor(const WallGroupGeometry& g, int screenRotation,
                       const WallDisplayOptions& display) {
    WallSetup s;
    s.rowCount = g.columns;
    s.colCount = g.rows;
    s.subRowCount = g.subRows;
    s.subColCount = g.subColumns;
    s.bottomMonitor = display.bottomMonitor;
    s.bottomMonitorCount = display.bottomMonitorCount;
    if (display.useLogicScreenSize) {
        // A width of 1920 with an edge of 10 gives 1930 and no spacing; the rotation is not
        // applied on this path.
        s.combWidth = g.screenWidth + g.edgeX;
        s.combHeight = g.screenHeight + g.edgeY;
        s.combSpcW = 0;
        s.combSpcH = 0;
        s.fullWidth = display.fullWidth;
        s.fullHeight = display.fullHeight;
        s.fullMode = display.fullMode;
        return s;
    }
    // Rotated, 1920 x 1080 with edges 10 and 6 becomes 1080 x 1920 with spacing 6 and 10.
    const bool rotated = screenRotation != 0;
    s.combWidth = rotated ? g.screenHeight : g.screenWidth;
    s.combHeight = rotated ? g.screenWidth : g.screenHeight;
    s.combSpcW = rotated ? g.edgeY : g.edgeX;
    s.combSpcH = rotated ? g.edgeX : g.edgeY;
    s.fullWidth = 0;
    s.fullHeight = 0;
    s.fullMode = false;
    return s;
}

}  // namespace vx

// Wall shapes, guides, mapping, zoom, fitting and scroll bar layout.

#include "wall/wall_geometry.h"
#include "wall/wall_layout.h"
#include "wall/zoom_scroll.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// A model at one client pixel per wall unit without scrolling.
struct UnitModel : WallModel {
    UnitModel() {
        view.dispRate = 1.0;
        view.controlWidth = 2000;
        view.controlHeight = 1500;
        // DefaultGuides reads the guides straight after construction, so the layout is brought up
        // to date here.
        updateLayout(*this);
    }
};

TEST(WallLayoutTest, DefaultGuides) {
    UnitModel m;
    // Two screens of 800 x 600 each way, every one halved by its inner cells: hence steps of 400
    // across and 300 down.
    EXPECT_EQ(m.gridGuidesX, (std::vector<int>{0, 400, 800, 1200, 1600}));
    EXPECT_EQ(m.gridGuidesY, (std::vector<int>{0, 300, 600, 900, 1200}));
}

TEST(WallLayoutTest, GuidesWithGapsKeepTheirOrder) {
    UnitModel m;
    WallSetup s;
    s.combSpcW = 20;
    setupWall(m, s);
    EXPECT_EQ(m.shape.fullWidth, 1620);
    // The second screen's start (820) comes before the first one's end (800), so with gaps the
    // list is not ascending and must not be searched as if it were sorted.
    EXPECT_EQ(m.gridGuidesX, (std::vector<int>{0, 400, 820, 800, 1220, 1620}));
}

TEST(WallLayoutTest, SetupWallSettlesSizesAndBottomRow) {
    // The setups are filled by position, so a field added in the middle of WallSetup shifts these
    // values. A full width of 1590 is kept, while 3000 and 0 both become 2 x 800 = 1600. Counts
    // below one become 1. A bottom row of 5 is cut to the 4 columns, and it is dropped for a
    // single column or a count of 0.
    const struct {
        WallSetup setup;
        int fullWidth, rows, cols, subRows;
        bool bottom;
        int bottomCount;
    } cases[] = {
        {{2, 2, 800, 600, 0, 0, 2, 2, 1590, 0}, 1590, 2, 2, 2, false, 0},
        {{2, 2, 800, 600, 0, 0, 2, 2, 3000, 0}, 1600, 2, 2, 2, false, 0},
        {{2, 2, 800, 600, 0, 0, 2, 2, 0, 0}, 1600, 2, 2, 2, false, 0},
        {{0, -3, 800, 600, 0, 0, 0, 1, 0, 0}, 800, 1, 1, 1, false, 0},
        {{2, 4, 800, 600, 0, 0, 2, 2, 0, 0, false, true, 5}, 3200, 2, 4, 2, true, 4},
        {{2, 4, 800, 600, 0, 0, 2, 2, 0, 0, false, true, 2}, 3200, 2, 4, 2, true, 2},
        {{2, 1, 800, 600, 0, 0, 2, 2, 0, 0, false, true, 1}, 800, 2, 1, 2, false, 0},
        {{2, 4, 800, 600, 0, 0, 2, 2, 0, 0, false, true, 0}, 3200, 2, 4, 2, false, 0},
    };
    for (const auto& c : cases) {
        UnitModel m;
        // Both start with real values so that the reset to a null range and (-1, -1) by setupWall
        // can be seen.
        m.cellRange = Rect(0, 0, 1, 1);
        m.currentCell = QPoint(1, 1);
        setupWall(m, c.setup);
        EXPECT_EQ(m.shape.fullWidth, c.fullWidth);
        EXPECT_EQ(m.shape.rowCount, c.rows);
        EXPECT_EQ(m.shape.colCount, c.cols);
        EXPECT_EQ(m.shape.subRowCount, c.subRows);
        EXPECT_EQ(m.shape.bottomMonitor, c.bottom);
        EXPECT_EQ(m.shape.bottomMonitorCount, c.bottomCount);
        EXPECT_TRUE(isNullRect(m.cellRange));
        EXPECT_EQ(m.currentCell, QPoint(-1, -1));
    }
}

TEST(WallGeometryTest, LastColumnReachesTheFullWidth) {
    UnitModel m;
    WallSetup s;
    s.fullWidth = 1590;
    setupWall(m, s);
    const WallGeometry geo(m);
    EXPECT_EQ(geo.getScreenRect(0, 0), Rect(0, 0, 800, 600));
    // Only the last column gives way: it is 790 wide, the first stays 800.
    EXPECT_EQ(geo.getScreenRect(0, 1), Rect(800, 0, 1590, 600));
    EXPECT_EQ(geo.getScreenRect(1, 1), Rect(800, 600, 1590, 1200));
}

TEST(WallGeometryTest, MappingRoundsHalvesToEven) {
    WallModel m;
    m.view.dispRate = 0.5;
    const WallGeometry geo(m);
    EXPECT_EQ(geo.wallToClient(3, 5), QPoint(2, 2));  // 1.5 -> 2, 2.5 -> 2
    EXPECT_EQ(geo.wallToClient(7, 9), QPoint(4, 4));  // 3.5 -> 4, 4.5 -> 4
    // geo was built before this change and still has to see it, so it reads the model at each
    // call. The offset is taken off after scaling: 100 * 0.5 - 10 = 40 and 50 + 4 = 54; going
    // back, (40 + 10) / 0.5 = 100.
    m.view.logicLeft = 10;
    m.view.logicTop = -4;
    EXPECT_EQ(geo.wallToClient(100, 100), QPoint(40, 54));
    EXPECT_EQ(geo.clientToWall(40, 54), QPoint(100, 100));
}

TEST(WallGeometryTest, PointInGapBelongsToTheScreenBefore) {
    UnitModel m;
    WallSetup s;
    s.combSpcW = 20;
    setupWall(m, s);
    const WallGeometry geo(m);
    // The gap runs from 800 to 820. Beyond the full width of 1620 no screen is found.
    const ScreenAt at = geo.screenAtPoint(QPoint(810, 100));
    EXPECT_TRUE(at.found);
    EXPECT_EQ(at.col, 0);
    EXPECT_FALSE(geo.screenAtPoint(QPoint(1700, 100)).found);
}

TEST(WallGeometryTest, CellAtPointFallsBackToTheNearest) {
    UnitModel m;
    const WallGeometry geo(m);
    const struct {
        QPoint p;
        int row, col;
    } cases[] = {
        {{100, 100}, 0, 0}, {{900, 700}, 1, 1},   {{-50, 700}, 1, 0},
        {{5000, -9}, 0, 1}, {{1700, 1300}, 1, 1},
    };
    // Unlike screenAtPoint, cellAtPoint has an answer for points off the wall: (-50, 700) keeps
    // its row 1 and takes the nearest column, 0.
    for (const auto& c : cases) {
        const GridCell cell = geo.cellAtPoint(c.p);
        EXPECT_EQ(cell.row, c.row) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(cell.col, c.col) << c.p.x() << "," << c.p.y();
    }
}

TEST(WallGeometryTest, WindowCaptionButtonAndPaneRectangles) {
    UnitModel m;
    WndObj* w = m.addWnd();
    w->wndRect = Rect(100, 100, 500, 400);
    const WallGeometry geo(m);
    // Wall edge 500 becomes 501: the client rectangle reaches one pixel further right and down.
    EXPECT_EQ(geo.getWndClientRect(*w), Rect(100, 100, 501, 401));
    EXPECT_EQ(geo.getCaptionRect(*w), Rect(101, 101, 500, 116));
    // Buttons are 14 pixels wide and 15 apart, counted from the left: button 3 starts at 485,
    // button 0 at 485 - 3 * 15 = 440.
    EXPECT_EQ(geo.getCaptionButtonRect(*w, 3), Rect(485, 102, 499, 114));
    EXPECT_EQ(geo.getCaptionButtonRect(*w, 0), Rect(440, 102, 454, 114));
    Rect pane;
    // A window that is not split has no panes, so the call fails and leaves a null rectangle.
    EXPECT_FALSE(geo.getSubWndRect(*w, 1, pane));
    EXPECT_TRUE(isNullRect(pane));
    w->mode = WndMode::wmSub4;
    ASSERT_TRUE(geo.getSubWndRect(*w, 4, pane));
    EXPECT_EQ(pane, Rect(301, 263, 498, 398));
    // A true result alone does not promise a pane; the rectangle has to be tested too.
    EXPECT_TRUE(geo.getSubWndRect(*w, 0, pane));
    EXPECT_TRUE(isNullRect(pane));      // no such pane: nothing of it is left
    w->wndRect = Rect(10, 10, 10, 10);  // a tiny window still gets 2 x 2 pixels
    EXPECT_EQ(geo.getWndClientRect(*w), Rect(10, 10, 12, 12));
}

TEST(WallGeometryTest, HiddenGridWallKeepsRoomForSmallScreens) {
    UnitModel m;
    m.options.mainScrVisible = false;
    EXPECT_EQ(WallGeometry(m).getWallExtent(), QSize(0, 2048));
    // In LED wall mode the hidden main screen option does not shrink the extent.
    m.ledWallMode = true;
    EXPECT_EQ(WallGeometry(m).getWallExtent(), QSize(1600, 1200));
}

TEST(LEDLayoutTest, SortRenumbersAndNormalizes) {
    WallModel m;
    setupLEDWall(m, 0, 3);
    EXPECT_EQ(m.shape.subRowCount, 1);
    EXPECT_EQ(m.shape.subColCount, 3);
    const struct {
        int number, x, y, w, h;
    } screens[] = {{7, 600, 100, 500, 400}, {2, 100, 100, 500, 300}};
    for (const auto& s : screens) {
        LEDScreen* e = m.addLEDScreen();
        e->number = s.number;
        e->x = s.x;
        e->y = s.y;
        e->width = s.w;
        e->height = s.h;
    }
    // Sorting puts screen 2 before screen 7, numbers them 1 and 2, and moves both by (-100, -100)
    // so that the wall starts at the origin: x 600 becomes 500, and 500 + 500 gives the full
    // width.
    sortLEDScreens(m);
    EXPECT_EQ(m.getLEDScreen(0)->number, 1);
    EXPECT_EQ(m.getLEDScreen(0)->x, 0);
    EXPECT_EQ(m.getLEDScreen(1)->number, 2);
    EXPECT_EQ(m.getLEDScreen(1)->x, 500);
    EXPECT_EQ(m.shape.fullWidth, 1000);
    EXPECT_EQ(m.shape.fullHeight, 400);
    // The edges of the screens are the guides, and the edge shared at 500 appears once.
    EXPECT_EQ(m.ledGuidesX, (std::vector<int>{0, 500, 1000}));
    EXPECT_EQ(m.ledGuidesY, (std::vector<int>{0, 300, 400}));
    m.view.dispRate = 1.0;
    EXPECT_EQ(WallGeometry(m).getLEDPixelRect(1), Rect(500, 0, 1001, 401));
}

TEST(ZoomTest, RateIsClampedAndKeepsTheViewCentre) {
    WallModel m;
    m.view.controlWidth = 1000;
    m.view.controlHeight = 800;
    m.view.dispRate = 0.5;
    // The result tells whether the rate changed: 0.5 over 0.5 does not count, 2.0 is held at 1.0
    // and 0.01 at 0.05.
    EXPECT_FALSE(applyDispRate(m, 0.5));
    EXPECT_TRUE(applyDispRate(m, 2.0));
    EXPECT_DOUBLE_EQ(m.view.dispRate, 1.0);
    EXPECT_TRUE(applyDispRate(m, 0.01));
    EXPECT_DOUBLE_EQ(m.view.dispRate, 0.05);
    EXPECT_FALSE(applyDispRate(m, 0.0));

    m.view.dispRate = 0.5;
    m.view.logicLeft = 37;
    m.view.logicTop = -21;
    // (500, 400) is the middle of the control. Offsets are whole pixels, and at rate 0.25 one
    // pixel covers 4 wall units, hence the tolerance below.
    const QPoint before = WallGeometry(m).clientToWall(500, 400);
    applyDispRate(m, 0.25);
    const QPoint after = WallGeometry(m).clientToWall(500, 400);
    EXPECT_NEAR(after.x(), before.x(), 4);
    EXPECT_NEAR(after.y(), before.y(), 4);
}

TEST(ZoomTest, FitRates) {
    WallModel m;
    m.view.controlWidth = 1000;
    m.view.controlHeight = 800;
    m.view.hBarHeight = 16;
    m.view.vBarWidth = 16;
    // A margin of 10 pixels is taken off each dimension, and the smaller rate wins: 990 / 1600
    // here.
    EXPECT_DOUBLE_EQ(*fitAllRate(m), std::min(790.0 / 1200, 990.0 / 1600));
    // The content is wider than the control's shape: the height fit leaves room for a
    // horizontal bar, the width fit needs no vertical one.
    EXPECT_DOUBLE_EQ(*fitHeightRate(m), (800.0 - 17 - 10) / 1200);
    // At this rate the content is about 743 pixels high, which fits into 800.
    EXPECT_DOUBLE_EQ(*fitWidthRate(m), (1000.0 - 10) / 1600);
    m.view.controlWidth = 2000;  // now the content's shape is the taller one
    EXPECT_DOUBLE_EQ(*fitHeightRate(m), (800.0 - 10) / 1200);
    // The 17 is the bar's 16 pixels and one more. At this rate the content is about 1480 pixels
    // high, so a vertical bar is needed.
    EXPECT_DOUBLE_EQ(*fitWidthRate(m), (2000.0 - 17 - 10) / 1600);
    m.view.controlWidth = 1000;
    m.options.mainScrVisible = false;  // empty content: nothing to fit
    EXPECT_FALSE(fitAllRate(m).has_value());
    EXPECT_FALSE(fitWidthRate(m).has_value());
}

TEST(ScrollLayoutTest, SmallContentIsCentredWithoutBars) {
    WallModel m;
    m.view.controlWidth = 1000;
    m.view.controlHeight = 800;
    m.view.dispRate = 0.5;  // content 800 x 600
    const ScrollLayout l = layoutScrollBars(m);
    EXPECT_FALSE(l.horizontal.visible);
    EXPECT_FALSE(l.vertical.visible);
    // layoutScrollBars writes the offsets into the view. A negative offset moves the content right
    // and down: -199 / 2 truncates to -99, leaving 99 pixels before the content and 101 after it.
    EXPECT_EQ(m.view.logicLeft, (800 - 1000 + 1) / 2);
    EXPECT_EQ(m.view.logicTop, (600 - 800 + 1) / 2);
}

TEST(ScrollLayoutTest, WideContentNeedsBothBars) {
    WallModel m;
    m.view.controlWidth = 1000;
    m.view.controlHeight = 800;
    m.view.hBarHeight = 16;
    m.view.vBarWidth = 16;
    m.view.dispRate = 0.66;  // content 1056 x 792: wider, and then too high for a bar below
    m.view.logicLeft = 30;
    // 1056 exceeds 1000, so a horizontal bar appears; it leaves 784 pixels of height for 792,
    // which brings in the vertical bar and cuts the width to 984.
    const ScrollLayout l = layoutScrollBars(m);
    EXPECT_TRUE(l.horizontal.visible);
    EXPECT_TRUE(l.vertical.visible);
    EXPECT_EQ(l.viewWidth, 984);
    // Scrolling may go 20 pixels past either end of the content, so the range is -20 to 92 and the
    // position 30 is kept.
    EXPECT_EQ(l.horizontal.minimum, -20);
    EXPECT_EQ(l.horizontal.maximum, 1056 + 20 - 984);
    EXPECT_EQ(l.horizontal.position, 30);
    EXPECT_TRUE(m.view.hBarVisible);
}

}  // namespace
}  // namespace vx

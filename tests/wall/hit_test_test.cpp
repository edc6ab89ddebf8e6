// What lies under a client point, and snapping of edges.

#include "wall/hit_test.h"
#include "wall/small_screen_layout.h"
#include "wall/snapping.h"
#include "wall/wall_layout.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The default 2 x 2 wall at one client pixel per wall unit, with one window at
// (100, 100, 500, 400): client rectangle (100, 100, 501, 401), caption 101..116,
// caption buttons 0..3 at x 440, 455, 470, 485 (14 wide), y 102..114.
struct HitFixture : ::testing::Test {
    // A zoom of 1.0 makes client coordinates equal to wall units, so the tests can use the
    // window's own numbers as points. The wall is 1600 x 1200 with cells of 800 x 600, and the
    // window lies wholly in cell (0, 0).
    HitFixture() {
        m.view.dispRate = 1.0;
        updateLayout(m);
        wnd = m.addWnd();
        wnd->wndRect = Rect(100, 100, 500, 400);
    }
    // Builds the input anew for each call, so a test can change the model, the window or cellMode
    // between two calls and see the effect at once.
    WndHitInfo at(int x, int y, KeyMods mods = {}, bool skipLocked = false) {
        HitTestInput in;
        in.mods = mods;
        in.skipLocked = skipLocked;
        in.cellMode = cellMode;
        return hitTest(m, x, y, in);
    }
    WallModel m;
    WndObj* wnd = nullptr;
    // Asked with a row and a column; it stays unset unless a test assigns it.
    CellModeQuery cellMode;
};

// Edges are numbered clockwise from the left side: 0 left, 1 top left, 2 top, 3 top right, 4
// right, 5 bottom right, 6 bottom, 7 bottom left. Since 0 is also the value when no edge or button
// is hit, edge and button mean something only together with the hit type. The point (110, 101)
// shows that a corner reaches some way along the side.
TEST_F(HitFixture, ResizableWindowZones) {
    const struct {
        int x, y;
        WndHitType type;
        int button, edge, sub;
    } cases[] = {
        {490, 108, WndHitType::htButton, 3, 0, 0}, {445, 108, WndHitType::htButton, 0, 0, 0},
        {101, 101, WndHitType::htResize, 0, 1, 0}, {110, 101, WndHitType::htResize, 0, 1, 0},
        {498, 101, WndHitType::htResize, 0, 3, 0}, {101, 200, WndHitType::htResize, 0, 0, 0},
        {300, 101, WndHitType::htResize, 0, 2, 0}, {498, 200, WndHitType::htResize, 0, 4, 0},
        {499, 399, WndHitType::htResize, 0, 5, 0}, {300, 399, WndHitType::htResize, 0, 6, 0},
        {101, 399, WndHitType::htResize, 0, 7, 0}, {300, 108, WndHitType::htCaption, 0, 0, 0},
        {300, 250, WndHitType::htClient, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const WndHitInfo h = at(c.x, c.y);
        EXPECT_EQ(h.hitType, c.type) << c.x << "," << c.y;
        EXPECT_EQ(h.wnd, wnd);
        EXPECT_EQ(h.button, c.button) << c.x << "," << c.y;
        EXPECT_EQ(h.edge, c.edge) << c.x << "," << c.y;
        EXPECT_TRUE(h.inCell);
        EXPECT_EQ(h.row, 0);
        EXPECT_EQ(h.col, 0);
    }
}

// Edges must win over buttons, or a small window could not be resized at its top. At zoom 1.0 the
// right side is at 501: x 498 is 3 pixels away and resizes, x 496 is 5 away and reaches button 3.
// At one tenth, with the same spacing of 15, buttons 3, 2 and 1 start at x 35, 20 and 5, the last
// one clipped to 11.
TEST_F(HitFixture, EveryEdgeResizesAtAnyZoomAndButtonsAnswerWhereTheyAreDrawn) {
    // At one tenth the window is (10, 10, 51, 41): narrower than its four caption buttons,
    // which are drawn clipped to the caption (button 0 not at all, button 1 from x 11).
    const struct {
        double zoom;
        int x, y;
        WndHitType type;
        int button, edge;
    } cases[] = {
        {1.0, 498, 108, WndHitType::htResize, 0, 3},  // beside button 3, within 4 pixels
        {1.0, 496, 108, WndHitType::htButton, 3, 0},
        {0.1, 12, 15, WndHitType::htResize, 0, 1},  // the left edge under button 1
        {0.1, 30, 12, WndHitType::htResize, 0, 2},  // the top edge over button 2
        {0.1, 48, 15, WndHitType::htResize, 0, 3},
        {0.1, 16, 15, WndHitType::htButton, 1, 0},
        {0.1, 30, 20, WndHitType::htButton, 2, 0},
        {0.1, 12, 25, WndHitType::htResize, 0, 0},
        {0.1, 30, 38, WndHitType::htResize, 0, 6},
    };
    for (const auto& c : cases) {
        // Only the zoom changes, without a new updateLayout(), so the hit test has to work out the
        // window's client rectangle from the current zoom.
        m.view.dispRate = c.zoom;
        const WndHitInfo h = at(c.x, c.y);
        EXPECT_EQ(h.hitType, c.type) << c.zoom << ": " << c.x << "," << c.y;
        EXPECT_EQ(h.button, c.button) << c.zoom << ": " << c.x << "," << c.y;
        EXPECT_EQ(h.edge, c.edge) << c.zoom << ": " << c.x << "," << c.y;
    }
}

// Panes count from 1, row by row, and 0 means no pane. The window spans x 100 to 500, so its
// middle border is at x 300, where the third point lies.
TEST_F(HitFixture, PaneOfASplitWindow) {
    wnd->mode = WndMode::wmSub4;
    EXPECT_EQ(at(350, 300).subWnd, 4);
    EXPECT_EQ(at(200, 200).subWnd, 1);
    EXPECT_EQ(at(300, 300).subWnd, 0);  // on the pane border
}

// A window group and the global lock each take away buttons and edges. The points are ones that
// hit a button, a side and a corner in ResizableWindowZones; now the caption or the client area
// answers instead.
TEST_F(HitFixture, WindowsThatMayNotBeResizedHaveNoButtonsOrEdges) {
    wnd->wndGroup = 1;
    EXPECT_EQ(at(490, 108).hitType, WndHitType::htCaption);
    EXPECT_EQ(at(101, 200).hitType, WndHitType::htClient);
    // The group is reset first, so the second half shows the effect of the global lock alone.
    wnd->wndGroup = 0;
    m.options.locked = true;
    EXPECT_EQ(at(490, 108).hitType, WndHitType::htCaption);
    EXPECT_EQ(at(499, 399).hitType, WndHitType::htClient);
}

// This is the lock of the single window, not the one in the options. With skipLocked the window is
// passed over and the screen behind it answers; without it the window is hit as usual.
TEST_F(HitFixture, LockedWindowIsLookedThroughOnlyWhenAsked) {
    wnd->locked = true;
    EXPECT_EQ(at(300, 250, {}, true).hitType, WndHitType::htScreen);
    const WndHitInfo h = at(300, 250, {}, false);
    EXPECT_EQ(h.hitType, WndHitType::htClient);
    EXPECT_EQ(h.wnd, wnd);
}

// The window is left out of the answer entirely, but the cell under the point is still filled in.
TEST_F(HitFixture, CtrlLooksThroughWindowsToTheScreen) {
    const WndHitInfo h = at(300, 250, KeyMods{true, false, false});
    EXPECT_EQ(h.hitType, WndHitType::htScreen);
    EXPECT_EQ(h.wnd, nullptr);
    EXPECT_EQ(h.row, 0);
    EXPECT_EQ(h.col, 0);
}

// With touch the zones are large areas instead of narrow borders. The window's middle is (300,
// 250): y 150 is above it and moves the window, while below it x 450 and x 150 choose the right
// and left bottom corners.
TEST_F(HitFixture, TouchZones) {
    m.options.touchMode = true;
    const struct {
        int x, y;
        WndHitType type;
        int edge;
    } cases[] = {
        {300, 150, WndHitType::htCaption, 0},  // upper half moves
        {450, 350, WndHitType::htResize, 5},   // lower right quarter
        {150, 350, WndHitType::htResize, 7},   // lower left quarter
    };
    for (const auto& c : cases) {
        const WndHitInfo h = at(c.x, c.y);
        EXPECT_EQ(h.hitType, c.type) << c.x << "," << c.y;
        EXPECT_EQ(h.edge, c.edge) << c.x << "," << c.y;
    }
}

// The two lower points of TouchZones are tried on a window fixed by its group (variant 0) and by
// the global lock (variant 1). They must fall back to moving, with the window still reported, and
// not to the screen behind it.
TEST_F(HitFixture, TouchOnTheLowerHalfOfAFixedWindowStaysOnTheWindow) {
    m.options.touchMode = true;
    for (int variant = 0; variant < 2; ++variant) {
        wnd->wndGroup = variant == 0 ? 2 : 0;
        m.options.locked = variant == 1;
        for (QPoint p : {QPoint(450, 350), QPoint(150, 350)}) {
            const WndHitInfo h = at(p.x(), p.y());
            EXPECT_EQ(h.hitType, WndHitType::htCaption) << variant;
            EXPECT_EQ(h.wnd, wnd);
        }
    }
}

TEST_F(HitFixture, ViewModeAnswersNothing) {
    m.options.viewMode = true;
    EXPECT_EQ(at(300, 250).hitType, WndHitType::htNone);
    EXPECT_EQ(gestureHitTest(m, 300, 250).hitType, WndHitType::htNone);
}

// In channel mode (900, 700) lies in the second row and column. The cellMode query then picks out
// cell (0, 0) only, where the cell answers although the window covers the point; (900, 250) is in
// column 1 and stays plain screen.
TEST_F(HitFixture, ChannelCellsAnswerBeforeWindows) {
    m.options.channelMode = true;
    WndHitInfo h = at(900, 700);
    EXPECT_EQ(h.hitType, WndHitType::htCell);
    EXPECT_EQ(h.row, 1);
    EXPECT_EQ(h.col, 1);
    m.options.channelMode = false;
    cellMode = [](int row, int col) { return row == 0 && col == 0; };
    EXPECT_EQ(at(300, 250).hitType, WndHitType::htCell2);
    EXPECT_EQ(at(900, 250).hitType, WndHitType::htScreen);
}

// The column spacing of 20 puts a gap at x 800 to 820, so x 810 is on no screen. With one bottom
// screen, x 400 in the lower row hits it and x 1000 finds nothing.
TEST_F(HitFixture, GapsMissingScreensAndOutsideAreNotOnTheWall) {
    WallSetup s;
    s.combSpcW = 20;
    s.bottomMonitor = true;
    s.bottomMonitorCount = 1;
    setupWall(m, s);
    // The fixture's window is removed so that it cannot answer in place of the wall.
    m.clearWnds();
    const WndHitInfo gap = at(810, 100);
    EXPECT_EQ(gap.hitType, WndHitType::htNone);
    EXPECT_FALSE(gap.inCell);
    EXPECT_EQ(at(1000, 700).hitType, WndHitType::htNone);  // missing bottom screen
    EXPECT_EQ(at(400, 700).hitType, WndHitType::htScreen);
    EXPECT_EQ(at(-5, 100).hitType, WndHitType::htNone);
}

TEST_F(HitFixture, SmallScreensAreHitOutsideTheWall) {
    auto* g = m.getSmallScrGroup(1);
    g->active = true;
    g->rowCount = 1;
    g->colCount = 1;
    auto s = std::make_unique<SmallScr>();
    s->scrGroup = 1;
    // The pointer is taken before the list takes over ownership. Moving the unique_ptr does not
    // move the screen itself, so the pointer stays good for the comparison below.
    SmallScr* raw = s.get();
    SmallScrList list;
    list.push_back(std::move(s));
    m.replaceSmallScrs(1, std::move(list));
    m.smallScrVisible = true;
    // The rectangles are computed only after the group is filled and made visible; the hit test
    // needs them.
    updateSmallScrRects(m);
    const Rect r = raw->scrRect;
    ASSERT_FALSE(r.isEmpty());
    EXPECT_GT(r.left, 1600);
    const WndHitInfo h = at(r.left + 2, r.top + 2);
    EXPECT_EQ(h.hitType, WndHitType::htSmallScr);
    EXPECT_EQ(h.smallScr, raw);
    m.smallScrVisible = false;
    // The rectangles are not computed again after hiding, so the hit test must look at the visible
    // flag itself.
    EXPECT_EQ(at(r.left + 2, r.top + 2).hitType, WndHitType::htNone);
}

// Two screens of 500 x 400 stand side by side, so (700, 100) is on the second one, index 1. In
// design mode a screen answers as a cell, while (700, 600), below both, is still wall.
TEST(HitTestLEDTest, LEDScreensAreWallOrCellsInDesignMode) {
    WallModel m;
    m.view.dispRate = 1.0;
    setupLEDWall(m, 2, 2);
    for (int i = 0; i < 2; ++i) {
        LEDScreen* e = m.addLEDScreen();
        e->number = i + 1;
        e->x = i * 500;
        e->width = 500;
        e->height = 400;
    }
    sortLEDScreens(m);
    HitTestInput in;
    WndHitInfo h = hitTest(m, 700, 100, in);
    EXPECT_EQ(h.hitType, WndHitType::htScreen);
    EXPECT_TRUE(h.inCell);
    EXPECT_EQ(h.col, 1);
    EXPECT_EQ(h.ledScreen, m.getLEDScreen(1));
    m.options.ledDesignMode = true;
    EXPECT_EQ(hitTest(m, 700, 100, in).hitType, WndHitType::htCell);
    EXPECT_EQ(hitTest(m, 700, 600, in).hitType, WndHitType::htScreen);
}

// A gesture has no modifiers and no option to skip locked windows, and it sees no edge zones: the
// corner point (101, 101) counts as client area.
TEST_F(HitFixture, GestureHitTestSeesLockedWindowsAndPanes) {
    wnd->locked = true;
    wnd->mode = WndMode::wmSub4;
    const WndHitInfo h = gestureHitTest(m, 350, 300);
    EXPECT_EQ(h.hitType, WndHitType::htClient);
    EXPECT_EQ(h.subWnd, 4);
    EXPECT_EQ(gestureHitTest(m, 101, 101).hitType, WndHitType::htClient);  // no edge zones
    EXPECT_EQ(gestureHitTest(m, 900, 900).hitType, WndHitType::htScreen);
    EXPECT_EQ(gestureHitTest(m, 1700, 900).hitType, WndHitType::htNone);
}

// Snapping, with guides and window edges at chosen places.
struct SnapFixture : ::testing::Test {
    // The guides stand 10 apart, so that one point can be equally near to both. The two windows
    // start in different groups, because windows of the same group do not snap to each other.
    SnapFixture() {
        m.view.dispRate = 1.0;
        m.gridGuidesX = {100, 110};
        moving = m.addWnd();
        moving->wndGroup = 1;
        other = m.addWnd();
        other->wndRect = Rect(300, 0, 400, 50);
    }
    WallModel m;
    WndObj* moving = nullptr;
    WndObj* other = nullptr;
};

// The snap distance is 5 pixels, inclusive: 105 is 5 from both guides and goes to 100, while 94 is
// 6 away and stays. Both sides of the other window attract: 297 goes to its left side, 404 to its
// right.
TEST_F(SnapFixture, NearestGuideOrEdgeWithinTheSnapDistance) {
    const struct {
        int x, expected;
    } cases[] = {
        {105, 100},                        // two guides equally near: the first wins
        {108, 110}, {96, 100},  {94, 94},  // 6 away: too far
        {297, 300}, {404, 400}, {200, 200},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapX(m, moving, c.x, {}), c.expected) << c.x;
}

// At 97 the window edge at 95 is 2 away and beats the guide at 100, which is 3 away. With the edge
// at 90, x 95 is 5 from both and the guide wins the tie.
TEST_F(SnapFixture, WindowEdgesReplaceGuidesOnlyWhenStrictlyNearer) {
    other->wndRect = Rect(95, 0, 400, 50);
    EXPECT_EQ(snapX(m, moving, 100 - 0, {}), 100);
    EXPECT_EQ(snapX(m, moving, 97, {}), 95);  // 2 vs 3
    other->wndRect = Rect(90, 0, 400, 50);
    EXPECT_EQ(snapX(m, moving, 95, {}), 100);  // 5 vs 5: the guide stays
}

// The steps build on one another. Without any of these conditions 297 would snap to 300, as the
// test of distances shows.
TEST_F(SnapFixture, OwnWindowGroupModifiersAndSwitches) {
    other->wndGroup = 1;
    EXPECT_EQ(snapX(m, moving, 297, {}), 297);
    other->wndGroup = 0;
    EXPECT_EQ(snapX(m, moving, 297, KeyMods{true, false, false}), 297);
    EXPECT_EQ(snapX(m, moving, 297, KeyMods{false, true, false}), 297);
    m.options.autoSnapWnd = false;
    EXPECT_EQ(snapX(m, moving, 297, {}), 297);
    // Switching off snapping to windows leaves the guides at work: 103 still goes to 100 until
    // autoSnapScreen is off too.
    EXPECT_EQ(snapX(m, moving, 103, {}), 100);
    m.options.autoSnapScreen = false;
    EXPECT_EQ(snapX(m, moving, 103, {}), 103);
}

// At zoom 0.5 the reach doubles in wall units: 290 is 10 units or 5 pixels from the edge at 300
// and snaps, 288 is 12 units or 6 pixels away and does not.
TEST_F(SnapFixture, DistanceIsMeasuredInClientPixels) {
    m.view.dispRate = 0.5;
    EXPECT_EQ(snapX(m, moving, 290, {}), 300);  // 10 units = 5 pixels
    EXPECT_EQ(snapX(m, moving, 288, {}), 288);
}

// The arguments are the span and then its two ends after snapping. One offset is returned for both
// ends, so applying it moves the span without changing its width; when both ends snap, the left
// one's offset of 2 wins over -3.
TEST(SnapSpanTest, EdgeThatSnapsDecides) {
    EXPECT_EQ(snapSpanOffset(10, 50, 12, 50), 2);
    EXPECT_EQ(snapSpanOffset(10, 50, 10, 47), -3);
    EXPECT_EQ(snapSpanOffset(10, 50, 12, 47), 2);  // both: the left one
    EXPECT_EQ(snapSpanOffset(10, 50, 10, 50), 0);
}

}  // namespace
}  // namespace vx

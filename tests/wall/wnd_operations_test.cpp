// Rectangle rules of the window operations, and the canvas operations that report them.

#include "wall/wnd_operations.h"
#include "wall/wall_layout.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QScrollBar>

namespace vx {
namespace {

TEST(RatioTest, LargestCentredRectangleOfTheProportions) {
    const struct {
        Rect r;
        int ratio;
        Rect current;
        Rect expected;
    } cases[] = {
        {{0, 0, 1600, 600}, 1, {}, {400, 0, 1200, 600}},
        {{0, 0, 800, 1200}, 1, {}, {0, 300, 800, 900}},
        {{0, 0, 1600, 600}, 2, {}, {267, 0, 1333, 600}},  // 533.33 off each side
        {{0, 0, 1600, 1600}, 3, {}, {0, 300, 1600, 1300}},
        {{0, 0, 800, 600}, 1, {}, {0, 0, 800, 600}},
        {{0, 0, 1000, 1000}, 4, {0, 0, 200, 100}, {0, 250, 1000, 750}},
        {{0, 0, 1000, 1000}, 4, {0, 0, 0, 0}, {0, 0, 1000, 1000}},  // no proportions
        {{0, 0, 1600, 600}, 0, {}, {0, 0, 1600, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ratioCorrected(c.r, c.ratio, c.current), c.expected) << c.ratio;
}

TEST(FitTest, GridCellsOfTheDefaultWall) {
    WallModel m;
    updateLayout(m);
    const struct {
        Rect r;
        bool single;
        Rect expected;
    } cases[] = {
        {{100, 100, 500, 700}, false, {0, 0, 800, 900}},
        {{450, 650, 600, 700}, true, {400, 600, 800, 900}},
        {{0, 0, 1600, 1200}, false, {0, 0, 1600, 1200}},
        {{-50, -50, 10, 10}, false, {0, 0, 400, 300}},
        {{1300, 1000, 1700, 1300}, false, {1200, 900, 1600, 1200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitWndRect(m, c.r, c.single), c.expected);
}

TEST(FitTest, LeftEdgeInAGapMovesToTheNextScreen) {
    WallModel m;
    WallSetup s;
    s.combSpcW = 20;
    setupWall(m, s);
    const Rect r = fitWndRect(m, Rect(810, 100, 1000, 200), false);
    EXPECT_EQ(r.left, 820);
    EXPECT_EQ(r.right, 1220);
}

TEST(FitTest, IrregularLastColumnHasNoCells) {
    WallModel m;
    WallSetup s;
    s.fullWidth = 1590;
    setupWall(m, s);
    EXPECT_EQ(fitWndRect(m, Rect(900, 100, 1300, 200), false), Rect(800, 0, 1590, 300));
}

TEST(FitTest, LEDWallSnapsToSubdivisions) {
    WallModel m;
    setupLEDWall(m, 2, 2);
    for (int i = 0; i < 2; ++i) {
        LEDScreen* e = m.addLEDScreen();
        e->number = i + 1;
        e->x = i * 500;
        e->width = 500;
        e->height = 400;
    }
    sortLEDScreens(m);
    // Cells 250 x 200; left/top snap down, right/bottom up; clipped to the wall first.
    EXPECT_EQ(fitWndRect(m, Rect(100, 50, 600, 300), false), Rect(0, 0, 750, 400));
    EXPECT_EQ(fitWndRect(m, Rect(-40, -40, 1200, 900), false), Rect(0, 0, 1000, 400));
    EXPECT_EQ(fitWndRect(m, Rect(760, 210, 900, 300), true), Rect(750, 200, 1000, 400));
}

TEST(MaximizeTest, ShortBottomRowIsLeftOut) {
    WallModel m;
    updateLayout(m);
    EXPECT_EQ(maximizeRect(m), Rect(0, 0, 1600, 1200));
    WallSetup s;
    s.bottomMonitor = true;
    s.bottomMonitorCount = 1;
    setupWall(m, s);
    EXPECT_EQ(maximizeRect(m), Rect(0, 0, 1600, 600));
}

TEST(PinchTest, GrowsAroundTheCentreAndStopsAtTheLowerBound) {
    EXPECT_EQ(pinchedRect(Rect(0, 0, 100, 100), 10), Rect(-5, -5, 105, 105));
    EXPECT_EQ(pinchedRect(Rect(0, 0, 100, 100), -20), Rect(10, 10, 90, 90));
    const Rect small = pinchedRect(Rect(0, 0, 100, 40), -500);
    EXPECT_EQ(small.height(), kMinPinchSide);
    EXPECT_EQ(small.width(), 100 - (40 - kMinPinchSide));
    // A window already below the bound is not shrunk, but may grow.
    EXPECT_EQ(pinchedRect(Rect(0, 0, 8, 8), -4), Rect(0, 0, 8, 8));
    EXPECT_EQ(pinchedRect(Rect(0, 0, 8, 8), 4).width(), 12);
}

TEST(ResizeStepTest, EdgesStopShortOfTheOppositeEdge) {
    WallModel m;
    m.view.dispRate = 1.0;
    m.options.autoSnapScreen = m.options.autoSnapWnd = false;
    WndObj* w = m.addWnd();
    const Rect saved(100, 100, 500, 400);
    w->wndRect = saved;
    const struct {
        int edge;
        QPoint d;
        Rect expected;
    } cases[] = {
        {0, {1000, 0}, {499, 100, 500, 400}}, {4, {-1000, 0}, {100, 100, 101, 400}},
        {2, {0, 900}, {100, 399, 500, 400}},  {6, {0, -900}, {100, 100, 500, 101}},
        {5, {50, 30}, {100, 100, 550, 430}},  {1, {-20, -10}, {80, 90, 500, 400}},
    };
    for (const auto& c : cases) {
        w->wndRect = saved;
        EXPECT_EQ(resizedWndRect(m, *w, saved, c.edge, c.d, {}), c.expected) << c.edge;
    }
}

TEST(ResizeStepTest, RatioFollowsTheWidth) {
    WallModel m;
    m.options.autoSnapScreen = m.options.autoSnapWnd = false;
    WndObj* w = m.addWnd();
    const Rect saved(0, 0, 400, 300);
    w->wndRect = saved;
    w->ratio = 1;
    EXPECT_EQ(resizedWndRect(m, *w, saved, 4, QPoint(400, 0), {}), Rect(0, 0, 800, 600));
    w->wndRect = saved;
    EXPECT_EQ(resizedWndRect(m, *w, saved, 6, QPoint(0, 300), {}), Rect(0, 0, 800, 600));
    w->wndRect = saved;
    EXPECT_EQ(resizedWndRect(m, *w, saved, 1, QPoint(-400, 0), {}), Rect(-400, -300, 400, 300));
}

using test::CanvasFixture;
using test::SignalLog;

TEST(WndMgrOperationsTest, SetWndRectReportsOnlyChanges) {
    CanvasFixture f;
    SignalLog log(f.canvas);
    WndObj* w = f.addWindow(Rect(100, 100, 500, 400));
    w->restoreRect = Rect(1, 2, 3, 4);
    f.canvas.setWndRect(w, w->wndRect, true);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(w->restoreRect, Rect(1, 2, 3, 4));
    f.canvas.setWndRect(w, Rect(0, 0, 800, 600), true);
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("resize 1 (100,100,500,400)->(0,0,800,600)")});
    EXPECT_EQ(w->restoreRect, Rect(100, 100, 500, 400));
    w->ratio = 1;
    f.canvas.setWndRect(w, Rect(0, 0, 1600, 600), false);
    EXPECT_EQ(w->wndRect, Rect(400, 0, 1200, 600));
    EXPECT_EQ(w->restoreRect, Rect());
}

TEST(WndMgrOperationsTest, RectanglesWithoutAreaNeverReachTheOwner) {
    CanvasFixture f;
    SignalLog log(f.canvas);
    WndObj* w = f.addWindow(Rect(100, 100, 500, 400));
    f.canvas.setWndRect(w, Rect(300, 300, 300, 500), true);
    f.canvas.setWndRect(w, Rect(300, 300, 200, 300), true);
    EXPECT_TRUE(log.lines.isEmpty());
    f.canvas.setWndRect(w, Rect(600, 500, 200, 300), true);  // reversed: put in order
    EXPECT_EQ(w->wndRect, Rect(200, 300, 600, 500));
}

TEST(WndMgrOperationsTest, FitMaximizeRestoreAndClose) {
    CanvasFixture f;
    SignalLog log(f.canvas);
    WndObj* w = f.addWindow(Rect(100, 100, 500, 700));
    f.canvas.doWndButton(w, kButtonRestore);  // nothing to restore
    EXPECT_TRUE(log.lines.isEmpty());
    f.canvas.doWndButton(w, kButtonFitCells);
    EXPECT_EQ(w->wndRect, Rect(0, 0, 800, 900));
    f.canvas.doWndButton(w, kButtonMaximize);
    EXPECT_EQ(w->wndRect, Rect(0, 0, 1600, 1200));
    EXPECT_EQ(w->restoreRect, Rect(0, 0, 800, 900));
    f.canvas.doWndButton(w, kButtonRestore);
    EXPECT_EQ(w->wndRect, Rect(0, 0, 800, 900));
    EXPECT_EQ(w->restoreRect, Rect());
    f.canvas.fitWndToCell(w);
    EXPECT_EQ(w->wndRect, Rect(0, 0, 400, 300));
    f.owner.allowDelete = false;
    f.canvas.doWndButton(w, kButtonClose);
    EXPECT_EQ(f.canvas.getWndCount(), 1);
    f.owner.allowDelete = true;
    f.canvas.doWndButton(w, kButtonClose);
    EXPECT_EQ(f.canvas.getWndCount(), 0);
    EXPECT_EQ(f.owner.calls, (QStringList{"delete 1", "delete 1"}));
}

TEST(WndMgrOperationsTest, DeletingTheSelectedWindowSelectsTheTopmost) {
    CanvasFixture f;
    WndObj* a = f.addWindow(Rect(0, 0, 100, 100));
    f.addWindow(Rect(0, 0, 100, 100));
    WndObj* c = f.addWindow(Rect(0, 0, 100, 100));
    f.canvas.setSelected(a);
    f.canvas.deleteWnd(0, false);
    EXPECT_EQ(f.canvas.selected(), c);
    EXPECT_TRUE(f.owner.calls.isEmpty());  // no question without fireEvent
    f.canvas.deleteWnd(1, true);
    f.canvas.deleteWnd(0, true);
    EXPECT_EQ(f.canvas.selected(), nullptr);
}

TEST(WndMgrOperationsTest, ZOrderIsClampedAndAlwaysReported) {
    CanvasFixture f;
    SignalLog log(f.canvas);
    WndObj* a = f.addWindow(Rect(0, 0, 100, 100));
    f.addWindow(Rect(0, 0, 100, 100));
    f.addWindow(Rect(0, 0, 100, 100));
    f.canvas.setWndZOrder(a, 99);
    EXPECT_EQ(a->getLayer(), 3);
    f.canvas.setWndZOrder(a, 0);
    EXPECT_EQ(a->getLayer(), 1);
    f.canvas.setWndZOrder(a, 1);
    f.canvas.setWndZOrder(nullptr, 1);
    EXPECT_EQ(log.lines, (QStringList{"zorder 1 3", "zorder 1 1", "zorder 1 1"}));
}

TEST(WndMgrOperationsTest, ZoomSignalsAndFit) {
    CanvasFixture f;
    SignalLog log(f.canvas);
    f.canvas.setDispRate(0.5);
    EXPECT_TRUE(log.lines.isEmpty());
    f.canvas.fitAll();
    EXPECT_DOUBLE_EQ(f.canvas.dispRate(), std::min(790.0 / 1200, 990.0 / 1600));
    EXPECT_EQ(log.count("disprate"), 1);
    // Centred: the wall's middle is at the control's middle.
    const QPoint mid = f.at(800, 600);
    EXPECT_NEAR(mid.x(), 500, 2);
    EXPECT_NEAR(mid.y(), 400, 2);
}

TEST(WndMgrOperationsTest, ScrollBarsAppearWhenZoomedInAndScrollTheView) {
    CanvasFixture f;
    QScrollBar* h = nullptr;
    for (QScrollBar* bar : f.canvas.findChildren<QScrollBar*>()) {
        if (bar->orientation() == Qt::Horizontal)
            h = bar;
    }
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(f.canvas.model().view.hBarVisible);
    f.canvas.setDispRate(1.0);  // 1600 x 1200 pixels in a 1000 x 800 control
    const Viewport& v = f.canvas.model().view;
    ASSERT_TRUE(v.hBarVisible && v.vBarVisible);
    EXPECT_EQ(h->minimum(), -20);
    EXPECT_EQ(h->maximum(), 1600 + 20 - (1000 - v.vBarWidth));
    EXPECT_EQ(f.canvas.renderToImage().size(),
              QSize(1000 - v.vBarWidth - 1, 800 - v.hBarHeight - 1));
    h->setValue(150);
    EXPECT_EQ(f.canvas.logicLeft(), 150);
    EXPECT_EQ(f.at(0, 0).x(), -150);
}

TEST(WndMgrOperationsTest, HidingTheWallClearsASelectedWindow) {
    CanvasFixture f;
    WndObj* w = f.addWindow(Rect(0, 0, 100, 100));
    f.canvas.setSelected(w);
    f.canvas.setMainScrVisible(false);
    EXPECT_EQ(f.canvas.selected(), nullptr);
    EXPECT_EQ(f.canvas.getWallExtent(), QSize(0, 2048));
}

}  // namespace
}  // namespace vx

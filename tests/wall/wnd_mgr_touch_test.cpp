// Touch input: one finger acts as the mouse, two fingers pinch a window or zoom the canvas.

#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>

namespace vx {
namespace {

// The device is made at the first call, when the application already exists; a global variable
// would be set up too early. All cases share this one device.
QPointingDevice* touchScreen() {
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// Touches are delivered through the canvas's window, so it is shown and exposed before any case
// starts. The constructor uses EXPECT because the ASSERT macros return from their function and do
// not work in a constructor.
struct TouchFixture : test::CanvasFixture, ::testing::Test {
    TouchFixture() : log(canvas) {
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    // Each touch sequence is sent when its temporary object dies at the end of the statement. Two
    // statements are therefore two events; chained into one, the press and release would not
    // arrive separately.
    void tap(QPoint p) {
        QTest::touchEvent(&canvas, touchScreen()).press(0, p);
        QTest::touchEvent(&canvas, touchScreen()).release(0, p);
    }
    // Two fingers placed `from` apart around p, then moved to `to` apart, then lifted.
    void pinch(QPoint p, int from, int to) {
        // The first finger lands alone and so begins as the mouse; the second turns the gesture
        // into a pinch. Each event also names the finger that is still down. Taking half on one
        // side and the remainder on the other keeps odd distances exact: 45 becomes 22 and 23.
        QTest::touchEvent(&canvas, touchScreen()).press(0, p - QPoint(from / 2, 0));
        QTest::touchEvent(&canvas, touchScreen())
            .move(0, p - QPoint(from / 2, 0))
            .press(1, p + QPoint(from - from / 2, 0));
        QTest::touchEvent(&canvas, touchScreen())
            .move(0, p - QPoint(to / 2, 0))
            .move(1, p + QPoint(to - to / 2, 0));
        QTest::touchEvent(&canvas, touchScreen())
            .release(0, p - QPoint(to / 2, 0))
            .move(1, p + QPoint(to - to / 2, 0));
        QTest::touchEvent(&canvas, touchScreen()).release(1, p + QPoint(to - to / 2, 0));
    }
    // Holds the gesture's step (200 ms) for as long as a case looks at what happens within
    // one step: a busy machine may take longer than that between two touches.
    static void holdStep(WndMgr& c) { c.setGestureStepInterval(3'600'000); }
    static void releaseStep(WndMgr& c) { c.setGestureStepInterval(kStepMs); }
    static constexpr int kStepMs = 200;
    test::SignalLog log;
};

TEST_F(TouchFixture, LowerHalfOfAGroupedWindowPicksTheWindowNotTheWall) {
    canvas.setTouchMode(true);
    WndObj* a = addWindow(Rect(100, 100, 900, 700), 1);
    WndObj* b = addWindow(Rect(1000, 100, 1500, 700), 1);
    // This point is inside the first window but far below its caption. In touch mode one finger
    // can move a window from here.
    const QPoint lower = at(700, 600);
    QTest::touchEvent(&canvas, touchScreen()).press(0, lower);
    EXPECT_EQ(canvas.selected(), a);
    EXPECT_EQ(canvas.interactionState(), InteractionState::isMoving);
    EXPECT_TRUE(owner.calls.isEmpty());  // no new window was offered
    QTest::touchEvent(&canvas, touchScreen()).move(0, lower + QPoint(50, 0));
    QTest::touchEvent(&canvas, touchScreen()).release(0, lower + QPoint(50, 0));
    // 50 pixels are 100 units, and the other window of the group goes along, so two moves are
    // logged.
    EXPECT_EQ(a->wndRect, Rect(200, 100, 1000, 700));
    EXPECT_EQ(b->wndRect, Rect(1100, 100, 1600, 700));
    EXPECT_EQ(log.count("move"), 2);
}

// The lock stops the move that the same touch would otherwise begin, but not the selection, and
// the canvas is idle again once the finger is up.
TEST_F(TouchFixture, LockedCanvasTouchSelectsOnly) {
    canvas.setTouchMode(true);
    canvas.setLocked(true);
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    tap(at(700, 600));
    EXPECT_EQ(canvas.selected(), w);
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(canvas.interactionState(), InteractionState::isIdle);
}

TEST_F(TouchFixture, DoubleTapIsADoubleClick) {
    // Taps carry real event times: a loaded machine must not split a double tap in two.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(5000);
    // The interval belongs to the whole application. The guard puts it back however the case ends,
    // so that later cases are not affected.
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    const Rect c = canvas.geometry().getCaptionRect(*w);
    const QPoint p(c.left + 10, c.top + 6);
    tap(p);
    // Fingers do not land twice on the same pixel, so a small offset must still count as the same
    // place.
    tap(p + QPoint(2, 1));
    EXPECT_EQ(w->wndRect, Rect(0, 0, 1600, 1200));  // maximized
    EXPECT_EQ(canvas.interactionState(), InteractionState::isIdle);
    // A third tap starts afresh; two taps far apart are two single clicks.
    tap(p);
    // If the third tap were paired with the second, the window would be restored here.
    EXPECT_EQ(w->wndRect, Rect(0, 0, 1600, 1200));
    WndObj* v = addWindow(Rect(900, 700, 1300, 1000));
    tap(at(1000, 900));
    // The taps are 100 by 50 pixels apart, both inside the new window. Even with the long interval
    // the distance alone keeps them from being a double tap, so the one resize in the log is the
    // maximize.
    tap(at(1200, 800));
    EXPECT_EQ(v->wndRect, Rect(900, 700, 1300, 1000));
    EXPECT_EQ(log.count("resize"), 1);
}

// The same path as drawing with the mouse: the owner hears "creating" and then "create", and 50 by
// 40 pixels become 100 by 80 units.
TEST_F(TouchFixture, OneFingerDrawsAWindowOnTheWall) {
    QTest::touchEvent(&canvas, touchScreen()).press(0, at(100, 100));
    QTest::touchEvent(&canvas, touchScreen()).move(0, at(100, 100) + QPoint(50, 40));
    QTest::touchEvent(&canvas, touchScreen()).release(0, at(100, 100) + QPoint(50, 40));
    EXPECT_EQ(owner.calls, (QStringList{"creating", "create"}));
    EXPECT_EQ(owner.createdRect, Rect(100, 100, 200, 180));
}

TEST_F(TouchFixture, PinchResizesAWindowAroundItsCentre) {
    WndObj* w = addWindow(Rect(0, 0, 100, 100));
    w->wndRect = Rect(600, 400, 700, 500);
    QStringList zooms;
    QObject::connect(&canvas, &WndMgr::wndZoom,
                     [&](WndObj* z) { zooms << QString::number(z->wndId); });
    holdStep(canvas);
    pinch(at(650, 450), 40, 50);
    // The fingers end 10 pixels further apart and the window grows by 10 units, 5 on each side, so
    // its centre stays at (650,450).
    EXPECT_EQ(w->wndRect, Rect(595, 395, 705, 505));
    EXPECT_EQ(log.lines.filter("resize"),
              QStringList{"resize 1 (600,400,700,500)->(595,395,705,505)"});
    EXPECT_EQ(owner.calls, QStringList{"beforeZoom"});
    EXPECT_TRUE(zooms.isEmpty());  // told at the step's end
    // The resize itself was reported at once; only the zoom signal waits for the step to end. With
    // the short interval back, it must arrive once.
    releaseStep(canvas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zooms.isEmpty(); }, 30000));
    EXPECT_EQ(zooms, QStringList{"1"});
}

TEST_F(TouchFixture, WindowPinchStepsOncePerTickAndKeepsItsDistance) {
    WndObj* w = addWindow(Rect(600, 400, 700, 500));
    QStringList zooms;
    QObject::connect(&canvas, &WndMgr::wndZoom,
                     [&](WndObj* z) { zooms << QString::number(z->wndId); });
    const QPoint p = at(650, 450);
    auto fingers = [&](int apart) {
        QTest::touchEvent(&canvas, touchScreen())
            .move(0, p - QPoint(apart / 2, 0))
            .move(1, p + QPoint(apart - apart / 2, 0));
    };
    // The long step keeps the two moves below inside one step, however slowly the machine runs.
    holdStep(canvas);
    QTest::touchEvent(&canvas, touchScreen()).press(0, p - QPoint(20, 0));
    QTest::touchEvent(&canvas, touchScreen())
        .move(0, p - QPoint(20, 0))
        .press(1, p + QPoint(20, 0));
    fingers(50);  // +10
    fingers(70);  // within the same tick: waits
    EXPECT_EQ(w->wndRect, Rect(595, 395, 705, 505));
    releaseStep(canvas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zooms.isEmpty(); }, 30000));
    // The step is held again before the next touch, so that this move is the only one taken in the
    // new step.
    holdStep(canvas);
    fingers(80);  // measured from the last step taken (50), not from the skipped one
    // From 50 to 80 is 30, on top of the width of 110. Measured from the skipped 70 it would be
    // only 10. Two resizes in all show that the end of the step did not apply the skipped move by
    // itself.
    EXPECT_EQ(w->wndRect.width(), 110 + 30);
    EXPECT_EQ(log.count("resize"), 2);
    QTest::touchEvent(&canvas, touchScreen()).release(0, p).release(1, p + QPoint(40, 0));
}

// The step is shared between canvases, not kept by each one. The first canvas takes a step and is
// held there, so a pinch from 40 to 60 on the second finds the step still running and changes
// nothing.
TEST_F(TouchFixture, WindowPinchOnOneCanvasHoldsBackTheOthers) {
    WndObj* w = addWindow(Rect(600, 400, 700, 500));
    test::CanvasFixture second;
    second.canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second.canvas));
    WndObj* other = second.addWindow(Rect(600, 400, 700, 500));
    holdStep(canvas);
    const QPoint p = at(650, 450);
    QTest::touchEvent(&canvas, touchScreen()).press(0, p - QPoint(20, 0));
    QTest::touchEvent(&canvas, touchScreen())
        .move(0, p - QPoint(20, 0))
        .press(1, p + QPoint(20, 0));
    QTest::touchEvent(&canvas, touchScreen()).move(0, p - QPoint(25, 0)).move(1, p + QPoint(25, 0));
    QTest::touchEvent(&canvas, touchScreen())
        .release(0, p - QPoint(25, 0))
        .release(1, p + QPoint(25, 0));
    // This must hold before going on: without a step taken here, the second canvas would have
    // nothing to wait for.
    ASSERT_EQ(w->wndRect.width(), 110);
    // Until this canvas's next tick, a pinch on another canvas leaves its window alone.
    const QPoint q = second.at(650, 450);
    QTest::touchEvent(&second.canvas, touchScreen()).press(0, q - QPoint(20, 0));
    QTest::touchEvent(&second.canvas, touchScreen())
        .move(0, q - QPoint(20, 0))
        .press(1, q + QPoint(20, 0));
    QTest::touchEvent(&second.canvas, touchScreen())
        .move(0, q - QPoint(30, 0))
        .move(1, q + QPoint(30, 0));
    EXPECT_EQ(other->wndRect, Rect(600, 400, 700, 500));
    QTest::touchEvent(&second.canvas, touchScreen()).release(0, q).release(1, q);
}

// The owner is asked before a window is zoomed. On refusal, a pinch that would have added 20 units
// leaves the rectangle alone and logs no resize.
TEST_F(TouchFixture, RefusedWindowZoomChangesNothing) {
    WndObj* w = addWindow(Rect(600, 400, 700, 500));
    owner.allowZoom = false;
    pinch(at(650, 450), 40, 60);
    EXPECT_EQ(w->wndRect, Rect(600, 400, 700, 500));
    EXPECT_EQ(log.count("resize"), 0);
}

TEST_F(TouchFixture, PinchOnTheWallZoomsOneStepPerTick) {
    const double before = canvas.dispRate();
    holdStep(canvas);
    pinch(at(1200, 900), 100, 160);
    // The fingers are already lifted here, yet the zoom is still to come: on the wall the change
    // is applied when the step ends, not during the gesture.
    EXPECT_DOUBLE_EQ(canvas.dispRate(), before);  // pending until the tick
    releaseStep(canvas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.dispRate() != before; }, 30000));
    // One step is a factor of 1.1, no matter that the fingers spread by 60 pixels.
    EXPECT_DOUBLE_EQ(canvas.dispRate(), before * 1.1);
    pinch(at(1200, 900), 160, 100);
    // The bound of 1.05 lies between the enlarged rate and the first one, so the wait ends only
    // after the step back has been taken.
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.dispRate() < before * 1.05; }, 30000));
    EXPECT_NEAR(canvas.dispRate(), before, 1e-12);
}

TEST_F(TouchFixture, SecondFingerCancelsAOneFingerMove) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    const QPoint p = canvas.geometry().getCaptionRect(*w).toQRect().center();
    QTest::touchEvent(&canvas, touchScreen()).press(0, p);
    QTest::touchEvent(&canvas, touchScreen()).move(0, p + QPoint(60, 0));
    // The window follows the finger: 60 pixels are 120 units, from 100 to 220.
    EXPECT_EQ(w->wndRect.left, 220);
    QTest::touchEvent(&canvas, touchScreen())
        .move(0, p + QPoint(60, 0))
        .press(1, p + QPoint(0, 80));
    // The second finger means a pinch, so the move begun by the first is undone at once. Lifting
    // both fingers afterwards must not report a move.
    EXPECT_EQ(w->wndRect, Rect(100, 100, 900, 700));
    QTest::touchEvent(&canvas, touchScreen())
        .release(0, p + QPoint(60, 0))
        .release(1, p + QPoint(0, 80));
    EXPECT_EQ(log.count("move"), 0);
}

}  // namespace
}  // namespace vx

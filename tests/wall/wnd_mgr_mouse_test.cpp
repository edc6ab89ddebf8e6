// Mouse, keyboard and wheel sequences on a canvas, through QTest, with an owner that records
// what it is asked and a log of the canvas's signals.

#include "foundation/ini/ini_file.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHelpEvent>
#include <QPointingDevice>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

namespace vx {
namespace {

using test::SignalLog;

struct MouseFixture : test::CanvasFixture, ::testing::Test {
    MouseFixture() : log(canvas) {}
    // A move without buttons goes first, as with a real pointer, so the hover state belongs to the
    // point about to be pressed and not to wherever the last step left it.
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton,
               Qt::KeyboardModifiers m = Qt::NoModifier) {
        test::sendMove(canvas, p, Qt::NoButton, m);
        QTest::mousePress(&canvas, b, m, p);
    }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        QTest::mouseRelease(&canvas, b, Qt::NoModifier, p);
    }
    // Two moves are sent, one halfway and one at the end, so the canvas sees a gesture in progress
    // before the release. Both points are widget pixels.
    void drag(QPoint from, QPoint to) {
        press(from);
        QTest::mouseMove(&canvas, from + (to - from) / 2);
        QTest::mouseMove(&canvas, to);
        release(to);
    }
    // For a widget, QTest's double click sends the double-click event without a release of its
    // own, so the release is added here. Without it the button would still count as down in the
    // next step.
    void doubleClick(QPoint p) {
        QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, p);
        release(p);
    }
    // A point inside a window's caption bar, clear of its buttons.
    QPoint caption(const WndObj* w) const {
        // The geometry is asked on each call because the caption moves with its window. A point
        // taken before a move or a maximize may no longer lie on the caption.
        const Rect c = canvas.geometry().getCaptionRect(*w);
        return {c.left + 10, c.top + 6};
    }
    QPoint center(const Rect& r) const { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    SignalLog log;
};

// The owner is asked "creating" at the press already, with the position in wall units. The pointer
// then travels only two pixels, which is not enough to start a window, so "create" is never asked
// and the earlier selection stays.
TEST_F(MouseFixture, ClickOnTheWallCreatesNothing) {
    WndObj* w = addWindow(Rect(1000, 700, 1500, 1100));
    canvas.setSelected(w);
    const QPoint p = at(100, 100);
    press(p);
    QTest::mouseMove(&canvas, p + QPoint(2, 2));
    release(p + QPoint(2, 2));
    EXPECT_EQ(owner.calls, QStringList{"creating"});
    EXPECT_EQ(owner.creatingAt, QPoint(100, 100));
    EXPECT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.selected(), w);
    EXPECT_EQ(canvas.interactionState(), InteractionState::isIdle);
}

// The owner's answer to "creating" supplies the caption and signal type, and "create" follows at
// the release with the final rectangle. The drag of 50 by 40 pixels is 100 by 80 units, giving
// (100,100,200,180).
TEST_F(MouseFixture, DrawingAWindow) {
    owner.creatingCaption = QStringLiteral("HDMI-3");
    owner.creatingType = SignalType::HDMI;
    drag(at(100, 100), at(100, 100) + QPoint(50, 40));
    EXPECT_EQ(owner.calls, (QStringList{"creating", "create"}));
    ASSERT_EQ(canvas.getWndCount(), 1);
    WndObj* w = canvas.getWnd(0);
    EXPECT_EQ(owner.created, w);
    EXPECT_EQ(owner.createdRect, Rect(100, 100, 200, 180));
    EXPECT_EQ(w->caption, QStringLiteral("HDMI-3"));
    EXPECT_EQ(w->wndType, SignalType::HDMI);
    EXPECT_EQ(canvas.selected(), w);
    EXPECT_EQ(w->wndId, 1);
}

// The pointer ends 200 units left of and 100 above its start at (600,500). The corners must be
// swapped so that left stays below right and top below bottom.
TEST_F(MouseFixture, DrawingUpAndLeftGivesAnOrderedRectangle) {
    drag(at(600, 500), at(600, 500) - QPoint(100, 50));
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(owner.createdRect, Rect(400, 400, 600, 500));  // 400 snapped to the cell line
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(400, 400, 600, 500));
}

TEST_F(MouseFixture, DrawingWithoutAreaOffersNoWindow) {
    WndObj* w = addWindow(Rect(1000, 700, 1500, 1100));
    // Ten pixels across and none down give a width of 20 units and a height of 0, so the owner is
    // never asked to accept the window.
    drag(at(100, 100), at(100, 100) + QPoint(10, 0));
    EXPECT_EQ(owner.calls, QStringList{"creating"});
    EXPECT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.selected(), w);  // the topmost remaining window
}

// The owner can refuse at two points. Refusing "create" at the release takes back the window
// already drawn and selects the remaining one; refusing "creating" at the press ends the matter
// before there is a window, so "create" is not asked.
TEST_F(MouseFixture, OwnerRefusals) {
    WndObj* w = addWindow(Rect(1000, 700, 1500, 1100));
    owner.allowCreate = false;
    drag(at(100, 100), at(300, 300));
    EXPECT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.selected(), w);
    owner.allowCreating = false;
    owner.calls.clear();
    drag(at(100, 100), at(300, 300));
    EXPECT_EQ(owner.calls, QStringList{"creating"});
    EXPECT_EQ(canvas.getWndCount(), 1);
}

TEST_F(MouseFixture, EscapeWhileDrawingRemovesTheNewWindow) {
    press(at(100, 100));
    QTest::mouseMove(&canvas, at(400, 400));
    // The window joins the canvas's list while it is still being drawn, before the owner has
    // accepted it. Escape therefore has to take it out again, and the release that follows must
    // not offer it.
    ASSERT_EQ(canvas.getWndCount(), 1);
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(canvas.getWndCount(), 0);
    EXPECT_EQ(canvas.selected(), nullptr);
    release(at(400, 400));
    EXPECT_FALSE(owner.calls.contains("create"));
}

TEST_F(MouseFixture, MovingReportsOnceAtTheEnd) {
    WndObj* w = addWindow(Rect(1000, 700, 1500, 1100));
    const QPoint p = caption(w);
    press(p);
    QTest::mouseMove(&canvas, p + QPoint(40, 20));
    QTest::mouseMove(&canvas, p + QPoint(100, 50));
    // The window follows the pointer during the drag, but listeners hear of the move only at the
    // release, as a single change from the first rectangle to the last.
    EXPECT_TRUE(log.count("move") == 0);
    release(p + QPoint(100, 50));
    // 100 by 50 pixels are 200 by 100 units, so left goes from 1000 to 1200 and top from 700 to
    // 800. The right edge may pass the wall's width of 1600.
    EXPECT_EQ(log.lines.filter("move"),
              QStringList{"move 1 (1000,700,1500,1100)->(1200,800,1700,1200)"});
    // The rectangle from before the move is kept for restoring.
    EXPECT_EQ(w->restoreRect, Rect(1000, 700, 1500, 1100));
    EXPECT_EQ(canvas.selected(), w);

    log.lines.clear();
    // The caption is looked up again because the window has moved. A press and release without
    // travel must not be reported as a move.
    const QPoint q = caption(w);
    press(q);
    release(q);
    EXPECT_EQ(log.count("move"), 0);
}

TEST_F(MouseFixture, MovingSnapsToScreenLines) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    const QPoint p = caption(w);
    drag(p, p + QPoint(148, 0));  // 296 units: left 396 snaps to 400
    EXPECT_EQ(w->wndRect, Rect(400, 100, 800, 400));
}

// Windows with the same group number move by the same offset, here 50 by 60 units, while a window
// of another group stays. Escape must restore each member, not just the one under the pointer.
TEST_F(MouseFixture, WindowGroupMovesTogetherAndEscapePutsItBack) {
    WndObj* a = addWindow(Rect(100, 100, 500, 400), 1);
    WndObj* b = addWindow(Rect(600, 100, 1000, 400), 1);
    WndObj* other = addWindow(Rect(100, 800, 500, 1100), 2);
    const QPoint p = caption(a);
    press(p);
    QTest::mouseMove(&canvas, p + QPoint(25, 30));
    EXPECT_EQ(a->wndRect, Rect(150, 160, 550, 460));
    EXPECT_EQ(b->wndRect, Rect(650, 160, 1050, 460));
    EXPECT_EQ(other->wndRect, Rect(100, 800, 500, 1100));
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_EQ(a->wndRect, Rect(100, 100, 500, 400));
    EXPECT_EQ(b->wndRect, Rect(600, 100, 1000, 400));
    // The button is still down after Escape. Its release must not finish the cancelled move or
    // report it.
    release(p + QPoint(25, 30));
    EXPECT_EQ(log.count("move"), 0);

    // The point p is still valid because Escape put the window back where p was measured. Each
    // member now reports its own move and keeps its own restore rectangle.
    drag(p, p + QPoint(25, 30));
    EXPECT_EQ(log.lines.filter("move"),
              (QStringList{"move 1 (100,100,500,400)->(150,160,550,460)",
                           "move 2 (600,100,1000,400)->(650,160,1050,460)"}));
    EXPECT_EQ(b->restoreRect, Rect(600, 100, 1000, 400));
}

TEST_F(MouseFixture, ResizingByTheRightEdge) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    const Rect r = canvas.geometry().getWndClientRect(*w);
    // The client rectangle is in widget pixels. Two pixels inside its right side, at half height,
    // hits the edge and stays clear of the corners.
    const QPoint edge(r.right - 2, (r.top + r.bottom) / 2);
    test::sendMove(canvas, edge);
    ASSERT_EQ(canvas.hoverInfo().hitType, WndHitType::htResize);
    EXPECT_EQ(canvas.hoverInfo().edge, 4);
    EXPECT_EQ(canvas.cursor().shape(), Qt::SizeHorCursor);
    // 100 pixels to the right are 200 units, so the right side goes from 500 to 700 and the other
    // three stay.
    drag(edge, edge + QPoint(100, 0));
    EXPECT_EQ(log.lines.filter("resize"),
              QStringList{"resize 1 (100,100,500,400)->(100,100,700,400)"});
    // Dragged past the opposite edge, the window keeps a width.
    const Rect r2 = canvas.geometry().getWndClientRect(*w);
    const QPoint edge2(r2.right - 2, (r2.top + r2.bottom) / 2);
    drag(edge2, edge2 - QPoint(400, 0));
    // 400 pixels to the left are 800 units, which would put the right side at -100, beyond the
    // left side at 100. It stops at 101, so the window keeps a width of one unit.
    EXPECT_EQ(w->wndRect, Rect(100, 100, 101, 400));
    EXPECT_GT(w->wndRect.width(), 0);
}

// The button acts at the release, and only if the pointer is still on it. Sliding 40 pixels away
// before letting go is how a user backs out, so neither the owner nor the window may notice.
TEST_F(MouseFixture, CaptionButtonActsOnlyWhenReleasedOnIt) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    const QPoint close = center(canvas.geometry().getCaptionButtonRect(*w, kButtonClose));
    test::sendMove(canvas, close);
    EXPECT_EQ(canvas.hoverInfo().hitType, WndHitType::htButton);
    press(close);
    EXPECT_EQ(canvas.interactionState(), InteractionState::isButtonDown);
    QTest::mouseMove(&canvas, close + QPoint(0, 40));
    release(close + QPoint(0, 40));
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_EQ(canvas.getWndCount(), 1);
    press(close);
    release(close);
    EXPECT_EQ(owner.calls, QStringList{"delete 1"});
    EXPECT_EQ(canvas.getWndCount(), 0);
}

// A canvas whose user may not close windows does not offer the close button: it is neither
// drawn nor hit there, and the other buttons keep their places.
TEST_F(MouseFixture, ACloseButtonNotOfferedIsNeitherDrawnNorHit) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    // The point is taken while the button still has a rectangle. Once the button is hidden the
    // geometry returns an empty one, and its centre would say nothing about the old place.
    const QPoint close = center(canvas.geometry().getCaptionButtonRect(*w, kButtonClose));
    const Rect fit = canvas.geometry().getCaptionButtonRect(*w, kButtonFitCells);
    canvas.setCloseButtonShown(false);
    EXPECT_TRUE(canvas.geometry().getCaptionButtonRect(*w, kButtonClose).isEmpty());
    EXPECT_EQ(canvas.geometry().getCaptionButtonRect(*w, kButtonFitCells), fit);
    test::sendMove(canvas, close);
    EXPECT_NE(canvas.hoverInfo().hitType, WndHitType::htButton);
    press(close);
    release(close);
    EXPECT_FALSE(owner.calls.contains(QStringLiteral("delete 1")));
    EXPECT_EQ(canvas.getWndCount(), 1);
    // Offering the button again must bring it back at the same point, so hiding it leaves no
    // lasting change in the layout.
    canvas.setCloseButtonShown(true);
    test::sendMove(canvas, close);
    EXPECT_EQ(canvas.hoverInfo().hitType, WndHitType::htButton);
}

TEST_F(MouseFixture, CaptionButtonsSayWhatTheyDo) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    // QToolTip::text() returns text only while a tip is visible, so the canvas has to be on
    // screen.
    canvas.show();
    for (const int button : {int(kButtonFitCells), int(kButtonMaximize), int(kButtonClose)}) {
        const QPoint at = center(canvas.geometry().getCaptionButtonRect(*w, button));
        // The help event is sent directly instead of waiting for the pointer to rest. Inside this
        // loop the local name at hides the fixture's conversion method.
        QHelpEvent help(QEvent::ToolTip, at, canvas.mapToGlobal(at));
        QApplication::sendEvent(&canvas, &help);
        EXPECT_EQ(QToolTip::text(), wndButtonToolTip(button)) << button;
        EXPECT_FALSE(QToolTip::text().isEmpty());
    }
}

// The first double click fills the wall, 1600 by 1200, and saves the old rectangle; the second
// goes back to it. Each is one resize in the log. The caption is looked up anew each time because
// it moves with the window.
TEST_F(MouseFixture, DoubleClickOnCaptionMaximizesAndRestores) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    doubleClick(caption(w));
    EXPECT_EQ(w->wndRect, Rect(0, 0, 1600, 1200));
    EXPECT_EQ(w->restoreRect, Rect(100, 100, 500, 400));
    doubleClick(caption(w));
    EXPECT_EQ(w->wndRect, Rect(100, 100, 500, 400));
    EXPECT_EQ(log.count("resize"), 2);
    // Grouped or locked windows are left alone.
    w->wndGroup = 1;
    doubleClick(caption(w));
    EXPECT_EQ(w->wndRect, Rect(100, 100, 500, 400));
}

TEST_F(MouseFixture, DoubleClickOnClientFitsToCellsUnlessTheOwnerListens) {
    WndObj* w = addWindow(Rect(100, 100, 500, 700));
    const QPoint inside = at(300, 500);
    doubleClick(inside);
    // Each side goes outward to a guide line: left and top from 100 to 0, right from 500 to 800,
    // bottom from 700 to 900. The clicked point lies inside both rectangles, so the same point
    // serves for the way back.
    EXPECT_EQ(w->wndRect, Rect(0, 0, 800, 900));
    doubleClick(inside);  // on the guides now: restore
    EXPECT_EQ(w->wndRect, Rect(100, 100, 500, 700));

    QStringList heard;
    // A connected listener replaces the built-in fitting. The signal carries the window and the
    // kind of place hit, and the rectangle stays as it is.
    QObject::connect(&canvas, &WndMgr::wndDblClick, [&](WndObj* x, WndHitType t) {
        heard << QStringLiteral("%1 %2").arg(x->wndId).arg(int(t));
    });
    doubleClick(inside);
    EXPECT_EQ(heard, QStringList{"1 7"});
    EXPECT_EQ(w->wndRect, Rect(100, 100, 500, 700));
}

// A real double click brings a second press just before the double-click event. If that press
// began a move, the maximize would land in the middle of a drag, so the canvas must stay idle.
TEST_F(MouseFixture, SecondPressOfARealDoubleClickStartsNothing) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    const QPoint p = caption(w);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, ulong time) {
        QMouseEvent e(type, QPointF(p), canvas.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        // The times are set by hand because QTest spaces its own clicks so that they do not count
        // as double. Here the second press comes 100 ms after the first, well within the usual
        // double-click interval.
        e.setTimestamp(time);
        QCoreApplication::sendEvent(&canvas, &e);
    };
    test::sendMove(canvas, p);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 100000);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 100050);
    send(QEvent::MouseButtonPress, Qt::LeftButton, 100100);
    EXPECT_EQ(canvas.interactionState(), InteractionState::isIdle);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, 100100);
    send(QEvent::MouseButtonRelease, Qt::NoButton, 100150);
    EXPECT_EQ(w->wndRect, Rect(0, 0, 1600, 1200));
}

// A press inside a divided window chooses the pane as well as the window. Pressing the active pane
// again must not signal another selection change, as listeners would repeat their work for
// nothing.
TEST_F(MouseFixture, PressOnAPaneMakesItActive) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    w->mode = WndMode::wmSub4;
    Rect pane;
    ASSERT_TRUE(canvas.geometry().getSubWndRect(*w, 3, pane));
    const QPoint p = center(pane);
    press(p);
    release(p);
    EXPECT_EQ(w->activeSub, 3);
    EXPECT_EQ(canvas.selected(), w);
    const int changes = log.count("selection");
    EXPECT_GE(changes, 1);
    press(p);  // the same pane again: nothing changes
    release(p);
    EXPECT_EQ(log.count("selection"), changes);
    EXPECT_EQ(log.count("move"), 0);
}

TEST_F(MouseFixture, DoubleClickOnAMonitorTellsTheOwner) {
    IniFile ini;
    ini.writeBool(QStringLiteral("SmallScr.R."), QStringLiteral("Active"), true);
    ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("RowCount"), 2);
    ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("ColCount"), 1);
    canvas.loadSmallScrs(ini);
    canvas.setSmallScrVisible(true);
    // With two rows and one column, this is the monitor in the second row. Its name counts from
    // one, so the 2 in R.1-2 is the row.
    const SmallScr* s = canvas.findSmallScr(1, 1, 0);
    ASSERT_NE(s, nullptr);
    // Monitor rectangles are already in widget pixels, so no conversion from wall units is needed.
    doubleClick(center(s->scrRect));
    EXPECT_EQ(log.lines.filter("smallscr"), QStringList{"smallscr dblclick R.1-2"});
    EXPECT_EQ(canvas.selected(), s);
}

// A double click on bare wall drops the window selection and picks a cell instead. Cells count
// from 0, so the second column and second row are (1,1).
TEST_F(MouseFixture, DoubleClickOnTheWallChoosesTheCurrentCell) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    canvas.setSelected(w);
    doubleClick(at(1200, 900));
    EXPECT_EQ(canvas.selected(), nullptr);
    EXPECT_EQ(canvas.currentCell(), QPoint(1, 1));
    EXPECT_TRUE(canvas.hasCurrentCell());
}

TEST_F(MouseFixture, RightClicks) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, at(300, 300));
    EXPECT_EQ(canvas.selected(), w);
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, caption(w));
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, at(1200, 900));
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // Four clicks give three lines. The window's inside and its caption report different kinds of
    // place, the bare wall reports window 0, and the click at widget pixel (5,5) reports nothing.
    EXPECT_EQ(log.lines.filter("rightclick"),
              (QStringList{"rightclick 1 7", "rightclick 1 6", "rightclick 0 1"}));
}

// Without a selection the owner is not asked. A refusal leaves both the window and its selection
// in place, which is why the third key press works without selecting again and the owner hears
// "delete 1" twice.
TEST_F(MouseFixture, DeleteKeyAsksTheOwner) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    QTest::keyClick(&canvas, Qt::Key_Delete);  // nothing selected
    EXPECT_TRUE(owner.calls.isEmpty());
    canvas.setSelected(w);
    owner.allowDelete = false;
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas.getWndCount(), 1);
    owner.allowDelete = true;
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas.getWndCount(), 0);
    EXPECT_EQ(owner.calls, (QStringList{"delete 1", "delete 1"}));
}

// Qt counts 120 for one wheel notch. Smaller amounts from fine wheels are added up, so the first
// 60 changes nothing and the second completes the step. A step in multiplies the rate by 1.1 and a
// step out divides by it.
TEST_F(MouseFixture, WheelZoomsOneStepPerNotch) {
    auto wheel = [&](int delta) {
        const QPointF pos(500, 400);
        QWheelEvent e(pos, canvas.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&canvas, &e);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(canvas.dispRate(), 0.5 * 1.1);
    wheel(-120);
    EXPECT_DOUBLE_EQ(canvas.dispRate(), 0.5 * 1.1 / 1.1);
    wheel(60);
    EXPECT_DOUBLE_EQ(canvas.dispRate(), 0.5);
    wheel(60);
    EXPECT_NEAR(canvas.dispRate(), 0.55, 1e-12);
    for (int i = 0; i < 20; ++i)
        wheel(120);
    EXPECT_DOUBLE_EQ(canvas.dispRate(), 1.0);
    // From 0.55, six steps reach about 0.974 and the seventh is cut to the limit of 1.0. The other
    // 13 notches change nothing and must not signal. The earlier part adds two full notches and
    // one made of two halves.
    EXPECT_EQ(log.count("disprate"), 2 + 1 + 7);  // the last steps hit the limit
}

TEST_F(MouseFixture, LockedCanvasSelectsButDoesNotMove) {
    WndObj* w = addWindow(Rect(100, 100, 500, 400));
    canvas.setLocked(true);
    const QPoint p = caption(w);
    drag(p, p + QPoint(100, 100));
    EXPECT_EQ(canvas.selected(), w);
    EXPECT_EQ(w->wndRect, Rect(100, 100, 500, 400));
    EXPECT_EQ(log.count("move"), 0);
}

TEST_F(MouseFixture, ChannelModeDragsOutACellRange) {
    canvas.setChannelMode(true);
    drag(at(200, 200), at(1300, 1000));
    // The range holds cell indexes, both ends included, so (0,0,1,1) is two by two cells. In this
    // mode a drag on the wall never asks the owner for a window.
    EXPECT_EQ(canvas.cellRange(), Rect(0, 0, 1, 1));
    EXPECT_EQ(canvas.cellRangeKind(), 0);
    EXPECT_TRUE(owner.calls.isEmpty());
    // Right press inside the range keeps it; outside makes it one cell.
    press(at(200, 200), Qt::RightButton);
    release(at(200, 200), Qt::RightButton);
    EXPECT_EQ(canvas.cellRange(), Rect(0, 0, 1, 1));
    canvas.setCellRange(Rect(0, 0, 0, 0));
    press(at(1300, 1000), Qt::RightButton);
    release(at(1300, 1000), Qt::RightButton);
    EXPECT_EQ(canvas.cellRange(), Rect(1, 1, 1, 1));
}

TEST_F(MouseFixture, LEDDesignModeSelectsWithCtrlAndMovesScreens) {
    canvas.setupLEDWall(1, 1);
    for (int i = 0; i < 3; ++i) {
        LEDScreen* e = canvas.addLEDScreen();
        e->number = i + 1;
        e->x = i * 600;
        e->width = 500;
        e->height = 500;
    }
    canvas.sortLEDScreens();
    // The screens are placed and sorted before the view is centred, since the points pressed below
    // come from their pixel rectangles.
    canvas.centerView();
    canvas.setLEDDesignMode(true);
    // The centre is worked out at each call, so it follows a screen that has moved.
    auto mid = [&](int i) { return center(canvas.geometry().getLEDPixelRect(i)); };
    press(mid(0));
    release(mid(0));
    // Ctrl adds the screen to the selection and makes it the current one. The later press without
    // Ctrl on the third screen drops the other two.
    press(mid(1), Qt::LeftButton, Qt::ControlModifier);
    release(mid(1));
    EXPECT_EQ(canvas.multiSelection().size(), 2u);
    EXPECT_EQ(canvas.selected(), canvas.getLEDScreen(1));
    press(mid(2));
    release(mid(2));
    EXPECT_EQ(canvas.multiSelection().size(), 1u);

    // Every release of a pressed LED screen reports it, moved or not.
    EXPECT_EQ(log.lines.filter("ledmove"), (QStringList{"ledmove 1", "ledmove 2", "ledmove 3"}));

    log.lines.clear();
    // With both kinds of snapping off, the 50 pixels must come out as exactly 100 units.
    canvas.setAutoSnapScreen(false);
    canvas.setAutoSnapWnd(false);
    drag(mid(2), mid(2) + QPoint(0, 50));  // 100 units down
    EXPECT_EQ(log.lines.filter("ledmove"), QStringList{"ledmove 3"});
    // Moved down, then the layout is normalized again: the others stay at 0.
    EXPECT_EQ(canvas.getLEDScreen(2)->y, 100);
    EXPECT_EQ(canvas.getLEDScreen(0)->y, 0);
}

}  // namespace
}  // namespace vx

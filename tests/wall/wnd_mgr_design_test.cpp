// Confinement and auto-scroll while dragging, small-screen ranges and the design modes.

#include "foundation/ini/ini_file.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QTest>

namespace vx {
namespace {

// Plays mouse input into a real canvas and checks what dragging does to windows, side monitors and
// their selection. addGroup() writes the settings of one monitor group; loadSmallScrs() must read
// them before findSmallScr() can return a monitor. press() and drag() of the fixture send the
// events in the order a real pointer would, and the log records the signals that result. Mouse
// positions are client pixels, so at half scale a pixel stands for two wall units.
void addGroup(IniFile& ini, const char* prefix, int rows, int cols) {
    const QString section = QStringLiteral("SmallScr.") + QLatin1String(prefix);
    ini.writeBool(section, QStringLiteral("Active"), true);
    ini.writeInteger(section, QStringLiteral("RowCount"), rows);
    ini.writeInteger(section, QStringLiteral("ColCount"), cols);
}

struct DesignFixture : test::CanvasFixture, ::testing::Test {
    DesignFixture() : log(canvas) {}
    void press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // The pointer moves there before the button goes down, as with a real mouse, so the canvas
        // knows what lies under it.
        test::sendMove(canvas, p, Qt::NoButton, m);
        QTest::mousePress(&canvas, Qt::LeftButton, m, p);
    }
    // Modifiers count at the press; the release is sent without them.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = Qt::NoModifier) {
        press(from, m);
        QTest::mouseMove(&canvas, to);
        QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
    }
    static QPoint mid(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    test::SignalLog log;
};

TEST_F(DesignFixture, DrawingIsHeldInsideTheWall) {
    press(at(1500, 1100));
    QTest::mouseMove(&canvas, QPoint(990, 790));  // far beyond the wall's corner
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(990, 790));
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(owner.createdRect, Rect(1500, 1100, 1600, 1200));
}

TEST_F(DesignFixture, MovingAtTheEdgeScrollsTheView) {
    canvas.setDispRate(1.0);  // the wall is larger than the control: both bars
    canvas.centerView();
    canvas.setAutoSnapScreen(false);
    canvas.setAutoSnapWnd(false);
    WndObj* w = addWindow(Rect(600, 500, 900, 700));
    const Rect c = canvas.geometry().getCaptionRect(*w);
    const QPoint p(c.left + 10, c.top + 6);
    press(p);
    // This is the sole move sent past the edge; the scrolling below goes on without further input
    // while the event loop runs.
    QTest::mouseMove(&canvas, QPoint(2000, p.y()));  // held at the right edge
    const int left = canvas.logicLeft();
    const int movedTo = w->wndRect.left;
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas.logicLeft() > left; }, 30000));
    EXPECT_EQ(canvas.logicLeft() - left, 8);
    // At scale 1.0 a scroll of 8 pixels is 8 wall units, although the pointer itself stays put.
    EXPECT_EQ(w->wndRect.left, movedTo + 8);  // the window follows the scrolled pointer
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(999, p.y()));
    // Steps during the drag are not reported one by one; the whole move gives one signal.
    EXPECT_EQ(log.count("move"), 1);
}

TEST_F(DesignFixture, DraggingOverSideMonitorsSelectsARange) {
    IniFile ini;
    addGroup(ini, "B.", 1, 4);
    canvas.loadSmallScrs(ini);
    canvas.setSmallScrVisible(true);
    SmallScr* first = canvas.findSmallScr(3, 0, 0);
    SmallScr* third = canvas.findSmallScr(3, 0, 2);
    drag(mid(first->scrRect), mid(third->scrRect));
    EXPECT_EQ(canvas.selected(), first);
    // Range corners are inclusive screen positions: columns 0 to 2 of row 0 are three monitors.
    EXPECT_EQ(canvas.cellRange(), Rect(0, 0, 2, 0));
    EXPECT_EQ(canvas.cellRangeKind(), 1);
    EXPECT_EQ(canvas.cellRangeGroup(), 3);
    drag(mid(third->scrRect), mid(first->scrRect));
    EXPECT_EQ(canvas.cellRange(), Rect(0, 0, 2, 0));
    // Right release on a monitor selects it and tells the owner.
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier, mid(first->scrRect));
    EXPECT_EQ(canvas.selected(), first);
    EXPECT_EQ(log.lines.filter("smallscr"), QStringList{"smallscr rightclick B.1-1"});
}

TEST_F(DesignFixture, DesignModeBandsSelectAndCtrlAdds) {
    IniFile ini;
    addGroup(ini, "B.", 1, 4);
    canvas.loadSmallScrs(ini);
    canvas.setSmallScrVisible(true);
    canvas.setSmallScrDesignMode(true);
    const Rect a = canvas.findSmallScr(3, 0, 0)->scrRect;
    const Rect b = canvas.findSmallScr(3, 0, 1)->scrRect;
    // The band ends five pixels inside the second screen, so touching a screen is enough to choose
    // it.
    drag(QPoint(a.left - 5, a.top - 5), QPoint(b.left + 5, b.top + 5));
    EXPECT_EQ(canvas.multiSelection().size(), 2u);
    drag(mid(a), mid(a));  // pressing a chosen screen keeps the others (to move them)
    EXPECT_EQ(canvas.multiSelection().size(), 2u);
    const Rect c = canvas.findSmallScr(3, 0, 2)->scrRect;
    // A press on a screen outside the selection replaces it; Ctrl, used below, adds to it.
    drag(mid(c), mid(c));
    EXPECT_EQ(canvas.multiSelection().size(), 1u);
    const Rect d = canvas.findSmallScr(3, 0, 3)->scrRect;
    drag(mid(d), mid(d), Qt::ControlModifier);
    EXPECT_EQ(canvas.multiSelection().size(), 2u);
    EXPECT_EQ(canvas.selected(), canvas.findSmallScr(3, 0, 3));
}

TEST_F(DesignFixture, FreeMonitorsMoveTogether) {
    IniFile ini;
    addGroup(ini, "U.", 1, 2);
    // The four numbers 100,100,500,400 are the monitor's freeRect in wall units: left, top, right,
    // bottom.
    ini.writeString(QStringLiteral("SmallScr.U."), QStringLiteral("U.1"),
                    QStringLiteral(",clDefault,clDefault,clDefault,1,0,100,100,500,400,0,0,"));
    ini.writeString(QStringLiteral("SmallScr.U."), QStringLiteral("U.2"),
                    QStringLiteral(",clDefault,clDefault,clDefault,1,0,600,100,1000,400,0,0,"));
    canvas.loadSmallScrs(ini);
    canvas.setSmallScrVisible(true);
    canvas.setSmallScrDesignMode(true);
    canvas.setMainScrVisible(false);  // as the monitor layout editor shows them
    SmallScr* u1 = canvas.findSmallScr(4, 0, 0);
    SmallScr* u2 = canvas.findSmallScr(4, 0, 1);
    drag(mid(u2->scrRect), mid(u2->scrRect));
    drag(mid(u1->scrRect), mid(u1->scrRect), Qt::ControlModifier);
    ASSERT_EQ(canvas.multiSelection().size(), 2u);
    // 50 x 25 pixels at half scale are 100 x 50 wall units, applied to both chosen monitors.
    drag(mid(u1->scrRect), mid(u1->scrRect) + QPoint(50, 25));
    EXPECT_EQ(u1->freeRect, Rect(200, 150, 600, 450));
    EXPECT_EQ(u2->freeRect, Rect(700, 150, 1100, 450));
    // scrRect is the client-pixel image of freeRect and has to follow it.
    EXPECT_EQ(u1->scrRect, canvas.geometry().mapToClient(u1->freeRect));
}

}  // namespace
}  // namespace vx

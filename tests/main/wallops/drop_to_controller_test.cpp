// The main road end to end: a source dropped on a wall canvas reaches the controller
// emulator as a window command, the canvas shows the window and the operation log holds the
// record; moving, resizing and closing the window with mouse and keyboard follow on the
// controller and in the log.

#include "wall_ops_fixture.h"
#include "testsupport/emulator_windows.h"

#include <QPointingDevice>
#include <QTest>

namespace vx::test {
namespace {

// Fixture with a DVI input on channel 3 and an HDMI input on channel 4. Their names come back as
// captions in the expected log lines.
class DropToController : public WallOpsTest {
protected:
    void SetUp() override {
        WallOpsTest::SetUp();
        addEntry(channels(), {3, 0, SignalType::DVI, 1}).defaultName = QStringLiteral("DVI-3");
        addEntry(channels(), {4, 0, SignalType::HDMI, 1}).defaultName = QStringLiteral("HDMI-1");
    }

    // Mouse helpers in client pixels.
    void drag(QPoint from, QPoint to) {
        // The canvas gets a move with no button down before the press, then reaches the end point
        // in two moves instead of one jump.
        sendMove(from);
        QTest::mousePress(&canvas(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&canvas(), from + (to - from) / 2);
        QTest::mouseMove(&canvas(), to);
        QTest::mouseRelease(&canvas(), Qt::LeftButton, Qt::NoModifier, to);
    }
    void sendMove(QPoint p) {
        // The event is built by hand and sent straight to the canvas. sendEvent returns after it
        // has been handled and does not take ownership, so an object on the stack will do.
        QMouseEvent e(QEvent::MouseMove, QPointF(p), canvas().mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(&canvas(), &e);
    }
    // A point 10 right and 6 down from the caption's corner, where a drag takes hold of the whole
    // window.
    QPoint captionPoint(const WndObj& w) {
        const Rect c = canvas().geometry().getCaptionRect(w);
        return {c.left + 10, c.top + 6};
    }
};

TEST_F(DropToController, DroppedInputOpensAWindowOnTheController) {
    dragSource(DropSourceType::stController, 3, 0, SignalType::DVI, QStringLiteral("DVI-3"));
    dropAt(0, QPoint(1200, 900));
    // The controller and the log are compared after the drain, when the commands sent so far have
    // gone through.
    drain();

    ASSERT_EQ(canvas().getWndCount(), 1);
    WndObj* w = canvas().getWnd(0);
    EXPECT_EQ(w->wndId, 1);
    // The window takes the screen under the drop point, not the point itself: (1200, 900) gives
    // the screen from (800, 600) to (1600, 1200).
    EXPECT_EQ(w->wndRect, Rect(800, 600, 1600, 1200));
    EXPECT_EQ(w->channel, 3);
    EXPECT_EQ(w->wndType, SignalType::DVI);
    EXPECT_EQ(canvas().selected(), w);
    EXPECT_EQ(wallWindows(), (std::vector<emu::Window>{window(1, 3, w->wndRect)}));
    EXPECT_EQ(log->entries,
              QStringList{"WindowCreate|Group:0 WndId:1 Caption:DVI-3 Channel:3 SubChannel:0 "
                          "Left:800 Top:600 Width:800 Height:600"});
    // The number of invalidations is left open; there must be at least one.
    EXPECT_GT(panels.invalidations, 0);
}

TEST_F(DropToController, DropOnAWindowResourcesItAndCtrlMakesANewOne) {
    dragSource(DropSourceType::stController, 3, 0, SignalType::DVI, QStringLiteral("DVI-3"));
    dropAt(0, QPoint(300, 300));
    dragSource(DropSourceType::stController, 4, 0, SignalType::HDMI, QStringLiteral("HDMI-1"));
    // Window 1 already covers this point, so it changes from channel 3 to 4 and keeps its number
    // and place.
    dropAt(0, QPoint(400, 350));
    drain();
    ASSERT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(wallWindows(), (std::vector<emu::Window>{window(1, 4, Rect(0, 0, 800, 600))}));
    EXPECT_EQ(log->entries.last(),
              QStringLiteral("WindowMove|Group:0 WndId:1 Caption:HDMI-1 Channel:4 SubChannel:0 "
                             "Left:0 Top:0 Width:800 Height:600"));

    // Ctrl held: the same drop makes a second window over the first.
    ctrl = true;
    // Ctrl is given both as the fixture's flag and as the event's modifier, so the two agree.
    dropAt(0, QPoint(400, 350), Qt::ControlModifier);
    drain();
    ASSERT_EQ(canvas().getWndCount(), 2);
    EXPECT_EQ(wallWindows().size(), 2u);
    // The second window gets the next number, 2, and covers the same screen as the first.
    EXPECT_EQ(wallWindows()[1], window(2, 4, Rect(0, 0, 800, 600)));
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowCreate|Group:0 WndId:2 ")));
}

TEST_F(DropToController, EditionThatAlwaysMakesNewWindows) {
    WallOpsOptions o;
    o.alwaysCreateNewWndOnDrop = true;
    makeOps(o);
    dragSource(DropSourceType::stController, 3, 0, SignalType::DVI, QStringLiteral("DVI-3"));
    dropAt(0, QPoint(300, 300));
    // The same drop again, with no Ctrl. By default this would give window 1 its source once more;
    // with the option it makes a second window.
    dropAt(0, QPoint(300, 300));
    drain();
    EXPECT_EQ(canvas().getWndCount(), 2);
    EXPECT_EQ(wallWindows().size(), 2u);
    EXPECT_EQ(log->entries.filter(QStringLiteral("WindowCreate")).size(), 2);
}

TEST_F(DropToController, PlaceholderDropOpensNothing) {
    // The channel 0 entry really is in the list, so the refusal below cannot come from a missing
    // entry.
    addEntry(channels(), {0, 0, SignalType::DVI});
    dragSource(DropSourceType::stController, 0, 0, SignalType::DVI, QStringLiteral("空"));
    dropAt(0, QPoint(300, 300));
    drain();
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(wallWindows().empty());
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(DropToController, MouseMoveResizeAndDeleteFollowOnTheController) {
    dragSource(DropSourceType::stController, 3, 0, SignalType::DVI, QStringLiteral("DVI-3"));
    dropAt(0, QPoint(300, 300));
    drain();
    WndObj* w = canvas().getWnd(0);
    // Cleared so that the log can be compared whole after the move.
    log->entries.clear();

    const QPoint p = captionPoint(*w);
    drag(p, p + QPoint(60, 40));
    drain();
    // The new place is read from the canvas instead of being worked out from the 60 and 40 client
    // pixels. The controller and the log must then agree with it.
    const Rect moved = w->wndRect;
    EXPECT_NE(moved, Rect(0, 0, 800, 600));
    EXPECT_EQ(wallWindows().at(0).rect, moved);
    EXPECT_EQ(log->entries,
              QStringList{QStringLiteral("WindowMove|Group:0 WndId:1 Caption:DVI-3 Channel:3 "
                                         "SubChannel:0 Left:%1 Top:%2 Width:800 Height:600")
                              .arg(moved.left)
                              .arg(moved.top)});

    // Resizing by the right edge: the controller follows, the log does not.
    const Rect c = canvas().geometry().getWndClientRect(*w);
    // Two pixels inside the right edge and halfway down, so the drag takes the edge and no corner.
    const QPoint edge(c.right - 2, (c.top + c.bottom) / 2);
    drag(edge, edge + QPoint(-100, 0));
    drain();
    EXPECT_LT(w->wndRect.width(), 800);
    EXPECT_EQ(wallWindows().at(0).rect, w->wndRect);
    EXPECT_EQ(log->entries.size(), 1);

    // The Delete key works on the selected window, so the selection is set here and not left to
    // the drags before.
    canvas().setSelected(w);
    QTest::keyClick(&canvas(), Qt::Key_Delete);
    drain();
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(wallWindows().empty());
    EXPECT_EQ(log->entries.last(), QStringLiteral("WindowClose|Group:0 WndId:1"));
    // The list is not cleared during the test, so this is the single save across the drop, the
    // move, the resize and the delete.
    EXPECT_EQ(scenes->saves, QStringList{"0/0"});
}

TEST_F(DropToController, GroupsCarryTheDeviceGroupNumber) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 4;
    // The emulator, the controller info and the operations must agree about groups, so the first
    // two are changed before makeOps() builds the operations again.
    startEmulator(std::move(s));
    info.hasGroups = true;
    makeOps();
    dragSource(DropSourceType::stController, 3, 0, SignalType::DVI, QStringLiteral("DVI-3"));
    dropAt(2, QPoint(300, 300));
    drain();
    EXPECT_TRUE(wallWindows(0).empty());
    ASSERT_EQ(wallWindows(2).size(), 1u);
    EXPECT_EQ(wallWindows(2)[0].channel, 3);
    // Canvases count from 0 and device groups from 1: canvas 2 is wall 2 on the emulator but
    // Group:3 in the log.
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowCreate|Group:3 WndId:1 ")));

    // Without groups every command carries 0, whatever canvas the drop lands on.
    info.hasGroups = false;
    // A fresh emulator has none of the windows from the first half. The drag source set above is
    // still in force for the drop.
    startEmulator(emu::defaultState());
    makeOps();
    dropAt(1, QPoint(300, 300));
    drain();
    // The drop lands on canvas 1, yet its window appears on wall 0.
    ASSERT_EQ(wallWindows(0).size(), 1u);
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowCreate|Group:0 ")));
}

}  // namespace
}  // namespace vx::test

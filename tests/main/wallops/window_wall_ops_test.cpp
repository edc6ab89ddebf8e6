// The console's own main window with its controller connection and wall operations: a
// source dropped on the window's wall canvas reaches the controller emulator, the canvas
// shows the window and the operation-log database holds the record; the window's actions
// run the wall operations.

#include "main/shell/window_wall_ops.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/settings/device_paths.h"
#include "main/connection/controller_connection.h"
#include "main/oplog/operation_log.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "testsupport/device_drain.h"
#include "wall_ops_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace vx {
namespace {

// Drives wall operations through a real main window connected to the controller emulator, then
// compares what the canvas, the emulator and the log database hold. Each test builds the window
// first, then its connection, then the wall operations, which need the connection's info. Commands
// reach the emulator over the link, so the device is drained before either side is read. Log
// records are queued as well, and are read back only after the queue is written.
class WindowWallOpsTest : public test::EmulatorWindowFixture {
protected:
    QStringList storedRecords(OperationLog& log) {
        // The window's records are written on the log's writer thread.
        bool written = false;
        log.whenQueuedWritten([&written] { written = true; });
        EXPECT_TRUE(test::waitOnLink([&written] { return written; }));
        QStringList out;
        // Rows arrive through this callback, not as a return value, so it has to be set before the
        // query runs.
        log.database().onRow = [&out](const OptActTbl& row) {
            out << row.Action + u'|' + row.Content;
        };
        log.database().queryRows(LogInfoDBHelper::buildLogPageSQL(100, 1, {}));
        // Keeps only lines containing "Window", so other records in the same log do not disturb
        // the comparison.
        return out.filter(QStringLiteral("Window"));
    }

    static void drop(WndMgr& canvas, QPoint wall) {
        test::dropWallSource(canvas, wall, QStringLiteral("tvCin"));
    }
};

TEST_F(WindowWallOpsTest, DropThroughTheWindowReachesControllerAndLog) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    test::FakePanels panels;
    // Every drop gets this same answer, which is why both windows below show channel 3 and the
    // caption DVI-3.
    panels.dragAnswer.srcType = DropSourceType::stController;
    panels.dragAnswer.channel = 3;
    panels.dragAnswer.type = SignalType::DVI;
    panels.dragAnswer.subWinIdx = -1;
    panels.dragAnswer.caption = QStringLiteral("DVI-3");
    wallOps.operations().setSourcePanels(&panels);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    WndMgr& canvas = *w.canvas(0);
    ASSERT_EQ(canvas.combWidth(), 1920);
    // The drop reaches the wall operations only if they own the canvas; the width checked above is
    // what the drop positions rely on.
    ASSERT_EQ(canvas.owner(), &wallOps.operations());

    // The point is the middle of the first screen, and the window made there fills that whole
    // screen, 0,0 to 1920,1080. The later drop at x 2880 is 1920 + 960, the middle of the second.
    drop(canvas, QPoint(960, 540));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(0, 0, 1920, 1080));
    const auto& windows = emulator->state().walls[0].windows;
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].channel, 3);
    EXPECT_EQ(windows[0].rect, Rect(0, 0, 1920, 1080));

    // A second window on the next screen, closed through the window menu of a right-click.
    drop(canvas, QPoint(2880, 540));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_EQ(canvas.getWndCount(), 2);
    auto* menu = w.findChild<QMenu*>(QStringLiteral("pmWndMenu"));
    ASSERT_NE(menu, nullptr);
    // The mouse click needs widget coordinates, whereas wndRect is in wall pixels, so the geometry
    // converts before the centre is taken.
    const Rect client = canvas.geometry().getWndClientRect(*canvas.getWnd(1));
    QTest::mouseClick(&canvas, Qt::RightButton, Qt::NoModifier,
                      QPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2));
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    // The entry is found by object name, so its place in the menu may change. If none matched,
    // nothing would close and the emulator would still hold two windows below.
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QLatin1String("actCloseWnd"))
            a->trigger();
    }
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(emulator->state().walls[0].windows.size(), 1u);

    // The window's actions: clear the wall.
    w.action(QStringLiteral("actCloseAllWnd"))->trigger();
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_TRUE(emulator->state().walls[0].windows.empty());
    EXPECT_EQ(canvas.getWndCount(), 0);

    // The comparison is exact, including order and the space after "Group:0 " in the last record.
    // Closing logs only group and id.
    EXPECT_EQ(storedRecords(wired.operationLog()),
              (QStringList{"WindowCreate|Group:0 WndId:1 Caption:DVI-3 Channel:3 SubChannel:0 "
                           "Left:0 Top:0 Width:1920 Height:1080",
                           "WindowCreate|Group:0 WndId:2 Caption:DVI-3 Channel:3 SubChannel:0 "
                           "Left:1920 Top:0 Width:1920 Height:1080",
                           "WindowClose|Group:0 WndId:2", "WindowCloseAll|Group:0 "}));
    w.cleanUp();
}

TEST_F(WindowWallOpsTest, ActionsLeaveWithTheOperations) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    {
        WindowWallOps wallOps(w, *magr, wired.connection().info());
        // Seeing the handler here gives the check after the block its meaning: false there means
        // removed, not never registered.
        EXPECT_TRUE(w.actions().hasHandler(QStringLiteral("actNewWnd3")));
        EXPECT_TRUE(w.actions().hasHandler(QStringLiteral("actWndProp")));
    }
    // The window outlives the operations, so a handler left behind would call into a destroyed
    // object.
    EXPECT_FALSE(w.actions().hasHandler(QStringLiteral("actNewWnd3")));
    EXPECT_FALSE(w.actions().hasHandler(QStringLiteral("actCloseWnd")));
    w.cleanUp();
}

}  // namespace
}  // namespace vx

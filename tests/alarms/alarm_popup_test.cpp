// The alarm video pop-up: the newest alarm plays, "下一个" goes back through the queue, the
// queue is bounded without losing count, and logins of a camera are reused. Also the
// silent picture of a playing camera.

#include "alarm_fakes.h"
#include "alarms/alarm_video_popup.h"
#include "alarms/camera_capture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QWindow>

namespace vx::alarms {
namespace {

// Builds an alarm camera the fake plug-in accepts. The default factory is the one the fake list
// resolves, while "DHNetSDK" finds no plug-in. User name and password are filled because a login
// without a password is refused, so a test that wants a refusal clears it.
IpcItem camera(const QString& ip, const QString& factory = QStringLiteral("HKNetSDK")) {
    IpcItem c;
    c.ip = ip;
    c.ipcName = QStringLiteral("Cam ") + ip;
    c.host = QStringLiteral("10.0.0.5");
    c.userName = QStringLiteral("u");
    c.password = QStringLiteral("p");
    c.port = 8554;
    c.factory = factory;
    return c;
}

// Reads the text the user sees, as opposed to what deviceText() and hostText() return. The name
// must belong to an existing QLabel, since findChild gives null for an unknown name and the result
// is used directly.
QString label(const AlarmVideoPopup& p, const char* name) {
    return p.findChild<QLabel*>(QLatin1String(name))->text();
}

TEST(AlarmVideoPopup, TheNewestPlaysAndNextGoesBack) {
    test::FakePluginList plugins;
    AlarmVideoPopup popup(&plugins);
    for (const char* ip : {"10.0.0.31", "10.0.0.32", "10.0.0.33"})
        popup.addAlarm(camera(QString::fromLatin1(ip)));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.playingAddress(), QStringLiteral("10.0.0.33"));
    // The count leaves out the alarm that is playing: three were added, one plays, so 2 remain.
    EXPECT_EQ(label(popup, "lb_cnt"), QStringLiteral("报警队列中剩余的报警数为：2"));
    EXPECT_EQ(label(popup, "lb_alarmAddr"), QStringLiteral("报警设备：Cam 10.0.0.33"));
    EXPECT_EQ(label(popup, "lb_alarmHost"), QStringLiteral("网络报警器：10.0.0.5 报警"));
    // Stops the test here on null, because the next check dereferences the player.
    ASSERT_NE(plugins.plugin.playing(), nullptr);
    // The player must draw into the pop-up's own pane, so the pane's native handle reaches it as
    // an integer.
    EXPECT_EQ(plugins.plugin.playing()->getPlayWindow(), std::uintptr_t(popup.paneHandle()));

    popup.next();
    EXPECT_EQ(popup.playingAddress(), QStringLiteral("10.0.0.32"));
    EXPECT_EQ(popup.remainCount(), 1);
    EXPECT_EQ(plugins.plugin.playing()->ip, u"10.0.0.32");
    popup.next();
    popup.next();
    EXPECT_EQ(popup.queued(), 0);
    EXPECT_EQ(popup.deviceText(), QStringLiteral("?"));
    EXPECT_EQ(popup.hostText(), QStringLiteral("?"));
    EXPECT_EQ(popup.remainCount(), 0);
    EXPECT_EQ(plugins.plugin.playing(), nullptr);
    // The count must stay at 0 here and not drop to -1.
    popup.next();  // on an empty queue
    EXPECT_EQ(popup.remainCount(), 0);
}

TEST(AlarmVideoPopup, AMissingPluginQueuesAndCountsButPlaysNothing) {
    test::FakePluginList plugins;
    AlarmVideoPopup popup(&plugins);
    popup.addAlarm(camera(QStringLiteral("10.0.0.31"), QStringLiteral("DHNetSDK")));
    popup.addAlarm(camera(QStringLiteral("10.0.0.32"), QStringLiteral("DHNetSDK")));
    // Queueing does not depend on playing: both alarms are held, and the newest still counts as
    // the current one, so 2 - 1 = 1 remains.
    EXPECT_EQ(popup.queued(), 2);
    EXPECT_EQ(popup.remainCount(), 1);
    EXPECT_TRUE(popup.playingAddress().isEmpty());
    EXPECT_TRUE(plugins.plugin.players.empty());
}

TEST(AlarmVideoPopup, TheQueueIsBoundedAndSaysHowManyLeft) {
    test::FakePluginList plugins;
    AlarmVideoPopup popup(&plugins);
    // Five more than the queue holds, so exactly five must be counted as dropped.
    const int total = AlarmVideoPopup::kMaxQueued + 5;
    for (int i = 0; i < total; ++i)
        popup.addAlarm(camera(QStringLiteral("10.0.1.%1").arg(i)));
    EXPECT_EQ(popup.queued(), AlarmVideoPopup::kMaxQueued);
    EXPECT_EQ(popup.dropped(), 5);
    // The last alarm added has index total - 1; the bound must never cost the newest one its
    // place.
    EXPECT_EQ(popup.playingAddress(), QStringLiteral("10.0.1.%1").arg(total - 1));
    EXPECT_TRUE(label(popup, "lb_cnt").contains(QStringLiteral("5")));
    // Every address here is different, so without a limit of their own the players would grow with
    // the number of alarms.
    EXPECT_LE(int(plugins.plugin.players.size()), AlarmVideoPopup::kMaxKeptPlayers);
}

TEST(AlarmVideoPopup, ACameraThatPopsUpAgainKeepsItsLogin) {
    test::FakePluginList plugins;
    AlarmVideoPopup popup(&plugins);
    popup.addAlarm(camera(QStringLiteral("10.0.0.31")));
    popup.addAlarm(camera(QStringLiteral("10.0.0.32")));
    popup.addAlarm(camera(QStringLiteral("10.0.0.31")));
    EXPECT_EQ(plugins.plugin.playerLogins, 2);
    popup.next();
    EXPECT_EQ(plugins.plugin.playerLogins, 2);
    EXPECT_EQ(popup.playingAddress(), QStringLiteral("10.0.0.32"));

    // A refused login plays nothing and keeps no player.
    IpcItem noPassword = camera(QStringLiteral("10.0.0.40"));
    noPassword.password.clear();
    popup.addAlarm(noPassword);
    EXPECT_TRUE(popup.playingAddress().isEmpty());
    EXPECT_EQ(plugins.plugin.players.size(), 2u);
}

TEST(AlarmVideoPopup, StaysAboveItsWindowNotAboveLaterBoxesAndKeepsItsSize) {
    test::FakePluginList plugins;
    QWidget wall;
    wall.resize(800, 600);
    // The window handle compared below exists only once the widget has a native window, which
    // showing it creates.
    wall.show();
    AlarmVideoPopup popup(&plugins, &wall);
    // Not above every window: a box or dialog opened later goes above it.
    EXPECT_FALSE(popup.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    popup.addAlarm(camera(QStringLiteral("10.0.0.31")));
    ASSERT_TRUE(popup.isVisible());
    ASSERT_NE(popup.windowHandle(), nullptr);
    EXPECT_EQ(popup.windowHandle()->transientParent(), wall.windowHandle());
    // Taken after the first alarm is on show, as the reference for every later size check.
    const QSize size = popup.size();
    // Long names and many dropped alarms do not widen it.
    IpcItem wide = camera(QStringLiteral("10.0.0.32"));
    wide.ipcName = QString(300, u'监');
    wide.host = QStringLiteral("alarm-host-with-a-very-long-name-") + QString(100, u'x');
    for (int i = 0; i < AlarmVideoPopup::kMaxQueued + 3; ++i)
        popup.addAlarm(wide);
    EXPECT_EQ(popup.size(), size);
    // Equal minimum and maximum sizes fix the window, so neither a layout nor the user can resize
    // it.
    EXPECT_EQ(popup.minimumSize(), size);
    EXPECT_EQ(popup.maximumSize(), size);
    EXPECT_EQ(popup.deviceText(), wide.ipcName);  // the whole name is kept
    // The label is shorter than the bare name even though it also carries a prefix, so the text
    // was cut for display only.
    EXPECT_TRUE(label(popup, "lb_alarmAddr").size() < wide.ipcName.size());
    popup.next();
    EXPECT_EQ(popup.size(), size);
}

TEST(CameraCapture, ThePlayingCameraTakesThePicture) {
    test::FakePluginList plugins;
    AlarmVideoPopup popup(&plugins);
    // No alarm has been added, so no player shows this camera and the result is an empty path.
    EXPECT_TRUE(captureCameraByIp(&plugins, QStringLiteral("10.0.0.31"), QStringLiteral("/tmp"), 1).isEmpty());
    popup.addAlarm(camera(QStringLiteral("10.0.0.31")));
    const QString file = captureCameraByIp(&plugins, QStringLiteral("10.0.0.31"), QStringLiteral("/tmp"), 0);
    EXPECT_TRUE(file.startsWith(QStringLiteral("/tmp/10.0.0.31_")));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".bmp")));
    // The last argument of the capture call reaches the player unchanged.
    EXPECT_EQ(plugins.plugin.players.front()->captureMode, 0);
    // The path returned must be the one the player was told to write, or a caller would look for
    // the picture in the wrong place.
    EXPECT_EQ(QString::fromStdU16String(plugins.plugin.players.front()->captured), file);
}

}  // namespace
}  // namespace vx::alarms

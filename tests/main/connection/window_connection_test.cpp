// The main window wired to the controller connection and the operation-log glue: the first
// show connects, the flags and texts reach the window, records go to the log database and
// the log list, and the window's actions run the connection's handlers.

#include "main/shell/window_connection.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/settings/device_paths.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_entries.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/controller_card_report.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_connection.h"
#include "main/connection/device_data.h"
#include "main/oplog/log_list_model.h"
#include "main/oplog/operation_log.h"
#include "main/shell/console_status_bar.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <thread>

namespace vx {
namespace {

class WindowConnectionTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        userMgr().CurrentUser = QStringLiteral("oper");
    }

    std::vector<OptActTbl> storedRows(OperationLog& log) {
        // The window's records are written on the log's writer thread.
        bool written = false;
        log.whenQueuedWritten([&written] { written = true; });
        EXPECT_TRUE(test::waitOnLink([&written] { return written; }));
        std::vector<OptActTbl> rows;
        log.database().onRow = [&rows](const OptActTbl& row) { rows.push_back(row); };
        log.database().queryRows(LogInfoDBHelper::buildLogPageSQL(100, 1, {}));
        return rows;
    }
};

TEST_F(WindowConnectionTest, FirstShowConnectsAndTheWindowShowsTheController) {
    emu::Window shownOnWall;
    shownOnWall.id = 2;
    shownOnWall.channel = 3;
    shownOnWall.rect = Rect(0, 0, 960, 540);
    emulator->state().walls[0].windows = {shownOnWall};
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    int windowsRead = 0;
    QObject::connect(&wired, &WindowConnection::wallWindowsRead, [&] { ++windowsRead; });
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));

    EXPECT_EQ(w.statusText(0), QStringLiteral("ID: 12-34-56-78"));
    EXPECT_EQ(w.statusText(3), QStringLiteral("单机模式"));
    EXPECT_FALSE(w.context().offlineMode());
    EXPECT_TRUE(w.context().wallsRead());
    EXPECT_FALSE(w.isBusy());
    ASSERT_NE(w.context().deviceData(), nullptr);
    EXPECT_TRUE(w.context().deviceData()->fileName().contains(QStringLiteral("12-34-56-78")));
    EXPECT_EQ(wired.connection().info().deviceKind, 2);
    EXPECT_EQ(w.canvas(0)->combWidth(), 1920);
    // The windows the controller shows are on the canvas.
    EXPECT_EQ(windowsRead, 1);
    ASSERT_EQ(w.canvas(0)->getWndCount(), 1);
    EXPECT_EQ(w.canvas(0)->getWnd(0)->wndId, 2);
    EXPECT_EQ(w.canvas(0)->getWnd(0)->channel, 3);
    EXPECT_EQ(w.canvas(0)->getWnd(0)->wndRect, Rect(0, 0, 960, 540));

    w.cleanUp();
    const std::vector<OptActTbl> rows = storedRows(wired.operationLog());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Action, QStringLiteral("Login"));
    EXPECT_EQ(rows[0].Content, QStringLiteral("User:oper login."));
    EXPECT_EQ(rows[0].User, QStringLiteral("oper"));
    EXPECT_EQ(rows[0].IP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows[1].Action, QStringLiteral("Logout"));
    EXPECT_EQ(rows[1].Content, QStringLiteral("User:oper logout."));
}

TEST_F(WindowConnectionTest, DemoChoiceReachesTheWindowAndSkipsTheReadBack) {
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("rcn1"), emu::FaultRule::refused());
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Cancel; });
    MainWindow w;
    ConnectionOptions options;
    options.demoSwitch = true;
    WindowConnection wired(w, *magr, options);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));

    EXPECT_TRUE(w.context().offlineMode());
    EXPECT_TRUE(w.context().demoChosen());
    EXPECT_FALSE(w.context().wallsRead());
    EXPECT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Question);
    w.cleanUp();
}

// A first start of an installed console with no controller answering: the edition's own
// options offer the communication settings or demo mode in one question, unless the edition
// says not to hint; nothing ends the program.
TEST_F(WindowConnectionTest, AFirstStartWithoutAControllerOffersSettingsOrDemo) {
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("rcn1"), emu::FaultRule::refused());
    for (const bool noHint : {false, true}) {
        SCOPED_TRACE(noHint ? "NoHintIfConnectFailed" : "default edition");
        const size_t before = prompts.shown().size();
        prompts.answerButtons([](const PromptRequest&) { return PromptButton::Cancel; });
        OEMConfig edition;
        edition.noHintIfConnectFailed = noHint;
        MainWindow w;
        WindowConnection wired(w, *magr, connectionOptions(edition, false));
        w.show();
        ASSERT_TRUE(test::waitWindowIdle(w));
        EXPECT_TRUE(w.context().offlineMode());
        if (noHint) {
            EXPECT_EQ(prompts.shown().size(), before);
        } else {
            ASSERT_EQ(prompts.shown().size(), before + 1);
            EXPECT_EQ(prompts.shown()[before].kind, PromptKind::Question);
            EXPECT_EQ(prompts.shown()[before].text,
                      QStringLiteral("从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n"
                                     "点击“确定”打开通讯设置。\r\n点击“取消”进入演示模式。"));
        }
        w.cleanUp();
    }
}

// A language switch builds the input channels anew without reading the windows back: the
// windows already on the wall take the inputs' new names.
TEST_F(WindowConnectionTest, WindowCaptionsFollowInputsBuiltAnew) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    wallOps.followConnection(wired);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ChannelList& list = w.context().channels();
    list.clear();
    ChannelData& vga = test::addEntry(list, {1, 0, SignalType::VGA});
    vga.defaultName = QStringLiteral("VGA input 1");
    WndObj* wnd = w.canvas(0)->addWnd();
    wnd->channel = 1;
    wallOps.operations().updateAllWndCaptions();
    ASSERT_EQ(wnd->caption, QStringLiteral("VGA input 1"));

    vga.defaultName = QStringLiteral("VGA输入1");  // as a rebuild in Chinese names it
    wired.rebuildInputChannels(wired.connection().info());
    EXPECT_EQ(wnd->caption, QStringLiteral("VGA输入1"));
    w.cleanUp();
}

// A controller that answered goes away; the operator's reconnection meets silence and the
// operator chooses demo mode; then the controller answers again. Without a controller the
// status bar shows no controller id and the inputs keep the names of the cards the
// controller had; once it answers again its id is back.
TEST_F(WindowConnectionTest, AControllerThatGoesAwayLeavesItsInputsAndTakesItsId) {
    emu::Window shownOnWall;
    shownOnWall.id = 1;
    shownOnWall.channel = 5;  // the HDMI card's first input
    shownOnWall.rect = Rect(0, 0, 960, 540);
    emulator->state().walls[0].windows = {shownOnWall};
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Cancel; });
    MainWindow w;
    ConnectionOptions options;
    options.demoSwitch = true;
    WindowConnection wired(w, *magr, options);
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    wallOps.followConnection(wired);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_FALSE(w.context().offlineMode());
    ASSERT_EQ(w.canvas(0)->getWndCount(), 1);
    EXPECT_EQ(w.statusText(0), QStringLiteral("ID: 12-34-56-78"));
    // The input the window shows, as the inputs are built from what the connection knows
    // (offline or not).
    const auto inputOfWindow = [&] {
        ChannelBuildOptions build;
        build.offlineMode = w.context().offlineMode();
        const std::vector<ChannelEntryDesc> entries = describeChannelEntries(
            cardReportFromController(wired.connection().info()), build);
        for (const ChannelEntryDesc& e : entries) {
            if (e.channel == w.canvas(0)->getWnd(0)->channel)
                return std::make_pair(e.signalType, e.name);
        }
        return std::make_pair(SignalType::NoType, QString());
    };
    const auto input = inputOfWindow();
    ASSERT_EQ(input.first, SignalType::HDMI) << input.second.toStdString();

    const struct {
        const char* what;
        bool silent;
        bool demo;
        const char* idPanel;
    } steps[] = {{"gone, demo mode chosen", true, true, "未连接控制器"},
                 {"back", false, false, "ID: 12-34-56-78"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        emulator->faults().clear();
        if (step.silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        emulator->resetCounters();
        const size_t asked = prompts.shown().size();
        bool ended = false;
        wired.connection().reconnectDevice([&ended] { ended = true; });
        ASSERT_TRUE(test::waitOnLink([&] { return ended && !w.isBusy(); }, 60000));
        // The controller was asked for its cards once.
        EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 1);
        EXPECT_EQ(w.context().offlineMode(), step.demo);
        EXPECT_EQ(w.context().demoChosen(), step.demo);
        EXPECT_EQ(prompts.shown().size(), asked + (step.demo ? 1 : 0));
        EXPECT_EQ(w.statusText(0), QString::fromUtf8(step.idPanel));
        ASSERT_EQ(w.canvas(0)->getWndCount(), 1);
        EXPECT_EQ(inputOfWindow(), input);
    }
    w.cleanUp();
}

TEST_F(WindowConnectionTest, OnlyTheControllersGroupsGetTabs) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    w.show();  // the emulator reports no wall groups
    ASSERT_TRUE(test::waitWindowIdle(w));
    QTabWidget* tabs = w.wallTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isTabVisible(0));
    for (int g = 1; g < 4; ++g)
        EXPECT_FALSE(tabs->isTabVisible(g)) << g;
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_EQ(tabs->currentIndex(), 0);
    w.cleanUp();
}

TEST_F(WindowConnectionTest, PostedRecordsReachTheWindowsLogList) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    QCoreApplication::sendPostedEvents(&alarmLogChannel());
    std::thread worker([] {
        alarmLogChannel().addAlarmLog(QStringLiteral("报警主机"), QStringLiteral("防区"),
                                      QDateTime(), QStringLiteral("防区3报警"));
    });
    worker.join();
    // (A record an earlier test's worker posted late may come first.)
    const auto rowOfRecord = [&wired] {
        const auto& items = wired.logList().items();
        for (int i = 0; i < int(items.size()); ++i) {
            if (items[i].content == QStringLiteral("防区3报警"))
                return i;
        }
        return -1;
    };
    QElapsedTimer t;
    t.start();
    while (rowOfRecord() < 0 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int row = rowOfRecord();
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.logList()->model(), &wired.logList());
    // The newest record becomes the current one (on the event loop's next turn).
    t.restart();
    while (w.logList()->currentIndex().row() != wired.logList().rowCount() - 1 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w.logList()->currentIndex().row(), wired.logList().rowCount() - 1);
}

// A serial port that went away is told without a box: on the status line, where a long path
// gives way so that the text reads whole on the message's line, and whole in the log list.
TEST_F(WindowConnectionTest, ALostSerialPortIsToldOnTheStatusLineAndInTheLogList) {
    MainWindow w;
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    WindowConnection wired(w, *magr, ConnectionOptions{});
    const auto* bar = qobject_cast<const ConsoleStatusBar*>(w.statusBar());
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* path;
        quint32 devices;
        bool shortened;
    } cases[] = {
        {"/dev/ttyUSB0", 1u, false},
        {"/run/console/ports/left-rack/matrices/vga/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-"
         "if00-port0/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port1/usb-FTDI_FT232R_USB_UART_"
         "A50285BI-if00-port2",
         1u << toIndex(ComType::ctMatrixVga), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        const QString text = DeviceMagr::lostPortText(path, c.devices);
        Q_EMIT magr->serialPortLost(text, path);
        const QString shown = w.statusBar()->currentMessage();
        EXPECT_EQ(shown == text.simplified(), !c.shortened) << shown.toStdString();
        EXPECT_LE(w.statusBar()->fontMetrics().horizontalAdvance(shown) +
                      MainWindow::kStatusMessageInset,
                  bar->messageWidth())
            << shown.toStdString();
        ASSERT_FALSE(wired.logList().items().empty());
        EXPECT_EQ(wired.logList().items().back().content, text);
    }
}

TEST_F(WindowConnectionTest, ActionsRunTheirHandlers) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    userMgr().CurrentUserMode = 2;
    for (const char* name : {"actLoginfo", "actHotStandbyConfig", "actHotStandBySwitch"})
        w.action(QString::fromLatin1(name))->trigger();
    EXPECT_EQ(prompts.summary(),
              QStringList(3, QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！")));
}

TEST_F(WindowConnectionTest, RefreshReadsTheCurrentWallAgain) {
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_EQ(w.canvas(0)->getWndCount(), 0);

    emu::Window opened;
    opened.id = 1;
    opened.channel = 1;
    opened.rect = Rect(10, 10, 500, 400);
    emulator->state().walls[0].windows = {opened};
    w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_EQ(w.canvas(0)->getWndCount(), 1);
    EXPECT_EQ(w.canvas(0)->getWnd(0)->wndRect, Rect(10, 10, 500, 400));
    EXPECT_TRUE(prompts.summary().isEmpty());

    // A controller that gives no list: the operator hears of it, the wall stays.
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::refused());
    w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(test::waitWindowIdle(w));
    EXPECT_EQ(w.canvas(0)->getWndCount(), 1);
    EXPECT_EQ(prompts.summary(),
              QStringList{QStringLiteral("E:从设备中读取信息失败，请检查设备状态和通讯设置！")});
    EXPECT_FALSE(w.isBusy());

    // Offline nothing is asked of the controller.
    magr->setOfflineMode(true);
    w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(test::waitWindowIdle(w));
    EXPECT_EQ(prompts.summary().size(), 1);
    w.cleanUp();
}

TEST_F(WindowConnectionTest, UserSwitchConnectsAgainWithoutTheWindowWaiting) {
    // An edition with group rights: the switch closes the windows, waits, connects again and
    // sets the walls up for the new user.
    edition([](OEMConfig& e) { e.supportGroupPermit = true; });
    emulator->state().groups = true;
    emulator->state().wallCount = 2;
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowUiState ui(w, wired.connection().info());
    WindowUiState::SwitchSteps steps;
    steps.showLogin = [] { return true; };
    setDeviceSwitchSteps(steps, wired.connection(), *magr);
    ui.setSwitchSteps(steps);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_TRUE(wired.connection().info().hasGroups);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !magr->isBusy(); }, 30000));
    emulator->resetCounters();
    const int waitsBefore = magr->ownerThreadWaits();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks += ui.switching(); });
    ticker.start(10);

    ui.switchUser();
    EXPECT_TRUE(ui.switching());  // the pause of the switch runs on a timer
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.switching() && !w.isBusy(); }, 60000));

    EXPECT_GE(ticks, 5) << "the window's timer stood still during the switch";
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 1);  // connected again
    EXPECT_GE(emulator->frameCount(QStringLiteral("rcn2")), 2);  // the walls set up again
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    w.cleanUp();
}

// Hot standby ticked or unticked at a user switch's log-in moves the console's data to
// another device folder (the hot-standby pair's own, or the controller's): the console
// connects again, so the device data it holds, the scene list read after the log-in and the
// link all follow the folder in use, never two devices' data at once. A log-in that leaves
// hot standby as it was connects no more than before.
TEST_F(WindowConnectionTest, HotStandbyChangedAtAUserSwitchsLogInConnectsAgain) {
    // Hot standby is off again after the test, whatever it ends with.
    struct StandbyOff {
        ~StandbyOff() {
            getHotStandbyConfig().enabled = false;
            getHotStandbyConfig().save();
            freeHotStandbyConfig();
        }
    } standbyOff;
    MainWindow w;
    WindowConnection wired(w, *magr, ConnectionOptions{});
    WindowUiState ui(w, wired.connection().info());
    WindowUiState::SwitchSteps steps;
    bool ticked = false;
    steps.showLogin = [&ticked] {
        // As the log-in form keeps its hot-standby tick.
        HotStandbyConfig& standby = getHotStandbyConfig();
        standby.enabled = ticked;
        standby.save();
        return true;
    };
    setDeviceSwitchSteps(steps, wired.connection(), *magr);
    ui.setSwitchSteps(steps);
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !magr->isBusy(); }, 30000));
    ASSERT_NE(w.context().deviceData(), nullptr);
    ASSERT_FALSE(w.context().deviceData()->fileName().contains(QStringLiteral("hotstandby")));

    const struct {
        const char* name;
        bool ticked;
        int connects;
    } logins[] = {
        {"ticked", true, 1},
        {"left ticked", true, 0},
        {"unticked", false, 1},
    };
    int nextWindow = 2;
    for (const auto& login : logins) {
        SCOPED_TRACE(login.name);
        emulator->resetCounters();
        // The controller now in service holds a window the canvas does not show yet.
        emu::Window held;
        held.id = nextWindow++;
        held.channel = 3;
        held.rect = Rect(0, 0, 960, 540);
        emulator->state().walls[0].windows = {held};
        ticked = login.ticked;
        ui.switchUser();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.switching() && !w.isBusy(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !magr->isBusy(); }, 30000));
        EXPECT_EQ(w.context().deviceData()->fileName(), deviceDataFileName());
        EXPECT_EQ(w.context().deviceData()->fileName().contains(QStringLiteral("hotstandby")),
                  login.ticked);
        EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), login.connects);
        if (login.connects > 0) {
            // Connected again (to the other controller of the pair, or back to the single
            // one): the canvas shows what that controller holds.
            EXPECT_TRUE(w.context().wallsRead());
            ASSERT_EQ(w.canvas(0)->getWndCount(), 1);
            EXPECT_EQ(w.canvas(0)->getWnd(0)->wndId, held.id);
        }
    }
    w.cleanUp();
}

}  // namespace
}  // namespace vx

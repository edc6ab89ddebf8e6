#include "main/shell/main_window.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/app_version.h"
#include "foundation/users/user_mgr.h"
#include "main/shell/action_set.h"
#include "main/shell/console_status_bar.h"
#include "main/oplog/status_bar_texts.h"
#include "main/shell/main_window_fixture.h"
#include "main/look/shipped_files.h"
#include "main/shell/nav_group_table.h"
#include "main/look/skin_library.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/session_manager_link.h"
#include "main/wallops/window_command_watch.h"
#include "main/startup/app_title.h"
#include "main/startup/stop_signals.h"
#include "testsupport/event_wait.h"
#include "wall/wnd_mgr.h"
#include "testsupport/free_port.h"
#include "testsupport/full_disk.h"
#include "foundation/app/refused_files.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUdpSocket>

#include <csignal>

namespace vx {
namespace {

using test::MainWindowFixture;

class MainWindowTest : public MainWindowFixture {};

// Shows the window at its default size; its status bar.
ConsoleStatusBar* shownAtDefaultSize(MainWindow& w) {
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    return qobject_cast<ConsoleStatusBar*>(w.statusBar());
}

TEST_F(MainWindowTest, LayoutSavedAtCleanUpIsLoadedByTheNextWindow) {
    {
        MainWindow w;
        w.canvas(1)->setLocked(true);
        w.canvas(2)->setForeAlpha(40);
        w.navGroups().applyOrder(QStringLiteral("dxNavBarGroupProject,dxNavBarGroupControl"));
        w.context().options().touchMode = true;
        w.context().options().decoderPreConnectEnable = true;
        w.cleanUp();
    }
    const EncryptIniFile stored = storedConfig();
    EXPECT_TRUE(stored.readString(QStringLiteral("BarGroup"), QStringLiteral("Order"))
                    .startsWith(QStringLiteral("dxNavBarGroupProject,dxNavBarGroupControl,")));
    EXPECT_TRUE(stored.readBool(QStringLiteral("Option"), QStringLiteral("WndLocked1"), false));
    EXPECT_EQ(stored.readInteger(QStringLiteral("Option"), QStringLiteral("Alpha2"), 0), 40);
    EXPECT_FALSE(stored.readBool(QStringLiteral("Option"), QStringLiteral("Maximized"), true));

    MainWindow again;
    EXPECT_TRUE(again.canvas(1)->locked());
    EXPECT_FALSE(again.canvas(0)->locked());
    EXPECT_EQ(again.canvas(2)->foreAlpha(), 40);
    EXPECT_EQ(again.navGroups().at(0).name, QStringLiteral("dxNavBarGroupProject"));
    EXPECT_TRUE(again.navBar()->shownOrder().startsWith(QStringLiteral("dxNavBarGroupProject")));
    EXPECT_TRUE(again.context().options().touchMode);
    EXPECT_TRUE(again.context().options().decoderPreConnectEnable);
}

TEST_F(MainWindowTest, StoredMaximizedStateIsApplied) {
    config([](EncryptIniFile& c) {
        c.writeBool(QStringLiteral("Option"), QStringLiteral("Maximized"), true);
    });
    MainWindow w;
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, MinimisedWindowSavesMaximizedFalse) {
    MainWindow w;
    w.showMinimized();
    w.cleanUp();
    EXPECT_FALSE(
        storedConfig().readBool(QStringLiteral("Option"), QStringLiteral("Maximized"), true));
}

TEST_F(MainWindowTest, FirstShowConnectsReadsBackAndRecordsLogin) {
    userMgr().CurrentUser = QStringLiteral("oper");
    MainWindow w;
    w.context().setOperationLog(log);
    int connects = 0, readBacks = 0;
    w.setFirstShowSteps({[&] { ++connects; }, [&] { ++readBacks; }, {}});
    w.show();
    w.hide();
    w.show();
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(readBacks, 1);
    EXPECT_TRUE(w.context().wallsRead());
    EXPECT_EQ(log->entries, QStringList{QStringLiteral("Login|User:oper login.")});
}

TEST_F(MainWindowTest, OfflineConnectionSkipsTheReadBack) {
    MainWindow w;
    int readBacks = 0;
    w.setFirstShowSteps({[&w] { w.context().setOfflineMode(true); }, [&] { ++readBacks; }, {}});
    w.show();
    EXPECT_EQ(readBacks, 0);
    EXPECT_FALSE(w.context().wallsRead());
}

TEST_F(MainWindowTest, StartMinimisedHidesToTheTrayOnce) {
    MainWindow w;
    int hides = 0;
    w.setHideToTray([&] { ++hides; });
    w.setStartMinimized(true);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(w.startMinimized());
}

TEST_F(MainWindowTest, CleanUpRecordsLogoutOnceAndWritesTheFiles) {
    userMgr().CurrentUser = QStringLiteral("Admin");
    MainWindow w;
    w.context().setOperationLog(log);
    w.cleanUp();
    w.cleanUp();
    EXPECT_EQ(log->entries, QStringList{QStringLiteral("Logout|User:Admin logout.")});
    EXPECT_TRUE(w.isCleanedUp());
    EXPECT_TRUE(storedConfig().valueExists(QStringLiteral("BarGroup"), QStringLiteral("Width")));
}

// On a full disk the settings the window writes as it starts are told once on the status
// line, without a box. On the way out what could not be written goes to the operation log,
// which a full disk may refuse as well: an operator who left by the window is also told in one
// box; a console stopped from outside (a signal, the session's end) waits on no box.
TEST_F(MainWindowTest, FailedSettingsWritesAreToldAtStartAndOnTheWayOut) {
    struct Way {
        const char* what;
        bool stoppedFromOutside;
    };
    for (const Way way : {Way{"the operator's exit", false}, Way{"a stop signal", true}}) {
        SCOPED_TRACE(way.what);
        userMgr().CurrentUser = QStringLiteral("Admin");
        const size_t shownBefore = prompts.shown().size();
        log->entries.clear();
        test::FullDisk full(root.file(QStringLiteral("Config")));
        MainWindow w;
        w.context().setOperationLog(log);
        const QString text = fileNotWrittenText(w.context().config().fileName());
        w.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return w.statusBar()->currentMessage() == text.simplified() ||
                         w.statusBar()->currentMessage() == text; },
            30000))
            << w.statusBar()->currentMessage().toStdString();
        EXPECT_EQ(prompts.shown().size(), shownBefore);
        // Told once: the next failed write of the same file adds nothing.
        w.context().config().writeString(QStringLiteral("Test"), QStringLiteral("Key"),
                                         QStringLiteral("1"));
        EXPECT_FALSE(w.context().config().updateFile());
        EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());

        w.context().config().writeString(QStringLiteral("Test"), QStringLiteral("Key"),
                                         QStringLiteral("2"));
        w.setSilent(way.stoppedFromOutside);
        w.cleanUp();
        EXPECT_TRUE(log->entries.contains(QStringLiteral("File|") + text))
            << log->entries.join(u'\n').toStdString();
        if (way.stoppedFromOutside) {
            EXPECT_EQ(prompts.shown().size(), shownBefore);
        } else {
            ASSERT_EQ(prompts.shown().size(), shownBefore + 1);
            EXPECT_EQ(prompts.shown().back().kind, PromptKind::Error);
            EXPECT_EQ(prompts.shown().back().text, text);
        }
        w.setSilent(true);
    }
}

TEST_F(MainWindowTest, EditionVersionTakesTheProgramVersionIn) {
    edition([](OEMConfig& e) { e.appVer = QStringLiteral("V$ver$-R2"); });
    const QString before = appVersion();
    MainWindow w;
    EXPECT_EQ(appVersion(), QStringLiteral("V") + before + QStringLiteral("-R2"));
    setAppVersion(before);
}

TEST_F(MainWindowTest, CaptionIsTheApplicationTitle) {
    setApplicationTitle(QStringLiteral("Wall One"));
    MainWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Wall One"));
    setApplicationTitle(QString());
    MainWindow plain;
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("拼接控制器"));
}

TEST_F(MainWindowTest, CreationStoresTheDefaultCodecAccount) {
    MainWindow w;
    w.context().flushFiles();
    const EncryptIniFile stored = storedConfig();
    EXPECT_EQ(stored.readString(QStringLiteral("ENCDECUSER"), QStringLiteral("USER")),
              QStringLiteral("Rk7mWq2TbXe9LsPa"));
    EXPECT_EQ(w.context().encDecAccount().password, QStringLiteral("Hv4NcJ8yDu3GfZo6"));
}

// A planted 300 MB "Config.ini" is not read: the window comes up at once with fresh settings,
// says which file it refused once it shows, and keeps the planted file aside untouched.
TEST_F(MainWindowTest, AFarTooLargeSettingsFileIsRefusedAndReported) {
    const QString path = root.file(QStringLiteral("Config/Config.ini"));
    {
        QFile huge(path);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(huge.resize(qint64{300} * 1024 * 1024));  // sparse
    }
    // Without the settings the channel-name listener is on: on a port the system chose.
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, 0));
        root.write(QStringLiteral("NCSE.txt"), QByteArray::number(probe.localPort()));
    }
    QElapsedTimer took;
    took.start();
    {
        MainWindow w;
        w.show();
        EXPECT_TRUE(prompts.shown().empty());  // not while the window is being built
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.shown().empty(); }, 30000));
        w.context().flushFiles();
        w.setSilent(true);
        w.close();
    }
    EXPECT_LT(took.elapsed(), 60000);  // refused without reading it, even on a loaded machine
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompts.shown()[0].text.contains(QDir::toNativeSeparators(path)));
    const QStringList aside = QDir(root.file(QStringLiteral("Config")))
                                  .entryList({QStringLiteral("Config.ini.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(root.file(QStringLiteral("Config/") + aside[0])).size(),
              qint64{300} * 1024 * 1024);
    EXPECT_LT(QFileInfo(path).size(), 1024 * 1024);  // the new settings only
}

// A message longer than the status line is shown up to a word's end with "…"; the bar's tool
// tip is the whole message, and the bar still holds it whole.
TEST_F(MainWindowTest, ALongStatusMessageIsCutAtAWordWithTheWholeTextInTheToolTip) {
    MainWindow w;
    w.resize(700, 500);
    w.show();
    auto* bar = qobject_cast<ConsoleStatusBar*>(w.statusBar());
    ASSERT_NE(bar, nullptr);
    QString text;
    for (int i = 1; text.size() < 400; ++i)
        text += QStringLiteral("controller%1 did not answer; ").arg(i);
    text = text.trimmed();
    w.showStatusMessage(text);
    test::pumpUntil([] { return false; }, 100);  // the bar lays itself out again
    EXPECT_EQ(bar->currentMessage(), text);
    EXPECT_EQ(bar->toolTip(), text);
    const QString shown = bar->shownMessage();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    const QString kept = shown.chopped(1);
    ASSERT_TRUE(text.startsWith(kept)) << shown.toStdString();
    EXPECT_TRUE(text.at(kept.size()).isSpace()) << shown.toStdString();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(shown), bar->messageRect().width());
    // A message that fits is shown whole.
    w.showStatusMessage(QStringLiteral("Ready"));
    EXPECT_EQ(bar->shownMessage(), QStringLiteral("Ready"));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Ready"));
    w.setSilent(true);
}

// A message on the status line leaves the panels beside it (the controller's id, the
// hot-standby state ...) in view and readable, whichever way it was put there; they stay
// so when it goes. Nothing above the bar moves while it shows (the display-wall panel's
// buttons once moved up a line for 15 s, so a click aimed at them hit nothing).
TEST_F(MainWindowTest, AStatusMessageLeavesThePanelsInView) {
    MainWindow w;
    ConsoleStatusBar* bar = shownAtDefaultSize(w);
    ASSERT_NE(bar, nullptr);
    bar->layout()->activate();
    test::pumpUntil([] { return false; }, 50);
    const QRect barBefore = bar->geometry();
    const QRect centralBefore = w.centralWidget()->geometry();
    const QString id = deviceIdStatusText(QStringLiteral("1-2-3-4"));
    const QString standby = QStringLiteral("Hot standby: controller 1 ON");
    w.setStatusText(int(StatusPanel::DeviceId), id);
    w.setStatusText(int(StatusPanel::HotStandby), standby);
    QString message;
    for (int i = 1; message.size() < 400; ++i)
        message += QStringLiteral("controller%1 did not answer; ").arg(i);
    const std::function<void(const QString&)> shows[] = {
        [&w](const QString& text) { w.showStatusMessage(text); },
        [bar](const QString& text) { bar->showMessage(text, 15000); },
    };
    for (const QString& text : {QStringLiteral("Ready"), message.trimmed()}) {
        for (size_t way = 0; way < std::size(shows); ++way) {
            SCOPED_TRACE(text.left(20).toStdString() + " way " + std::to_string(way));
            shows[way](text);
            bar->layout()->activate();
            test::pumpUntil([] { return false; }, 50);
            ASSERT_EQ(bar->currentMessage(), text);
            EXPECT_FALSE(bar->shownMessage().isEmpty());
            EXPECT_EQ(bar->geometry(), barBefore);
            EXPECT_EQ(w.centralWidget()->geometry(), centralBefore);
            for (int i = 0; i < MainWindow::kStatusPanelCount; ++i) {
                auto* panel = bar->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(i));
                ASSERT_NE(panel, nullptr);
                EXPECT_TRUE(panel->isVisible()) << i;
                // Nothing of the message is drawn over the panel.
                EXPECT_FALSE(bar->messageRect().intersects(
                    QRect(panel->mapTo(bar, QPoint(0, 0)), panel->size())))
                    << i;
            }
            const auto* standbyPanel = bar->findChild<QWidget*>(
                QStringLiteral("StatusPanel%1").arg(int(StatusPanel::HotStandby)));
            EXPECT_GE(standbyPanel->width(), standbyPanel->fontMetrics().horizontalAdvance(standby));
            EXPECT_EQ(w.statusText(int(StatusPanel::DeviceId)), id);
            bar->clearMessage();
            test::pumpUntil([] { return false; }, 50);
            EXPECT_TRUE(bar->shownMessage().isEmpty());
            EXPECT_EQ(bar->geometry(), barBefore);
            for (int i = 0; i < MainWindow::kStatusPanelCount; ++i)
                EXPECT_TRUE(bar->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(i))
                                ->isVisible())
                    << i;
        }
    }
    w.setSilent(true);
}

// The operator collapses or expands navigation groups; the program showing a group again (a
// connection, a user switch) leaves them so, the saved layout keeps them and the next
// window opens with them so: in the classic view, and in the Outlook-like view (one group
// open at a time) the group left open.
TEST_F(MainWindowTest, NavigationGroupsKeepTheirExpandedStateInTheLayout) {
    const struct {
        bool outlook;
        std::vector<int> beforeSave;  // the headers clicked (of the first two groups shown)
        std::vector<int> afterSave;
    } cases[] = {
        {false, {0, 1}, {1}},
        {true, {1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outlook ? "Outlook-like view" : "classic view");
        edition([&c](OEMConfig& e) { e.outlookStyle = c.outlook; });
        config([](EncryptIniFile& ini) { ini.eraseSection(QStringLiteral("BarGroup")); });
        QStringList groups;
        std::vector<bool> left;  // each group's state as the operator left it
        {
            MainWindow w;
            w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
            w.show();
            const NavGroupModel& model = w.navGroups();
            for (int i = 0; i < model.count() && groups.size() < 2; ++i) {
                if (model.at(i).visible)
                    groups << model.at(i).name;
            }
            ASSERT_EQ(groups.size(), 2) << "two groups shown";
            for (int g : c.beforeSave)
                w.navBar()->header(groups[g])->click();
            w.saveLayout();
            for (int g : c.afterSave)
                w.navBar()->header(groups[g])->click();
            for (const QString& name : groups)
                left.push_back(model.find(name)->expanded);
            for (const QString& name : groups)
                w.setNavBarGroupVisible(name, true, true);
            for (int i = 0; i < 2; ++i) {
                SCOPED_TRACE(groups[i].toStdString());
                EXPECT_EQ(model.find(groups[i])->expanded, left[size_t(i)]);
                EXPECT_EQ(w.navBar()->header(groups[i])->isChecked(), left[size_t(i)]);
            }
            w.saveLayout();
            w.context().flushFiles();
            w.setSilent(true);
        }
        MainWindow again;
        again.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
        again.show();
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(groups[i].toStdString());
            EXPECT_EQ(again.navGroups().find(groups[i])->expanded, left[size_t(i)]);
            EXPECT_EQ(again.navBar()->header(groups[i])->isChecked(), left[size_t(i)]);
        }
        again.setSilent(true);
    }
}

// --- Close query ---------------------------------------------------------------------------

TEST_F(MainWindowTest, SilentClosesWithoutAQuestion) {
    MainWindow w;
    w.setSilent(true);
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(prompts.shown().empty());
}

// The password is checked off the window's thread: the close waits for it with a busy
// cursor, a second close meanwhile asks nothing, and the window closes itself once the
// password is accepted; a wrong one keeps it open.
TEST_F(MainWindowTest, RestrictedUserClosesOnlyWithThePasswordCheckedOffTheWindowThread) {
    edition([](OEMConfig& e) { e.minUserPermit = true; });
    UserMgr& users = userMgr();
    UserItem& oper = users.UserCollection.add();
    oper.UserName = QStringLiteral("oper");
    oper.UserType = 2;
    users.setPassword(oper, QStringLiteral("right"));
    users.CurrentUser = QStringLiteral("oper");
    users.CurrentUserMode = 2;

    MainWindow w;
    int ended = 0;
    w.setEndHook([&ended] { ++ended; });
    w.show();
    prompts.answerText(QStringLiteral("wrong"));
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.checkingClose());
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    ASSERT_TRUE(test::pumpUntil([&] { return !w.checkingClose(); }, 30000));
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(ended, 0);

    prompts.answerText(QStringLiteral("right"));
    EXPECT_FALSE(w.close());  // not before the check
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.close());  // a second close while it runs asks nothing more
    EXPECT_EQ(prompts.textQuestions().size(), 2u);
    ASSERT_TRUE(test::pumpUntil([&] { return !w.isVisible(); }, 30000));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(w.checkingClose());
    EXPECT_NE(w.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(prompts.textQuestions().size(), 2u);
    EXPECT_TRUE(prompts.shown().empty());

    // A stop from outside while the check runs ends at once; the late answer does nothing.
    MainWindow stopped;
    int stoppedEnds = 0;
    stopped.setEndHook([&stoppedEnds] { ++stoppedEnds; });
    stopped.show();
    EXPECT_FALSE(stopped.close());
    ASSERT_TRUE(stopped.checkingClose());
    stopped.endWithoutQuestions();
    EXPECT_FALSE(stopped.isVisible());
    EXPECT_FALSE(stopped.checkingClose());
    test::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(stoppedEnds, 1);
}

TEST_F(MainWindowTest, OtherUsersAnswerTheQuestion) {
    MainWindow w;
    w.show();
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::No; });
    EXPECT_FALSE(w.close());
    prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
    EXPECT_TRUE(w.close());
    EXPECT_EQ(prompts.summary(), (QStringList{QStringLiteral("Q:您确定要关闭程序吗？"),
                                              QStringLiteral("Q:您确定要关闭程序吗？")}));
}

// --- The way out ----------------------------------------------------------------------------

// Every way out ends the console once, after the same close: the close button and Exit (with
// the window shown or hidden in the tray) ask the operator as always; a stop signal and the
// end of the desktop session close without a question. The end then runs the clean-up, as
// the console's start does: the logout row and the layout are written.
TEST_F(MainWindowTest, EveryWayOutEndsTheConsoleOnceAfterTheSameSteps) {
    struct Way {
        const char* what;
        bool inTray;
        std::function<void(MainWindow&)> leave;
        bool asks;
    };
    auto exitAction = [](MainWindow& w) { w.action(QStringLiteral("actFileExit"))->trigger(); };
    auto stopSignal = [](int number) {
        return [number](MainWindow&) { ::raise(number); };
    };
    // The session manager asks to save, then to end: the toolkit turns its end into a quit
    // request of the application.
    auto endOfSession = [](MainWindow& w) {
        auto* link = new SessionManagerLink(*qApp, w);
        link->commitData();
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
    };
    // A stop signal that comes while the close question is open ends the console, whatever
    // the operator answers then.
    int ended = 0;
    auto stopWhileAsked = [&](PromptButton answer) {
        return [&, answer](MainWindow& w) {
            prompts.answerButtons([&, answer](const PromptRequest&) {
                ::raise(SIGTERM);
                test::pumpUntil([&] { return ended > 0; }, 5000);  // the question's own loop
                return answer;
            });
            w.close();
        };
    };
    const Way ways[] = {
        {"the close button", false, [](MainWindow& w) { w.close(); }, true},
        {"SIGTERM while the close question is open, then No", false, stopWhileAsked(PromptButton::No), true},
        {"SIGTERM while the close question is open, then Yes", false, stopWhileAsked(PromptButton::Yes), true},
        {"Exit, the window shown", false, exitAction, true},
        {"Exit in the tray menu, the window in the tray", true, exitAction, true},
        {"SIGTERM, the window in the tray", true, stopSignal(SIGTERM), false},
        {"SIGTERM", false, stopSignal(SIGTERM), false},
        {"SIGINT", false, stopSignal(SIGINT), false},
        {"SIGHUP", false, stopSignal(SIGHUP), false},
        {"the end of the desktop session", false, endOfSession, false},
        {"the end of the desktop session, the window in the tray", true, endOfSession, false},
    };
    bool locked = false;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        locked = !locked;  // a layout value that differs from the one the last row saved
        userMgr().CurrentUser = QStringLiteral("Admin");
        prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
        const size_t askedBefore = prompts.shown().size();
        const size_t typedBefore = prompts.textQuestions().size();
        MainWindow w;
        w.context().setOperationLog(log);
        w.canvas(1)->setLocked(locked);
        ended = 0;
        w.setEndHook([&] {
            ++ended;
            w.cleanUp();
        });
        StopSignals stops([&w](int) { w.endWithoutQuestions(); });
        ASSERT_TRUE(stops.installed());
        w.show();
        if (way.inTray)
            w.hide();
        log->entries.clear();  // the login row of the first show
        way.leave(w);
        EXPECT_TRUE(test::pumpUntil([&] { return ended > 0; }, 5000));
        // A second way out while ending ends nothing twice.
        ::raise(SIGTERM);
        w.close();
        test::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(prompts.shown().size() - askedBefore, way.asks ? 1u : 0u);
        EXPECT_EQ(prompts.textQuestions().size(), typedBefore);
        EXPECT_EQ(log->entries, QStringList{QStringLiteral("Logout|User:Admin logout.")});
        EXPECT_EQ(storedConfig().readBool(QStringLiteral("Option"), QStringLiteral("WndLocked1"),
                                          !locked),
                  locked);
    }
}

// The session manager asks its clients to save before the session ends and also for a mere
// checkpoint while it goes on: the layout is written without a question and the console runs
// on until the manager tells it to end.
TEST_F(MainWindowTest, TheSessionManagersSaveWritesTheLayoutAndTheConsoleRunsOn) {
    MainWindow w;
    w.context().setOperationLog(log);
    int ended = 0;
    w.setEndHook([&] {
        ++ended;
        w.cleanUp();
    });
    auto* link = new SessionManagerLink(*qApp, w);
    w.show();
    log->entries.clear();
    w.canvas(1)->setLocked(true);
    link->commitData();
    test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(prompts.shown().empty());
    EXPECT_TRUE(log->entries.isEmpty());
    EXPECT_TRUE(storedConfig().readBool(QStringLiteral("Option"), QStringLiteral("WndLocked1"),
                                        false));
}

// --- Touch mode ----------------------------------------------------------------------------

TEST_F(MainWindowTest, ApplyTouchModeSetsCanvasesAndInputTrees) {
    MainWindow w;
    auto* tree = new QTreeView(&w);
    w.registerInputTree(tree);
    w.applyTouchMode(true);
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(w.canvas(g)->touchMode()) << g;
    EXPECT_GT(tree->font().pointSize(), w.formFontSize());
    EXPECT_TRUE(tree->property("touchMode").toBool());
    w.applyTouchMode(false);
    for (int g = 0; g < 4; ++g)
        EXPECT_FALSE(w.canvas(g)->touchMode()) << g;
    EXPECT_EQ(tree->font().pointSize(), w.formFontSize());
}

TEST_F(MainWindowTest, FirstShowAppliesTheStoredTouchMode) {
    config([](EncryptIniFile& c) {
        c.writeBool(QStringLiteral("Option"), QStringLiteral("TouchMode"), true);
    });
    MainWindow w;
    EXPECT_FALSE(w.canvas(3)->touchMode());
    w.show();
    EXPECT_TRUE(w.canvas(3)->touchMode());
}

// --- Actions -------------------------------------------------------------------------------

TEST_F(MainWindowTest, ActionsWithoutAFeatureSayItIsNotAvailable) {
    MainWindow w;
    w.action(QStringLiteral("actHelpAbout"))->trigger();
    QAction* lock = w.action(QStringLiteral("actLockWnd"));
    lock->trigger();
    EXPECT_FALSE(lock->isChecked());
    EXPECT_EQ(prompts.summary(), (QStringList{QStringLiteral("I:该功能在当前版本中不可用。"),
                                              QStringLiteral("I:该功能在当前版本中不可用。")}));
    int calls = 0;
    w.actions().setHandler(QStringLiteral("actHelpAbout"), [&] { ++calls; });
    w.action(QStringLiteral("actHelpAbout"))->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(prompts.shown().size(), 2u);
}

// A navigation group's header that has the keyboard shows it, with the default look and
// under a skin (whose style sheet draws the headers with a border of their own).
TEST_F(MainWindowTest, ANavigationGroupHeaderShowsTheKeyboardFocus) {
    MainWindow w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QToolButton* header = w.navBar()->header(nav_group::kControl);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->focusPolicy() & Qt::TabFocus);
    const QString skin = SkinLibrary::names().value(0);
    for (const QString& look : {QString(), skin}) {
        SCOPED_TRACE(look.isEmpty() ? std::string("no skin") : look.toStdString());
        if (!look.isEmpty()) {
            ASSERT_EQ(applySkinToApplication(look), look);
        }
        w.canvas(0)->setFocus(Qt::OtherFocusReason);
        test::pumpUntil([] { return false; }, 30);
        ASSERT_FALSE(header->hasFocus());
        const QImage plain = header->grab().toImage();
        header->setFocus(Qt::TabFocusReason);
        test::pumpUntil([] { return false; }, 30);
        ASSERT_TRUE(header->hasFocus());
        EXPECT_NE(header->grab().toImage(), plain);
    }
    w.setSilent(true);
}

// The edition's ribbon logo (placed 600 pixels wide, a 3000x300 picture) once lay over the
// "Other" group (Service, To tray, Switch user, Log, Exit) while clicks still reached the
// buttons under it: no bar lies under the logo on any tab, at the default width and on
// narrower windows, and the last group can be scrolled into view beside it.
TEST_F(MainWindowTest, TheEditionsRibbonLogoCoversNoBar) {
    MainWindow w;
    w.show();
    RibbonWidget* ribbon = w.ribbon();
    auto* stack = ribbon->findChild<QWidget*>(QStringLiteral("RibbonBars"));
    ASSERT_NE(stack, nullptr);
    QImage picture(3000, 300, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const RibbonLogoPlacement placements[] = {{10, 10, 600, 0}, {10, 10, 200, 0}, {0, 0, 3000, 300}};
    for (const int width : {MainWindow::kDefaultWidth, 1280, 900}) {
        for (const RibbonLogoPlacement& placement : placements) {
            SCOPED_TRACE(std::to_string(width) + " wide, logo " + std::to_string(placement.width));
            w.resize(width, MainWindow::kDefaultHeight);
            ribbon->setLogo(picture, placement);
            test::pumpUntil([] { return false; }, 50);
            const QRect logo = ribbon->logoRect();
            ASSERT_GT(logo.width(), 0);
            EXPECT_LE(logo.width(), stack->width() / 3 + 1);
            for (const QString& tab : ribbon->tabNames()) {
                if (!ribbon->isTabVisible(tab))
                    continue;
                ribbon->setCurrentTab(tab);
                test::pumpUntil([] { return false; }, 20);
                auto* scroll = qobject_cast<QScrollArea*>(stack->findChild<QWidget*>(tab)->parentWidget()->parentWidget());
                ASSERT_NE(scroll, nullptr) << tab.toStdString();
                const QRect area(scroll->viewport()->mapTo(stack, QPoint(0, 0)), scroll->viewport()->size());
                EXPECT_FALSE(area.intersects(logo)) << tab.toStdString();
                for (const QString& name : ribbon->barsOf(tab)) {
                    RibbonBarWidget* bar = ribbon->bar(tab, name);
                    if (!bar || !bar->isVisible())
                        continue;
                    const QRect shown = QRect(bar->mapTo(stack, QPoint(0, 0)), bar->size()) & area;
                    EXPECT_FALSE(shown.intersects(logo)) << tab.toStdString() << " " << name.toStdString();
                }
                // The last group shows whole once scrolled to the end.
                scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
                if (RibbonBarWidget* file = ribbon->bar(tab, QStringLiteral("barFile")); file && file->isVisible()) {
                    const QRect at(file->mapTo(stack, QPoint(0, 0)), file->size());
                    EXPECT_TRUE(area.contains(at)) << tab.toStdString();
                }
                scroll->horizontalScrollBar()->setValue(0);
            }
        }
    }
    ribbon->setLogo(QImage(), {});
    test::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(ribbon->logoReserve(), 0);
    w.setSilent(true);
}

TEST_F(MainWindowTest, KeyboardOnlyActionsWorkWhileNoItemShowsThem) {
    MainWindow w;
    int deviceInfo = 0, batch = 0, monitor = 0;
    w.actions().setHandler(QStringLiteral("actDeviceInfo"), [&] { ++deviceInfo; });
    w.actions().setHandler(QStringLiteral("actBatchOpenWnd"), [&] { ++batch; });
    w.actions().setHandler(QStringLiteral("actMonitor"), [&] { ++monitor; });
    ASSERT_FALSE(w.action(QStringLiteral("actDeviceInfo"))->isVisible());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Through the window system's path, where shortcuts are matched.
    QWindow* window = w.windowHandle();
    QTest::keyClick(window, Qt::Key_F10, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window, Qt::Key_F11, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(deviceInfo, 2);
    EXPECT_EQ(batch, 1);
    EXPECT_EQ(monitor, 1);
    // An action disabled on purpose ignores its keys.
    w.action(QStringLiteral("actBatchOpenWnd"))->setEnabled(false);
    QTest::keyClick(window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(batch, 1);
}

TEST_F(MainWindowTest, ScreenModesAreOneRadioGroup) {
    MainWindow w;
    QAction* window = w.action(QStringLiteral("actModeWindow"));
    QAction* screen = w.action(QStringLiteral("actModeScreen"));
    EXPECT_TRUE(window->isChecked());
    w.actions().setHandler(QStringLiteral("actModeScreen"), [] {});
    screen->trigger();
    EXPECT_TRUE(screen->isChecked());
    EXPECT_FALSE(window->isChecked());
}

// --- Ribbon --------------------------------------------------------------------------------

TEST_F(MainWindowTest, BarsAndTabsFollowTheirItems) {
    MainWindow w;
    RibbonWidget* r = w.ribbon();
    EXPECT_TRUE(r->isBarVisible(QStringLiteral("RibbonTab1"), QStringLiteral("barHelp")));
    w.actions().setVisible(QStringLiteral("actHelpAbout"), false);
    EXPECT_FALSE(r->isBarVisible(QStringLiteral("RibbonTab1"), QStringLiteral("barHelp")));
    EXPECT_FALSE(r->isBarVisible(QStringLiteral("RibbonTab1"), QStringLiteral("barProject")));

    EXPECT_TRUE(r->isTabVisible(QStringLiteral("RibbonTab3")));
    for (const char* a :
         {"actBackup", "actRestore", "btnDataSync", "btnAdvanceSync", "actExtTools"})
        w.actions().setVisible(QString::fromLatin1(a), false);
    EXPECT_FALSE(r->isTabVisible(QStringLiteral("RibbonTab3")));
    w.actions().setVisible(QStringLiteral("actRestore"), true);
    EXPECT_TRUE(r->isTabVisible(QStringLiteral("RibbonTab3")));
}

TEST_F(MainWindowTest, ScreenBarShowsTheSameStateOnBothTabs) {
    edition([](OEMConfig& e) { e.styleCZ = true; });
    MainWindow w;
    RibbonBarWidget* first =
        w.ribbon()->bar(QStringLiteral("RibbonTab1"), QStringLiteral("barScreen"));
    RibbonBarWidget* cz =
        w.ribbon()->bar(QStringLiteral("RibbonTabCZ"), QStringLiteral("barScreen"));
    ASSERT_TRUE(first && cz);
    w.action(QStringLiteral("actScrOpen"))->setEnabled(false);
    auto* a = first->findChild<QToolButton*>(QStringLiteral("actScrOpenButton"));
    auto* b = cz->findChild<QToolButton*>(QStringLiteral("actScrOpenButton"));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
}

// The lamp and side-wall buttons only hold their menus: a click on the face opens the menu.
// The batch button runs its own action from the face and drops its menu from the arrow.
TEST_F(MainWindowTest, MenuHolderButtonsOpenTheirMenuFromTheFace) {
    MainWindow w;
    const struct {
        const char* bar;
        const char* button;
        bool menuOnly;
    } cases[] = {
        {"barScreen", "btnChangeLampButton", true},
        {"barSmallScr", "btnSmallScrLeftButton", true},
        {"barSmallScr", "btnSmallScrBottomButton", true},
        {"barTest", "btnOpenWndTestButton", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const QString tab = QString::fromLatin1(c.bar) == u"barTest" ? QStringLiteral("RibbonTab2")
                                                                     : QStringLiteral("RibbonTab1");
        RibbonBarWidget* bar = w.ribbon()->bar(tab, QString::fromLatin1(c.bar));
        ASSERT_NE(bar, nullptr);
        auto* b = bar->findChild<QToolButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(b, nullptr);
        ASSERT_NE(b->menu(), nullptr);
        EXPECT_EQ(b->popupMode(),
                  c.menuOnly ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
        if (!c.menuOnly)
            continue;
        QWidget* opened = nullptr;
        QTimer::singleShot(0, &w, [&opened] {
            opened = QApplication::activePopupWidget();
            if (opened)
                opened->close();
        });
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
        EXPECT_EQ(opened, b->menu());
        EXPECT_EQ(prompts.summary(), QStringList());  // the face ran no action of its own
    }
}

TEST_F(MainWindowTest, RibbonFollowsTheTablesOrder) {
    MainWindow w;
    EXPECT_EQ(w.ribbon()->tabNames(),
              (QStringList{QStringLiteral("RibbonTab1"), QStringLiteral("RibbonTab2"),
                           QStringLiteral("RibbonTabCZ"), QStringLiteral("RibbonTab3")}));
    EXPECT_EQ(w.ribbon()->barsOf(QStringLiteral("RibbonTab2")),
              (QStringList{QStringLiteral("barSetup"), QStringLiteral("barTest"),
                           QStringLiteral("barLanguage")}));  // barLook: skins not changeable
    EXPECT_EQ(w.ribbon()->currentTab(), QStringLiteral("RibbonTab1"));
}

// --- Edition shaping -----------------------------------------------------------------------

TEST_F(MainWindowTest, ChannelEditionHidesGroupsForGoodAndTrimsTheRibbon) {
    edition([](OEMConfig& e) { e.channelVersion = true; });
    MainWindow w;
    NavGroupModel& g = w.navGroups();
    for (const char* name :
         {"dxNavBarGroupInputSrc", "dxNavBarGroupDec", "dxNavBarGroupVNC", "dxNavBarGroupControl",
          "dxNavBarGroupSceneList", "dxNavBarGroupCustom"}) {
        EXPECT_TRUE(g.isHiddenForGood(QString::fromLatin1(name))) << name;
        w.setGroupState(QString::fromLatin1(name), 1);  // never comes back
        EXPECT_FALSE(g.find(QString::fromLatin1(name))->visible) << name;
    }
    const QStringList tab1 = w.ribbon()->barsOf(QStringLiteral("RibbonTab1"));
    EXPECT_EQ(tab1.value(0), QStringLiteral("barSetup"));
    EXPECT_EQ(tab1.indexOf(QStringLiteral("barLanguage")), tab1.size() - 3);
    EXPECT_FALSE(tab1.contains(QStringLiteral("barWindow")));
    EXPECT_FALSE(tab1.contains(QStringLiteral("barScene")));
    EXPECT_TRUE(w.ribbon()->barsOf(QStringLiteral("RibbonTab2")).isEmpty());
    EXPECT_FALSE(w.ribbon()->isTabVisible(QStringLiteral("RibbonTab2")));
    EXPECT_FALSE(w.action(QStringLiteral("actRefreshScene"))->isVisible());
    EXPECT_FALSE(w.action(QStringLiteral("actInMapDev"))->isVisible());
    EXPECT_FALSE(getOEMConfig().supportInputSrc);
}

struct ShapingCase {
    const char* name;
    std::function<void(OEMConfig&)> edit;
    std::function<void(MainWindow&)> check;
};

class EditionShapingTest : public MainWindowFixture,
                           public ::testing::WithParamInterface<ShapingCase> {};

TEST_P(EditionShapingTest, ShapesTheWindow) {
    edition(GetParam().edit);
    MainWindow w;
    GetParam().check(w);
}

bool hasBar(MainWindow& w, const char* tab, const char* bar) {
    return w.ribbon()->barsOf(QString::fromLatin1(tab)).contains(QString::fromLatin1(bar));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, EditionShapingTest, ::testing::Values(
    ShapingCase{"NoLocalPlayback", [](OEMConfig& e) { e.supportLocPlay = false; }, [](MainWindow& w) {
        EXPECT_FALSE(hasBar(w, "RibbonTab1", "BarControlOpt"));
        EXPECT_TRUE(w.navGroups().isHiddenForGood(QStringLiteral("dxNavBarGroupPTZ")));
    }},
    ShapingCase{"LocalPlayback", [](OEMConfig& e) { e.supportLocPlay = true; }, [](MainWindow& w) {
        EXPECT_TRUE(hasBar(w, "RibbonTab1", "BarControlOpt"));
        EXPECT_FALSE(w.navGroups().isHiddenForGood(QStringLiteral("dxNavBarGroupPTZ")));
    }},
    ShapingCase{"NoLanguageChange", [](OEMConfig& e) { e.allowChangeLang = false; }, [](MainWindow& w) {
        EXPECT_FALSE(hasBar(w, "RibbonTab2", "barLanguage"));
    }},
    ShapingCase{"SkinChange", [](OEMConfig& e) { e.allowChangeSkin = true; }, [](MainWindow& w) {
        EXPECT_TRUE(hasBar(w, "RibbonTab2", "barLook"));
    }},
    ShapingCase{"NoExternalTools", [](OEMConfig& e) { e.supportExtTools = false; }, [](MainWindow& w) {
        EXPECT_FALSE(hasBar(w, "RibbonTab3", "barExtTools"));
    }},
    ShapingCase{"HiddenWindowToolBar", [](OEMConfig& e) { e.hideWndToolBar = true; }, [](MainWindow& w) {
        EXPECT_FALSE(hasBar(w, "RibbonTab1", "barWndOp"));
    }},
    ShapingCase{"Office2003", [](OEMConfig& e) { e.office2003Style = true; }, [](MainWindow& w) {
        EXPECT_FALSE(w.ribbon()->tabHeadersVisible());
        EXPECT_FALSE(w.ribbon()->tabGroupsVisible());
        EXPECT_FALSE(w.ribbon()->quickAccessVisible());
        EXPECT_FALSE(w.classicMenuBar()->isHidden());
        EXPECT_FALSE(w.classicToolBar()->isHidden());
    }},
    ShapingCase{"Ribbon", [](OEMConfig& e) { e.office2003Style = false; }, [](MainWindow& w) {
        EXPECT_TRUE(w.ribbon()->tabHeadersVisible());
        EXPECT_TRUE(w.classicMenuBar()->isHidden());
        EXPECT_TRUE(w.classicToolBar()->isHidden());
        EXPECT_FALSE(w.ribbon()->isTabVisible(QStringLiteral("RibbonTabCZ")));
    }},
    ShapingCase{"StyleCZ", [](OEMConfig& e) { e.styleCZ = true; }, [](MainWindow& w) {
        EXPECT_FALSE(w.ribbon()->isTabVisible(QStringLiteral("RibbonTab1")));
        EXPECT_FALSE(w.ribbon()->isTabVisible(QStringLiteral("RibbonTab2")));
        EXPECT_TRUE(w.ribbon()->isTabVisible(QStringLiteral("RibbonTabCZ")));
        EXPECT_FALSE(w.ribbon()->applicationButtonVisible());
        EXPECT_FALSE(w.ribbon()->quickAccessVisible());
    }},
    ShapingCase{"NetworkServer", [](OEMConfig& e) { e.networkServer = true; }, [](MainWindow& w) {
        EXPECT_TRUE(w.action(QStringLiteral("btnNetworkServer"))->isVisible());
        EXPECT_TRUE(w.navGroups().find(QStringLiteral("dxNavBarGroupMeeting"))->visible);
    }},
    ShapingCase{"NoNetworkServer", [](OEMConfig& e) { e.networkServer = false; }, [](MainWindow& w) {
        EXPECT_FALSE(w.action(QStringLiteral("btnNetworkServer"))->isVisible());
        EXPECT_FALSE(w.navGroups().find(QStringLiteral("dxNavBarGroupMeeting"))->visible);
    }},
    ShapingCase{"NoPlans", [](OEMConfig& e) { e.supportProject = false; }, [](MainWindow& w) {
        EXPECT_TRUE(w.navGroups().isHiddenForGood(QStringLiteral("dxNavBarGroupProject")));
    }},
    ShapingCase{"SceneListFollowsTheEdition", [](OEMConfig& e) { e.supportSceneList = false; }, [](MainWindow& w) {
        EXPECT_FALSE(w.navGroups().find(QStringLiteral("dxNavBarGroupSceneList"))->visible);
        EXPECT_EQ(w.navGroups().wish(QStringLiteral("dxNavBarGroupSceneList")), false);
    }},
    ShapingCase{"DecoderGroupWaitsForInputs", [](OEMConfig& e) { e.supportDecoder = true; }, [](MainWindow& w) {
        EXPECT_FALSE(w.navGroups().find(QStringLiteral("dxNavBarGroupDec"))->visible);
        EXPECT_FALSE(w.navGroups().isHiddenForGood(QStringLiteral("dxNavBarGroupDec")));
    }},
    ShapingCase{"NoScreenCapture", [](OEMConfig& e) { e.supportVNC = false; }, [](MainWindow& w) {
        EXPECT_TRUE(w.navGroups().isHiddenForGood(QStringLiteral("dxNavBarGroupVNC")));
        EXPECT_EQ(w.messenger(), nullptr);
        EXPECT_FALSE(w.timer(QStringLiteral("tmrVNC"))->isActive());
    }}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// --- Listeners -----------------------------------------------------------------------------

TEST_F(MainWindowTest, NameListenerTakesThePortOfTheFile) {
    const quint16 port = vx::test::freeUdpPort();
    root.write(QStringLiteral("NCSE.txt"), QByteArray::number(port) + "\r\n");
    config([](EncryptIniFile& c) {
        c.writeBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), true);
    });
    MainWindow w;
    ASSERT_NE(w.nameListener(), nullptr);
    EXPECT_EQ(w.nameListener()->localPort(), port);
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

TEST_F(MainWindowTest, NameListenerReportsABindFailure) {
    QUdpSocket occupier;
    if (!occupier.bind(QHostAddress::AnyIPv4, 65535))
        GTEST_SKIP() << "port 65535 is in use";
    config([](EncryptIniFile& c) {
        c.writeBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), true);
        c.writeInteger(QStringLiteral("NCSE"), QStringLiteral("Port"), 65535);
    });
    MainWindow w;
    ASSERT_NE(w.nameListener(), nullptr);
    EXPECT_EQ(w.nameListener()->state(), QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(
        w.statusBar()->currentMessage().contains(QStringLiteral("通道名称接收端口无法打开")));
    EXPECT_TRUE(w.statusBar()->currentMessage().contains(QStringLiteral("65535")));
}

class FailingWebService : public RemoteControlService {
public:
    explicit FailingWebService(ServiceStart answer) : answer_(std::move(answer)) {}
    ServiceStart startWebService(int port) override {
        ports.append(port);
        return answer_;
    }
    QList<int> ports;

private:
    ServiceStart answer_;
};

TEST_F(MainWindowTest, WebServiceFailureIsReported) {
    MainServices s;
    // The service names the address and port it was to listen on (here a moved port): the
    // message names those and no other port.
    auto web = std::make_unique<FailingWebService>(
        ServiceStart::failed(QStringLiteral("192.0.2.7:7001: in use")));
    FailingWebService* raw = web.get();
    s.remoteControl = std::move(web);
    MainWindow w(std::move(s));
    EXPECT_EQ(raw->ports, QList<int>{6060});
    const QString shown = w.statusBar()->currentMessage();
    EXPECT_TRUE(shown.contains(QStringLiteral("(192.0.2.7:7001: in use)"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("6060"))) << shown.toStdString();
}

TEST_F(MainWindowTest, UnavailableWebServiceIsNoFailure) {
    MainWindow w;
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());
}

// --- Status bar and busy counter -----------------------------------------------------------

TEST_F(MainWindowTest, StatusPanelsProgressAndBusyCounter) {
    MainWindow w;
    w.setStatusText(0, QStringLiteral("ID: 1-2-3-4"));
    EXPECT_EQ(w.statusText(0), QStringLiteral("ID: 1-2-3-4"));
    EXPECT_EQ(w.statusText(9), QString());
    w.setProgress(150);
    EXPECT_EQ(w.progress(), 0);  // at or past the end: the job is over
    Q_EMIT getDeviceMagr().progress(40);
    EXPECT_EQ(w.progress(), 40);
    w.beginBusy();
    w.beginBusy();
    w.endBusy();
    EXPECT_TRUE(w.isBusy());
    w.endBusy();
    w.endBusy();
    EXPECT_FALSE(w.isBusy());
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(w.canvas(g)->group(), g);
    EXPECT_EQ(w.canvas(4), nullptr);
}

TEST_F(MainWindowTest, StatusTextsTurnWhiteUnderABlackSkin) {
    MainWindow w;
    w.setStatusText(0, QStringLiteral("ID: 1-2-3-4"));
    auto* panel = w.statusBar()->findChild<QWidget*>(QStringLiteral("StatusPanel0"));
    ASSERT_NE(panel, nullptr);
    panel->resize(150, 22);
    const auto brightPixels = [panel] {
        QImage image(panel->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        panel->render(&image, {}, {}, QWidget::DrawChildren);
        int bright = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                bright += qGray(image.pixel(x, y)) > 200;
        return bright;
    };
    w.setStatusSkinName(QStringLiteral("Office2007Blue"));
    EXPECT_EQ(brightPixels(), 0);
    w.setStatusSkinName(QStringLiteral("Office2007Black"));
    EXPECT_GT(brightPixels(), 0);
}

// A message or a panel text longer than the room the status bar gives it is cut there: the
// whole text is the tool tip while it shows.
TEST_F(MainWindowTest, CutStatusTextsCanBeReadWholeAsToolTips) {
    MainWindow w;
    w.resize(800, 600);
    QStatusBar* bar = w.statusBar();
    const QString message = QStringLiteral(
        "The controller did not confirm the window command wrot (sent 3 times); the windows of "
        "its group were read again from the controller. The controller did not confirm the "
        "window command wmov (sent 3 times); the windows of its group were read again.");
    ASSERT_GT(bar->fontMetrics().horizontalAdvance(message), w.width()) << "the text fits";
    bar->showMessage(message);
    EXPECT_EQ(bar->toolTip(), message);
    bar->clearMessage();
    EXPECT_TRUE(bar->toolTip().isEmpty()) << "a gone message still shows";

    auto* panel = bar->findChild<QWidget*>(QStringLiteral("StatusPanel0"));
    ASSERT_NE(panel, nullptr);
    w.setStatusText(0, message);
    w.show();
    bar->layout()->activate();
    ASSERT_GT(panel->fontMetrics().horizontalAdvance(message), panel->width());
    EXPECT_EQ(panel->toolTip(), message);
    w.setStatusText(0, QString());
    EXPECT_TRUE(panel->toolTip().isEmpty());
}

// A plan's outcome in its panel is read whole on the console's screen; the panels give the
// room back when their texts are short.
TEST_F(MainWindowTest, StatusPanelsGrowToTheirTextsWhileTheBarHasRoom) {
    MainWindow w;
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    QStatusBar* bar = w.statusBar();
    const struct {
        int panel;
        QString text;
    } cases[] = {
        {int(StatusPanel::DeviceId), QStringLiteral("No controller connected")},
        {int(StatusPanel::Plan), QStringLiteral("Plan 演练预案: scene 9 was not recalled.")},
        {int(StatusPanel::Plan), QStringLiteral("预案 演练预案 的场景 9 没有调用。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto* panel = bar->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(c.panel));
        ASSERT_NE(panel, nullptr);
        w.setStatusText(c.panel, c.text);
        bar->layout()->activate();
        EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance(c.text) + 5);
        EXPECT_LE(w.width(), MainWindow::kDefaultWidth);
        w.setStatusText(c.panel, QStringLiteral("ID: 1"));
        bar->layout()->activate();
        EXPECT_EQ(panel->width(), 150);
        w.setStatusText(c.panel, QString());
    }
}

// However long the plan line grows, the hot-standby state beside it is read whole on the
// console's screen in each shipped language; the plan line is cut (its tool tip whole).
TEST_F(MainWindowTest, ALongPlanLineLeavesTheHotStandbyStateWhole) {
    MainWindow w;
    w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    w.show();
    QStatusBar* bar = w.statusBar();
    auto* plan =
        bar->findChild<QWidget*>(QStringLiteral("StatusPanel%1").arg(int(StatusPanel::Plan)));
    auto* standby = bar->findChild<QWidget*>(
        QStringLiteral("StatusPanel%1").arg(int(StatusPanel::HotStandby)));
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(standby, nullptr);
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        SCOPED_TRACE(s.folder);
        const QString state = s.file.value(QStringLiteral("SDuleWorkMode"))
                                  .replace(QStringLiteral("%d"), QStringLiteral("1"))
                                  .replace(QStringLiteral("%s"), QStringLiteral("ON"));
        const QString notice = s.file.value(QStringLiteral("SProjectSceneNotRecalled"))
                                   .replace(QStringLiteral("%s"), QStringLiteral("演练预案 Drill"))
                                   .replace(QStringLiteral("%d"), QStringLiteral("9"));
        ASSERT_FALSE(state.isEmpty());
        ASSERT_FALSE(notice.isEmpty());
        const QString planLine = QStringList{notice, notice, notice, notice}.join(u' ');
        w.setStatusText(int(StatusPanel::HotStandby), state);
        w.setStatusText(int(StatusPanel::Plan), planLine);
        bar->layout()->activate();
        EXPECT_GE(standby->width(), standby->fontMetrics().horizontalAdvance(state) + 5);
        EXPECT_GE(plan->width(), 150);
        EXPECT_EQ(plan->toolTip(), planLine);
        EXPECT_LE(w.width(), MainWindow::kDefaultWidth);
        w.setStatusText(int(StatusPanel::Plan), QString());
        w.setStatusText(int(StatusPanel::HotStandby), QString());
    }
}

// The hot-standby state with the relay's reason in it once pushed the zoom slider off the
// status bar: the zoom bar keeps its place whole, and the state takes the room left, read
// whole in its tool tip where it is cut; at the console's default size and at 1920 pixels
// (the width a 1920x1080 screen gives at scale 1.5).
TEST_F(MainWindowTest, ALongHotStandbyStateLeavesTheZoomBarInView) {
    MainWindow w;
    w.show();
    QStatusBar* bar = w.statusBar();
    auto* standby = bar->findChild<QWidget*>(
        QStringLiteral("StatusPanel%1").arg(int(StatusPanel::HotStandby)));
    auto* zoom = bar->findChild<QSlider*>(QStringLiteral("tbDispRate"));
    ASSERT_NE(standby, nullptr);
    ASSERT_NE(zoom, nullptr);
    for (const int width : {MainWindow::kDefaultWidth, 1280}) {
        w.resize(width, MainWindow::kDefaultHeight);
        for (const test::ShippedLanguage& s : test::shippedLanguages()) {
            SCOPED_TRACE(std::string(s.folder) + " at " + std::to_string(width));
            const QString reason = s.file.value(QStringLiteral("SHsRelayNoConnection"))
                                       .replace(QStringLiteral("%s"), QStringLiteral("192.168.100.200:27108"));
            const QString state = s.file.value(QStringLiteral("SHsStatusNoRelay"))
                                      .replace(QStringLiteral("%d"), QStringLiteral("1"))
                                      .replace(QStringLiteral("%s"), reason);
            ASSERT_FALSE(reason.isEmpty());
            w.setStatusText(int(StatusPanel::DeviceId), QStringLiteral("Controller 1-2-3-4"));
            w.setStatusText(int(StatusPanel::HotStandby), state);
            test::pumpUntil([] { return false; }, 50);
            bar->layout()->activate();
            const QRect onBar(zoom->mapTo(bar, QPoint(0, 0)), zoom->size());
            EXPECT_TRUE(zoom->isVisible());
            EXPECT_TRUE(bar->rect().contains(onBar))
                << "zoom slider at " << onBar.x() << "," << onBar.y() << " " << onBar.width()
                << "x" << onBar.height() << " in a bar " << bar->width() << " wide";
            EXPECT_EQ(standby->toolTip(), state);
            EXPECT_GE(standby->width(), 150);
            w.setStatusText(int(StatusPanel::HotStandby), QString());
        }
    }
    w.setSilent(true);
}

// What the links tell on the status line (the window command watch's texts, a serial port
// that went away) is read whole there in each shipped language, at the window's default size:
// on the message's one line. A port's path may be long (the stable names under
// /dev/serial run past 80 characters): the path gives way in its middle, the rest of the text
// stays whole. A source the busy link keeps off the wall is told there only.
TEST_F(MainWindowTest, LinkTextsAreReadWholeOnTheStatusLine) {
    MainWindow w;
    ConsoleStatusBar* bar = shownAtDefaultSize(w);
    ASSERT_NE(bar, nullptr);
    const QWidget* progress = bar->findChild<QWidget*>(QStringLiteral("pbProgress"));
    ASSERT_NE(progress, nullptr);
    std::vector<QString> names;
    for (const RegisteredText& t : windowCommandWatchTexts())
        names.push_back(QString::fromLatin1(t.name));
    std::vector<QString> portNames;
    for (const char* port : {"SComInvalid", "SMatrixComInvalid", "SMyComInvalid"})
        portNames.push_back(QString::fromLatin1(port));
    for (const RegisteredText& t : DeviceMagr::devicePortTexts()) {
        if (QByteArray(t.name).endsWith("Invalid"))
            portNames.push_back(QString::fromLatin1(t.name));
    }
    const QString paths[] = {
        QStringLiteral("/dev/ttyUSB0"),
        QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-"
                       "if00-port0"),
        QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.4.1:1.0-port0") +
            QString(200, u'x'),
    };
    // The texts with typical values: window 12 (then three sends), its move frame; a matrix's
    // port at each path.
    struct Row {
        QString name;
        QString text;
        QString path;
    };
    for (const test::ShippedLanguage& s : test::shippedLanguages()) {
        std::vector<Row> rows;
        for (const QString& name : names) {
            QString text = s.file.value(name);
            ASSERT_FALSE(text.isEmpty()) << name.toStdString();
            for (int numbers = 0; text.contains(QStringLiteral("%d")) || text.contains(QStringLiteral("%s"));) {
                const qsizetype d = text.indexOf(QStringLiteral("%d"));
                const qsizetype f = text.indexOf(QStringLiteral("%s"));
                if (d >= 0 && (f < 0 || d < f))
                    text.replace(d, 2, numbers++ == 0 ? QStringLiteral("12") : QStringLiteral("3"));
                else
                    text.replace(f, 2, QStringLiteral("<move,12,1,0,0,1920,1080>"));
            }
            rows.push_back({name, text, QString()});
        }
        for (const QString& name : portNames) {
            const QString format = s.file.value(name);
            ASSERT_FALSE(format.isEmpty()) << name.toStdString();
            for (const QString& path : paths) {
                const QString text = format.contains(QStringLiteral("%2"))
                                         ? QString(format).arg(QStringLiteral("VGA"), path)
                                         : QString(format).arg(path);
                rows.push_back({name, text, path});
            }
        }
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(s.folder) + " " + row.name.toStdString() + " " +
                         row.path.toStdString());
            const QString whole = row.text.simplified();
            const QString shown = w.statusLineText(row.text, row.path);
            bar->showMessage(shown);
            bar->layout()->activate();
            EXPECT_LE(bar->fontMetrics().horizontalAdvance(shown) +
                          MainWindow::kStatusMessageInset,
                      bar->messageWidth())
                << shown.toStdString();
            if (row.path.isEmpty()) {
                EXPECT_EQ(shown, whole);
                continue;
            }
            // Everything but the path is there as it is; the path keeps enough of each end to
            // be known (here its folder and its device's number).
            const qsizetype at = whole.indexOf(row.path);
            ASSERT_GE(at, 0);
            const QString after = whole.mid(at + row.path.size());
            EXPECT_TRUE(shown.startsWith(whole.left(at) + row.path.left(12))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(row.path.right(12) + after)) << shown.toStdString();
        }
    }
}

TEST_F(MainWindowTest, TimersOfTheTable) {
    MainWindow w;
    EXPECT_TRUE(w.timer(QStringLiteral("tmrStatus"))->isActive());
    EXPECT_EQ(w.timer(QStringLiteral("tmrStatus"))->interval(), 5000);
    EXPECT_FALSE(w.timer(QStringLiteral("tmrCheckTcpLink"))->isActive());
    EXPECT_EQ(w.timer(QStringLiteral("JoystickTimer"))->interval(), 100);
    EXPECT_EQ(w.timer(QStringLiteral("nothing")), nullptr);
}

TEST_F(MainWindowTest, ModuleSwitchShowsAndHidesTheNavigationBar) {
    MainWindow w;
    auto* modules = qobject_cast<QCheckBox*>(w.ribbon()->itemWidget(QStringLiteral("chkList")));
    ASSERT_NE(modules, nullptr);
    EXPECT_TRUE(modules->isChecked());
    EXPECT_FALSE(w.navBar()->isHidden());
    modules->setChecked(false);
    EXPECT_TRUE(w.navBar()->isHidden());
    modules->setChecked(true);
    EXPECT_FALSE(w.navBar()->isHidden());
}

}  // namespace
}  // namespace vx

// The display walls in the main window: the wall mode reaches the canvas, direct-mode cells
// are painted from the panels' state, the canvas's screen menu switches the selected cells,
// monitors of a side wall show their panel numbers and are renamed and stored.

#include "main/shell/window_display_walls.h"
#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_scr_registry.h"
#include "drivers/panels/wall_link_dialog.h"
#include "foundation/app/data_root.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/modal_driver.h"
#include "foundation/users/user_mgr.h"
#include "drivers/panels/wall_screen_menus.h"
#include "foundation/delphi/color.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "main/connection/controller_connection.h"
#include "main/look/language_list.h"
#include "main/look/shell_texts.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/support/prompt_recorder.h"
#include "wall/wnd_mgr.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTest>
#include <QRegularExpression>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

namespace vx {
namespace {

// The main window with its controller link, wall operations and display walls wired up.
struct WindowWithWalls {
    explicit WindowWithWalls(DeviceMagr& magr)
        : wired(w, magr, ConnectionOptions{}), ops(w, magr, wired.connection().info()),
          walls(w, wired, ops.operations()) {}
    MainWindow w;
    WindowConnection wired;
    WindowWallOps ops;
    WindowDisplayWalls walls;
};

class WindowDisplayWallsTest : public test::UnlinkedWindowFixture {
protected:
    void SetUp() override {
        UnlinkedWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportLargeScr = true; });
        installLargeScrRegistry();
        setLargeControlFactory([this](int kind, int group) -> std::unique_ptr<LargeControl> {
            LargeRuntime::Options o;
            o.relayBasePort = 0;
            o.deviceSend = [this](const QByteArray& b, ComType) {
                if (!linkUp)
                    return false;
                sent << QString::fromLatin1(b.toHex(' ').toUpper());
                return true;
            };
            return std::make_unique<LargeRuntime>(kind, group, o);
        });
        freeLargeConfigs();
        LargeConfig* c = getLargeConfig(0, 0);
        c->factory = QStringLiteral("Korvane");
        c->useCmdDelay = true;
        c->cmdDelay = 0;
        c->allowOpenClose = true;
        c->allowOpenCloseCell = true;
        c->channels = {LargeChannel::lcDVI, LargeChannel::lcHDMI};
        IniSetting& s = getIniSetting();
        s.scrLine[0] = 2;
        s.scrColumn[0] = 2;
    }
    void TearDown() override {
        setLargeControlFactory({});
        freeLargeConfigs();
        UnlinkedWindowFixture::TearDown();
    }
    QStringList sent;
    bool linkUp = true;  // the panels' link takes their commands
};

// A button that shows no word (a sign: "≡", "-", "+", "...", the display-wall panel's float
// and close buttons) says what it does in its tool tip, in each shipped language: the
// program menu, the zoom buttons and the panel's title buttons once had none, or "-" and "+".
TEST_F(WindowDisplayWallsTest, EveryButtonThatShowsNoWordHasAToolTipWithWords) {
    WindowWithWalls x(*magr);
    x.w.show();
    test::pumpUntil([] { return false; }, 50);
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    static const QRegularExpression kWord(QStringLiteral("\\p{L}{2}"));
    for (const int code : {2052, 1033}) {
        SCOPED_TRACE(code == 1033 ? "in English" : "in Chinese");
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(code)));
        translateMainWindow(x.w, manager);
        QStringList checked;
        for (const QAbstractButton* b : x.w.findChildren<QAbstractButton*>()) {
            if (!b->isVisibleTo(&x.w) || b->text().remove(u'&').contains(kWord))
                continue;
            const QString name = (b->objectName().isEmpty()
                                      ? QString::fromLatin1(b->metaObject()->className())
                                      : b->objectName()) +
                                 QStringLiteral(" in ") + b->parentWidget()->objectName();
            checked << name;
            EXPECT_TRUE(b->toolTip().contains(kWord))
                << name.toStdString() << " shows \"" << b->text().toStdString()
                << "\" with the tool tip \"" << b->toolTip().toStdString() << "\"";
        }
        for (const char* expected : {"ApplicationButton", "qt_dockwidget_floatbutton",
                                     "qt_dockwidget_closebutton"})
            EXPECT_TRUE(checked.filter(QString::fromLatin1(expected)).size() == 1) << expected;
    }
    manager.setLanguagePath(QStringLiteral("/nonexistent"));
    resourceTexts().reset();
    x.w.setSilent(true);
}

// Forward Tab once stuck on the wall tabs' bar, hidden (one wall group) and 0x0: the canvas,
// the log and the display-wall panel could never be reached by the keyboard. Tab goes round
// the window through all three and never rests on a control that cannot be seen.
TEST_F(WindowDisplayWallsTest, ForwardTabReachesTheCanvasTheLogAndTheWallPanel) {
    WindowWithWalls x(*magr);
    x.w.show();
    x.w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&x.w));
    x.wired.updateGroupTabs();  // one wall group: no tabs shown
    ASSERT_FALSE(x.w.wallTabs()->tabBar()->isVisible());
    x.w.logPanel()->show();
    test::pumpUntil([] { return false; }, 50);
    QWidget* start = x.w.navBar()->header(nav_group::kControl);
    ASSERT_NE(start, nullptr);
    start->setFocus(Qt::TabFocusReason);
    QWidget* dock = x.w.findChild<QDockWidget*>(QStringLiteral("dockDisplayWall"));
    ASSERT_NE(dock, nullptr);
    bool canvas = false, log = false, panel = false;
    QStringList path;
    for (int press = 0; press < 400 && !(canvas && log && panel); ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &x.w, Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "after " << press + 1 << " presses";
        path << at->objectName();
        if (path.size() > 12)
            path.removeFirst();
        ASSERT_TRUE(at->isVisible() && !at->size().isEmpty())
            << "Tab rests on " << at->metaObject()->className() << " \""
            << at->objectName().toStdString() << "\", which cannot be seen, after: "
            << path.join(QStringLiteral(" > ")).toStdString();
        canvas = canvas || at == x.w.canvas(0);
        log = log || at == x.w.logList();
        panel = panel || dock->isAncestorOf(at);
    }
    EXPECT_TRUE(canvas) << path.join(QStringLiteral(" > ")).toStdString();
    EXPECT_TRUE(log) << path.join(QStringLiteral(" > ")).toStdString();
    EXPECT_TRUE(panel) << path.join(QStringLiteral(" > ")).toStdString();
    x.w.setSilent(true);
}

TEST_F(WindowDisplayWallsTest, DirectModeCellsArePaintedAndSwitchedFromTheCanvasMenu) {
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    LargeControl* c = walls.walls().control(0, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->rows(), 2);
    WndMgr& canvas = *w.canvas(0);

    w.action(QStringLiteral("actModeScreen"))->trigger();
    EXPECT_TRUE(canvas.channelMode());
    EXPECT_TRUE(w.action(QStringLiteral("actModeScreen"))->isChecked());

    TColor color = colors::clNone;
    QString text;
    BorderFlags borders;
    walls.cellPaint(&canvas, 0, 1, color, text, borders);
    EXPECT_EQ(color, fromRrggbb(0x808080));  // off
    EXPECT_EQ(text, QStringLiteral("屏幕状态: [关闭]\n当前通道: [DVI]"));

    // No cell range: no menu; a range of two cells: the group's menu with tiling offers.
    EXPECT_FALSE(walls.openCellMenu(0, false));
    ASSERT_TRUE(walls.walls().openCloseAll(0, true, 0, true));
    canvas.setCellRange(Rect(0, 0, 1, 0));
    canvas.setCellRangeKind(0);
    ASSERT_TRUE(walls.openCellMenu(0, false));
    QMenu* menu = walls.menus().menu(0, 0);
    QAction* hdmi = menu->findChild<QAction*>(QStringLiteral("channel134"));
    ASSERT_NE(hdmi, nullptr);
    sent.clear();
    hdmi->trigger();
    EXPECT_EQ(sent.size(), 4);  // two parts per cell
    EXPECT_EQ(c->readCellInfo(1, 2).channel, 34);
    EXPECT_EQ(c->readCellInfo(2, 2).channel, 30);
    walls.cellPaint(&canvas, 0, 1, color, text, borders);
    // These panels never answer: the power is shown as sent, not as a state they confirmed.
    EXPECT_EQ(text, QStringLiteral("屏幕状态: [开启]（已发命令，屏幕不应答，未确认）\n当前通道: [HDMI]"));
    EXPECT_NE(color, fromRrggbb(0x808080));

    // Window mode: the canvas shows windows again and has no cell menu.
    w.action(QStringLiteral("actModeWindow"))->trigger();
    EXPECT_FALSE(canvas.channelMode());
    EXPECT_FALSE(walls.openCellMenu(0, false));
}

// However a job that moves the progress bar ends (a panel operation carried out or with its
// panels not reached, a controller batch taken or not), the bar is empty afterwards; while a
// batch runs it shows how far it got.
TEST_F(WindowDisplayWallsTest, TheProgressBarIsEmptyAfterEveryEndOfAJob) {
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    LargeControl* c = walls.walls().control(0, 0);
    ASSERT_NE(c, nullptr);
    const struct {
        const char* what;
        bool linkUp;
        std::function<bool()> run;
    } jobs[] = {
        {"panel power carried out", true,
         [&] { return walls.walls().openCloseCells(*c, Rect(1, 1, 2, 1), true); }},
        {"panel power not reached", false,
         [&] { return walls.walls().openCloseCells(*c, Rect(1, 1, 2, 1), false); }},
        {"panel input not reached", false,
         [&] { return walls.walls().switchChannel(*c, Rect(1, 1, 2, 2), 34, false); }},
        {"controller batch", true,
         [&] {
             // The device manager ends a batch at 100 when the controller took it, at 0 when not.
             Q_EMIT getDeviceMagr().progress(0);
             Q_EMIT getDeviceMagr().progress(50);
             const bool midway = w.progress() == 50;
             Q_EMIT getDeviceMagr().progress(100);
             return midway;
         }},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.what);
        linkUp = job.linkUp;
        w.setProgress(30);
        ASSERT_TRUE(job.run());
        ASSERT_TRUE(test::pumpUntil([&] { return !c->isBusy(); }));
        EXPECT_EQ(w.progress(), 0);
    }
}

// A cell menu asked for while the wall carries out an operation opens: its commands tell that
// the wall is busy (a right click that shows nothing leaves the operator guessing).
TEST_F(WindowDisplayWallsTest, ACellMenuAskedForWhileTheWallIsBusyOpens) {
    getLargeConfig(0, 0)->cmdDelay = 60000;  // the first command waits: the wall stays busy
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    LargeControl* c = walls.walls().control(0, 0);
    ASSERT_NE(c, nullptr);
    WndMgr& canvas = *w.canvas(0);
    w.action(QStringLiteral("actModeScreen"))->trigger();
    canvas.setCellRange(Rect(0, 0, 1, 0));
    canvas.setCellRangeKind(0);
    ASSERT_TRUE(walls.walls().openCloseCells(*c, Rect(1, 1, 1, 1), true));
    ASSERT_TRUE(c->isBusy());
    EXPECT_TRUE(walls.openCellMenu(0, false));
}

// The window's commands for the current wall's panels (the ribbon's and the screen control
// group's) while the wall carries out an operation: each says the wall is busy and that
// nothing was sent; nothing is sent and the wall mode, its ticks and the canvas stay.
TEST_F(WindowDisplayWallsTest, EveryWallCommandOfTheWindowWhileTheWallIsBusySaysSo) {
    getLargeConfig(0, 0)->cmdDelay = 60000;  // the first command waits: the wall stays busy
    getLargeConfig(0, 0)->allowAutoAdjust = true;
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    LargeControl* c = walls.walls().control(0, 0);
    ASSERT_NE(c, nullptr);
    test::PromptRecorder prompts;
    ASSERT_TRUE(walls.walls().openCloseCells(*c, Rect(1, 1, 1, 1), true));
    ASSERT_TRUE(c->isBusy());
    const QString told = QStringLiteral("I:") + displayWallBusyText(0);
    const bool direct = c->isChannelMode();
    const bool canvasDirect = w.canvas(0)->channelMode();
    const bool screenTicked = w.action(QStringLiteral("actModeScreen"))->isChecked();
    const bool windowTicked = w.action(QStringLiteral("actModeWindow"))->isChecked();
    for (const char* name : {"actScrOpen", "actScrClose", "actModeScreen", "actModeWindow",
                             "actScreenAdjust", "actScreenAutoColor", "btnLamp0", "btnLamp1",
                             "btnLamp2", "btnLamp3"}) {
        SCOPED_TRACE(name);
        QAction* a = w.action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        sent.clear();
        const qsizetype before = prompts.summary().size();
        a->trigger();
        EXPECT_TRUE(sent.isEmpty()) << sent.join(u' ').toStdString();
        EXPECT_EQ(prompts.summary().mid(before), QStringList{told});
        EXPECT_EQ(c->isChannelMode(), direct);
        EXPECT_EQ(w.canvas(0)->channelMode(), canvasDirect);
        EXPECT_EQ(w.action(QStringLiteral("actModeScreen"))->isChecked(), screenTicked);
        EXPECT_EQ(w.action(QStringLiteral("actModeWindow"))->isChecked(), windowTicked);
    }
}

// The boxes as the operator sees them: those asked and waited for (modal), and those asked
// for later that are still open (until taken back).
class WallBoxes : public PromptService {
public:
    PromptButton ask(const PromptRequest& r) override {
        modal << r.text;
        return r.defaultButton;
    }
    void askLater(const PromptRequest& r, std::function<void(PromptButton)>) override {
        open << r.text;
    }
    void withdrawLater(const QString& text) override { open.removeAll(text); }
    QStringList modal;
    QStringList open;
};

// Panels whose commands are answered (NEC) on a link that takes the commands and brings no
// answer in time. An operation's outcome is told in one box that does not stop the operator,
// the wall notice still up (a busy notice, an earlier outcome) giving way to it, so one stands
// at a time; no box waits for an answer on these paths. A screen whose power-on went out
// unanswered may be on: it is not told as off, its next command goes out. Late answers
// arriving together are told in one status-line notice naming the screens.
TEST_F(WindowDisplayWallsTest, OneWallNoticeStandsAtATimeAndLateAnswersTogetherAreToldOnce) {
    root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=200\r\n");
    std::deque<QByteArray> answers;  // what the panels' link brings, one answer a read
    setLargeControlFactory([&](int kind, int group) -> std::unique_ptr<LargeControl> {
        LargeRuntime::Options o;
        o.relayBasePort = 0;
        o.deviceSend = [](const QByteArray&, ComType) { return true; };
        o.deviceRead = [&answers](ComType) -> std::optional<QByteArray> {
            if (answers.empty())
                return std::nullopt;
            const QByteArray a = answers.front();
            answers.pop_front();
            return a;
        };
        o.deviceLineReplies = [](ComType) { return true; };
        return std::make_unique<LargeRuntime>(kind, group, o);
    });
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->factory = QStringLiteral("NEC");
    cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcHDMI};
    auto boxes = std::make_shared<WallBoxes>();
    const std::shared_ptr<PromptService> previous = setPromptService(boxes);
    {
        WindowWithWalls window(*magr);
        auto& [w, wired, ops, walls] = window;
        LargeControl* c = walls.walls().control(0, 0);
        ASSERT_NE(c, nullptr);
        QStringList messages;
        QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&](const QString& m) {
            if (!m.isEmpty())
                messages << m;
        });

        ASSERT_TRUE(walls.walls().openCloseCells(*c, Rect(1, 1, 2, 2), true));
        w.action(QStringLiteral("actScrClose"))->trigger();
        EXPECT_EQ(boxes->open, QStringList{displayWallBusyText(0)});
        ASSERT_TRUE(test::pumpUntil([&] { return !c->isBusy(); }, 20000));
        EXPECT_EQ(boxes->open,
                  QStringList{DisplayWalls::unconfirmedText(QStringLiteral("1,2,3,4"))});

        // Their power-on may have taken effect: the next operation is not refused as for
        // screens that are off; it goes out, unanswered too.
        ASSERT_TRUE(
            walls.walls().switchChannel(*c, Rect(1, 1, 1, 2), int(LargeChannel::lcVGA), false));
        ASSERT_TRUE(test::pumpUntil([&] { return !c->isBusy(); }, 20000));
        const QString unconfirmedInputs = DisplayWalls::unconfirmedText(QStringLiteral("1,3"));
        EXPECT_EQ(boxes->open, QStringList{unconfirmedInputs});
        EXPECT_EQ(boxes->modal, QStringList{});

        // The four power commands are answered at once.
        messages.clear();
        for (int n = 0; n < 4; ++n)
            answers.push_back("answer");
        ASSERT_TRUE(test::pumpUntil([&] { return !messages.isEmpty(); }, 10000));
        test::pumpUntil([] { return false; }, 1000);  // anything told after it
        EXPECT_EQ(messages, QStringList{DisplayWalls::lateAnswerText(QStringLiteral("1,2,3,4"))});
        EXPECT_TRUE(c->readCellInfo(2, 2).isOn);
        EXPECT_EQ(boxes->modal, QStringList{});
        // Screens 1 and 3 answered: the notice of their unanswered input switch goes.
        EXPECT_EQ(boxes->open, QStringList{});

        // The notice of screens that did not answer goes once they all answered; while one
        // has not, it stays.
        for (const bool all : {false, true}) {
            SCOPED_TRACE(all ? "all answer" : "one does not");
            ASSERT_TRUE(
                walls.walls().switchChannel(*c, Rect(1, 1, 1, 2), int(LargeChannel::lcVGA), false));
            ASSERT_TRUE(test::pumpUntil([&] { return !c->isBusy(); }, 20000));
            const QString unconfirmed = DisplayWalls::unconfirmedText(QStringLiteral("1,3"));
            EXPECT_EQ(boxes->open, QStringList{unconfirmed});
            messages.clear();
            // Answers settle the oldest commands first: screen 1's of the input switch after
            // the power-on, then screen 3's and those of the rounds here. An answer to a
            // command a later one replaced is not the screen's state and is not told.
            for (int n = 0; n < (all ? 5 : 1); ++n)
                answers.push_back("answer");
            if (all) {
                ASSERT_TRUE(test::pumpUntil([&] { return !messages.isEmpty(); }, 10000));
            }
            test::pumpUntil([] { return false; }, 700);
            if (!all) {
                EXPECT_EQ(messages, QStringList{});
            }
            EXPECT_EQ(boxes->open, all ? QStringList{} : QStringList{unconfirmed});
        }
        EXPECT_EQ(boxes->modal, QStringList{});
    }
    setPromptService(previous);
}

TEST_F(WindowDisplayWallsTest, SettingsDisplayWallSetsTheMainWallsLinkAndExportsIt) {
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    const QString exported = configFile(QStringLiteral("Config2.ini"));
    QFile::remove(exported);
    QAction* action = w.action(QStringLiteral("actSetupLargeScr"));
    ASSERT_NE(action, nullptr);

    // An operator is refused before any dialog opens.
    userMgr().CurrentUser = QStringLiteral("someone");
    userMgr().CurrentUserMode = 2;
    {
        test::ModalDriver<WallLinkDialog> driver([](WallLinkDialog& d) { d.reject(); }, 300);
        action->trigger();
        EXPECT_FALSE(driver.acted());
    }
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Error);

    // An administrator gets the link dialog; Cancel exports nothing.
    userMgr().CurrentUserMode = 0;
    {
        test::ModalDriver<WallLinkDialog> driver([](WallLinkDialog& d) { d.reject(); });
        action->trigger();
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_FALSE(QFile::exists(exported));
    // OK exports the link with the wall's size and sets the wall up again.
    {
        test::ModalDriver<WallLinkDialog> driver([](WallLinkDialog& d) { d.accept(); });
        action->trigger();
        EXPECT_TRUE(driver.acted());
    }
    EXPECT_EQ(prompts.shown().size(), 1u) << prompts.summary().join(u'\n').toStdString();
    IniFile ini;
    ASSERT_TRUE(ini.load(exported));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Option"), QStringLiteral("ScrLine"), 0), 2);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Option"), QStringLiteral("ScrColumn"), 0), 2);
    ASSERT_NE(walls.walls().control(0, 0), nullptr);
}

// A user switch without wall groups sets up no wall again; the display-wall panel still shows
// the new user's buttons: the wall link settings for administrators only, the wall's power
// not under the minimal permits.
TEST_F(WindowDisplayWallsTest, PanelButtonsFollowTheUserAfterASwitch) {
    edition([](OEMConfig& e) { e.minUserPermit = true; });
    const struct {
        int from;
        int to;
    } switches[] = {{0, 2}, {2, 0}, {0, 1}};
    for (const auto& change : switches) {
        SCOPED_TRACE(
            QStringLiteral("user mode %1 to %2").arg(change.from).arg(change.to).toStdString());
        userMgr().CurrentUser = QStringLiteral("desk");
        userMgr().CurrentUserMode = change.from;
        WindowWithWalls window(*magr);
        auto& [w, wired, ops, walls] = window;
        WindowUiState ui(w, wired.connection().info());
        walls.followUserSwitches(ui);
        QToolButton* link = walls.panel()->button(QStringLiteral("btnLargeScrSetup"));
        QToolButton* power = walls.panel()->button(QStringLiteral("actScrOpen"));
        ASSERT_TRUE(link && power);
        EXPECT_EQ(link->isHidden(), change.from != 0);
        EXPECT_EQ(power->isHidden(), change.from > 1);

        WindowUiState::SwitchSteps steps;
        steps.showLogin = [to = change.to] {
            userMgr().CurrentUserMode = to;
            return true;
        };
        ui.setSwitchSteps(steps);
        ui.switchUser();
        EXPECT_EQ(link->isHidden(), change.to != 0);
        EXPECT_EQ(power->isHidden(), change.to > 1);
    }
}

// Main > "Screens on" / "Screens off" switch the whole wall when its panels can be switched:
// the ribbon once never showed them, as the walls' facts never reached the window's state.
TEST_F(WindowDisplayWallsTest, TheMainRibbonOffersTheWallsPowerWhenItsPanelsCanBeSwitched) {
    userMgr().CurrentUserMode = 0;
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "power allowed" : "power not allowed");
        getLargeConfig(0, 0)->allowOpenClose = allowed;
        WindowWithWalls window(*magr);
        auto& [w, wired, ops, walls] = window;
        WindowUiState ui(w, wired.connection().info());
        walls.followUserSwitches(ui);
        for (const char* name : {"actScrOpen", "actScrClose"})
            EXPECT_EQ(w.action(QString::fromLatin1(name))->isVisible(), allowed) << name;
        if (!allowed)
            continue;
        sent.clear();
        test::PromptRecorder prompts;
        prompts.answerButtons([](const PromptRequest&) { return PromptButton::Yes; });
        w.action(QStringLiteral("actScrOpen"))->trigger();
        EXPECT_TRUE(test::pumpUntil([&] { return !sent.isEmpty(); })) << prompts.summary().join(u'|').toStdString();
    }
}

TEST_F(WindowDisplayWallsTest, PanelShowsTheWallAcrossAndDownAsTheCanvasDoes) {
    IniSetting& s = getIniSetting();
    s.scrLine[0] = 3;    // across
    s.scrColumn[0] = 2;  // down
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    const LargeControl* c = walls.walls().control(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rows(), 2);
    EXPECT_EQ(c->cols(), 3);
    const auto* cells = walls.panel()->findChild<QTableWidget*>();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnCount(), 3);
}

TEST_F(WindowDisplayWallsTest, MonitorsAreNumberedByTheirWallAndRenamed) {
    WindowWithWalls window(*magr);
    auto& [w, wired, ops, walls] = window;
    WndMgr& canvas = *w.canvas(0);
    SmallScrGroup* left = canvas.getSmallScrGroup(0);
    ASSERT_NE(left, nullptr);
    IniFile none;
    canvas.resizeSmallScrGroup(0, 1, 3, none);
    ASSERT_EQ(left->items.size(), 3u);
    getLargeConfig(1, 0)->idMode = LargeScreenIdMode::lmRCM;
    walls.setupGroup(0);
    SmallScr& third = *left->items[2];
    QString text = third.getName();
    QString channel;
    BorderFlags borders;
    walls.smallScrPaint(&canvas, third, text, channel, borders);
    EXPECT_EQ(text, QStringLiteral("L.13"));
    EXPECT_TRUE(channel.isEmpty());

    // The left wall has no protocol: its monitors offer the rename alone.
    canvas.setSelected(&third);
    ASSERT_TRUE(walls.openMonitorMenu(0, false));
    prompts.answerText(QStringLiteral("Camera 3"));
    ASSERT_TRUE(walls.renameMonitor());
    EXPECT_EQ(third.title, QStringLiteral("Camera 3"));
    ASSERT_EQ(prompts.textQuestions().size(), 1u);
    EXPECT_EQ(prompts.textQuestions()[0].label, QStringLiteral("请输入新的名称:"));
    walls.smallScrPaint(&canvas, third, text, channel, borders);
    EXPECT_EQ(text, QStringLiteral("L.13 Camera 3"));
}

}  // namespace
}  // namespace vx

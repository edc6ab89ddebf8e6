// A controller that does not answer the read of its wall group set-up (late, or not at all)
// never lifts a user's wall-group limits: at the first log-in nothing is known and a
// group-limited user may work on no wall group, at a user switch the groups told before stay;
// the operator is told, and the set-up is read again once the controller answers. A controller
// that answers it has no groups has one wall everybody works on. Each case is seen in what
// "Close all" on the wall shown and a plan with a scene of wall group 1 send.

#include "drivers/matrix/custom_commands.h"
#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_scr_registry.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ini/ini_file.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_rights_rules.h"
#include "main/connection/connection_options.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_connection.h"
#include "main/look/shell_texts.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/switching_console.h"
#include "main/shell/window_display_walls.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_features.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_runner.h"
#include "testsupport/device_drain.h"
#include "testsupport/loopback_links.h"

#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <tuple>

namespace vx {
namespace {

enum class Answer { InTime, Late, Never, NoGroups };
enum class When { AtStart, AtSwitch };
enum class Who { Admin, SuperOfGroup2, NormalOfGroup2 };

struct User {
    int mode;
    int groupMask;
};

User userOf(Who who) {
    switch (who) {
    case Who::Admin:
        return {0, 0xF};
    case Who::SuperOfGroup2:
        return {1, 0b0010};
    case Who::NormalOfGroup2:
        return {2, 0b0010};
    }
    return {};
}

const char* nameOf(Answer s) {
    switch (s) {
    case Answer::InTime:
        return "InTime";
    case Answer::Late:
        return "Late";
    case Answer::Never:
        return "Never";
    case Answer::NoGroups:
        return "NoGroups";
    }
    return "";
}

using Case = std::tuple<Answer, When, Who>;

class GroupSetupUnread : public test::EmulatorWindowFixture,
                         public ::testing::WithParamInterface<Case> {
protected:
    using Console = test::SwitchingConsole;

    static void logIn(User user) {
        userMgr().CurrentUser = QStringLiteral("user%1").arg(user.mode);
        userMgr().CurrentUserMode = user.mode;
        userMgr().CurrentGroup = user.groupMask;
    }

    void applySetup(Answer setup) {
        switch (setup) {
        case Answer::InTime:
            break;
        case Answer::Late:
            // Past the read's deadline and past what this test looks at, until the test ends
            // the fault (a late answer that comes is taken: ALateAnswerToTheGroupReadIsTaken).
            emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::delayed(60000));
            break;
        case Answer::Never:
            emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::silent());
            break;
        case Answer::NoGroups:
            emulator->state().groups = false;
            break;
        }
    }

    // The "sall" frames the emulator received after the first `from` frames.
    QList<QByteArray> clearFramesFrom(qsizetype from) const {
        QList<QByteArray> out;
        const QList<QByteArray> all = emulator->receivedFrames();
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all[i] == "sall" || all[i].startsWith("sall,"))
                out << all[i];
        }
        return out;
    }

    // Presses "Close all" on the wall shown; the frames it sent and the boxes it showed.
    std::pair<QList<QByteArray>, QStringList> closeAll(Console& c) {
        const qsizetype before = emulator->receivedFrames().size();
        const size_t shownBefore = prompts.shown().size();
        c.wallOps.operations().closeAllCurrent();
        EXPECT_TRUE(test::drainDevice(*magr, 10000));
        QStringList told;
        for (size_t i = shownBefore; i < prompts.shown().size(); ++i)
            told << prompts.shown()[i].text;
        return {clearFramesFrom(before), told};
    }
};

TEST_P(GroupSetupUnread, LimitsStayAndTheOperatorIsTold) {
    const auto [setup, when, who] = GetParam();
    edition([](OEMConfig& e) {
        e.supportGroupPermit = true;
        e.orvaskUserPermit = true;
        e.supportProject = true;
    });
    emulator->state().groups = true;
    emulator->state().wallCount = 2;
    const User user = userOf(who);
    const bool limited = who != Who::Admin;
    const bool mayClearWalls = who != Who::NormalOfGroup2;

    if (when == When::AtStart) {
        applySetup(setup);
        logIn(user);
    } else {
        logIn(userOf(Who::Admin));
    }
    magr->setActive(true);
    Console c(*magr, log);
    if (when == When::AtSwitch) {
        ASSERT_TRUE(c.wired.connection().info().hasGroups);
        applySetup(setup);
        c.logInNext(user.mode, user.groupMask);
        ASSERT_TRUE(c.switchUser());
    }

    const bool unread = setup == Answer::Late || setup == Answer::Never;
    // The groups this console knows: those the controller told, at a switch those it told
    // before; none at a first log-in it did not answer.
    const bool groupsKnown =
        setup == Answer::InTime || (unread && when == When::AtSwitch);
    EXPECT_EQ(c.wired.connection().info().groupsUnread, unread);
    // A limited user none of whose groups is known is told that he is shown no wall.
    const QString unreadNotice = limited && !groupsKnown
                                     ? connection_text::groupSetupUnreadNoWall()
                                     : connection_text::groupSetupUnread();
    if (unread) {
        EXPECT_EQ(c.w.statusBar()->currentMessage(), c.w.statusLineText(unreadNotice, {}));
    } else {
        EXPECT_NE(c.w.statusBar()->currentMessage(), c.w.statusLineText(unreadNotice, {}));
    }

    // What is shown agrees: a limited user none of whose groups is known sees no wall.
    ASSERT_NE(c.w.wallTabs()->currentWidget(), nullptr);
    EXPECT_EQ(c.w.wallTabs()->currentWidget()->isVisible(), !(limited && !groupsKnown && unread));

    // "Close all" on the wall shown.
    const auto [frames, told] = closeAll(c);
    QList<QByteArray> expected;
    if (!mayClearWalls) {
        expected = {};
    } else if (setup == Answer::NoGroups) {
        expected = {"sall"};  // one wall, whoever works on it
    } else if (groupsKnown) {
        expected = {limited ? "sall,2" : "sall,1"};
    } else if (!limited) {
        expected = {"sall"};
    }
    EXPECT_EQ(frames, expected);
    if (mayClearWalls && expected.isEmpty()) {
        EXPECT_EQ(told, QStringList{shellText("SWallGroupRefused").arg(1)});
    }

    // A plan with a scene of wall group 1.
    plans::ProjectHelper& helper = c.plans->helper();
    plans::Project& plan = helper.root().add<plans::Project>();
    plan.setCaption(QStringLiteral("Wall 1"));
    auto& step = plan.add<plans::ProjectCtrlItem>();
    step.setSceneId(1);
    step.setMonId(0);
    ASSERT_TRUE(helper.commitEdits());
    const qsizetype beforePlan = emulator->receivedFrames().size();
    const bool mayRunOnWall1 = !limited || setup == Answer::NoGroups;
    EXPECT_EQ(helper.callProject(plan),
              mayRunOnWall1 ? plans::CallResult::Ran : plans::CallResult::GroupRefused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 20000));
    ASSERT_TRUE(test::drainDevice(*magr, 10000));
    if (!mayRunOnWall1) {
        for (qsizetype i = beforePlan; i < emulator->receivedFrames().size(); ++i)
            EXPECT_FALSE(emulator->receivedFrames()[i].startsWith("CAL"))
                << emulator->receivedFrames()[i].constData();
    }

    // Once the controller answers in time again, its set-up is read again and told.
    if (setup == Answer::Late) {
        emulator->faults().clear();
        ASSERT_TRUE(test::waitOnLink(
            [&] { return !c.wired.connection().info().groupsUnread && !c.w.isBusy(); },
            ControllerConnection::kGroupRetryMs + test::kLinkWaitMs));
        EXPECT_TRUE(c.wired.connection().info().hasGroups);
        EXPECT_EQ(c.w.statusBar()->currentMessage(),
                  c.w.statusLineText(connection_text::groupSetupReadAgain(), {}));
        EXPECT_EQ(closeAll(c).first,
                  mayClearWalls ? QList<QByteArray>{limited ? "sall,2" : "sall,1"}
                                : QList<QByteArray>{});
    }
}

// The wall shown to a group-limited user and what reaches it: a wall group he may not work on
// is refused where its action runs, for the display wall's power as for the window commands,
// and another controller's groups never stand in for those of the controller now linked.
class WallShownToAGroupLimitedUser : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) {
            e.supportGroupPermit = true;
            e.orvaskUserPermit = true;
            e.supportLargeScr = true;
        });
        emulator->state().groups = true;
        emulator->state().wallCount = 2;
        installLargeScrRegistry();
        setLargeControlFactory([this](int kind, int group) -> std::unique_ptr<LargeControl> {
            LargeRuntime::Options o;
            o.relayBasePort = 0;
            o.deviceSend = [this, group](const QByteArray&, ComType) {
                panelGroups << group;
                return true;
            };
            return std::make_unique<LargeRuntime>(kind, group, o);
        });
    }
    // The panels of walls 1 and 2, in the folder of the controller linked now (a connection
    // reads the walls' links and the wall options from there again).
    static void configureWalls() {
        freeLargeConfigs();
        IniSetting& s = getIniSetting();
        s.supportGroup = true;
        for (int g = 0; g < 2; ++g) {
            LargeConfig* c = getLargeConfig(0, g);
            c->factory = QStringLiteral("Korvane");
            c->useCmdDelay = true;
            c->cmdDelay = 0;
            c->allowOpenClose = true;
            ASSERT_TRUE(c->save());
            s.groupValid[size_t(g)] = true;
            s.scrLine[size_t(g)] = 2;
            s.scrColumn[size_t(g)] = 2;
        }
    }
    void TearDown() override {
        setLargeControlFactory({});
        freeLargeConfigs();
        EmulatorWindowFixture::TearDown();
    }
    static void logIn(int mode, int groupMask) {
        userMgr().CurrentUser = QStringLiteral("user%1").arg(mode);
        userMgr().CurrentUserMode = mode;
        userMgr().CurrentGroup = groupMask;
    }
    // The boxes shown from `from` on.
    QStringList toldFrom(size_t from) const {
        QStringList told;
        for (size_t i = from; i < prompts.shown().size(); ++i)
            told << prompts.shown()[i].text;
        return told;
    }
    QList<int> panelGroups;  // the wall group of every panel command sent
};

// "Power on" of the wall shown at a first log-in, the controller answering its group set-up
// or not: a user limited to wall group 2 is shown wall 1 when no group is known, and its
// power is refused with the reason; nothing reaches its panels.
TEST_F(WallShownToAGroupLimitedUser, ThePowerOfAWallHeMayNotWorkOnIsRefusedWithTheReason) {
    const struct {
        const char* name;
        int mode;
        int groupMask;
        bool answered;
        QList<int> panelsOf;  // the groups whose panels got the power commands
    } rows[] = {
        {"administrator, set-up unread", 0, 0xF, false, {0}},
        {"super user of group 2, set-up unread", 1, 0b0010, false, {}},
        {"super user of group 2, set-up read", 1, 0b0010, true, {1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emulator->faults().clear();
        if (!row.answered)
            emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::silent());
        logIn(row.mode, row.groupMask);
        magr->setActive(true);
        test::SwitchingConsole c(*magr, log);
        configureWalls();
        WindowDisplayWalls walls(c.w, c.wired, c.wallOps.operations());
        walls.createLargeControls();
        ASSERT_EQ(c.wired.connection().info().groupsUnread, !row.answered);
        panelGroups.clear();
        const size_t shown = prompts.shown().size();
        c.w.action(QStringLiteral("actScrOpen"))->trigger();
        test::pumpUntil([] { return false; }, 300);
        QList<int> groups = panelGroups;
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        EXPECT_EQ(groups, row.panelsOf);
        // Refused with the reason; else only the usual question before the power goes.
        const QString refused = shellText("SWallGroupRefused").arg(1);
        if (row.panelsOf.isEmpty()) {
            EXPECT_EQ(toldFrom(shown), QStringList{refused});
        } else {
            EXPECT_FALSE(toldFrom(shown).contains(refused));
        }
        ASSERT_TRUE(test::drainDevice(*magr, 10000));
        c.w.setSilent(true);
    }
}

// The console is pointed at another controller that does not answer its group set-up: the
// groups the first controller told do not stand in for it, so a user limited to wall group 2
// works on no wall of it until it tells them.
TEST_F(WallShownToAGroupLimitedUser, AnotherControllersGroupsDoNotStandInForTheOneLinked) {
    emu::ControllerEmulator other(emu::defaultState());
    emu::EmulatorOptions o;
    o.udpPort = 0;
    o.forwardPort = 0;
    QString error;
    ASSERT_TRUE(other.start(o, &error)) << error.toStdString();
    other.state().groups = true;
    other.state().wallCount = 2;
    other.faults().setFor(QStringLiteral("rcng"), emu::FaultRule::silent());

    logIn(1, 0b0010);
    magr->setActive(true);
    test::SwitchingConsole c(*magr, log);
    ASSERT_FALSE(c.wired.connection().info().groupsUnread);
    ASSERT_TRUE(c.wired.connection().info().hasGroups);

    test::linkControllerOnLoopback(*settings, other.udpPort(), other.forwardPort());
    bool reconnected = false;
    c.wired.connection().reconnectDevice([&] { reconnected = true; });
    ASSERT_TRUE(test::waitOnLink([&] { return reconnected && !c.w.isBusy(); },
                                 4 * test::kLinkWaitMs));
    EXPECT_TRUE(c.wired.connection().info().groupsUnread);

    const qsizetype before = other.receivedFrames().size();
    const size_t shown = prompts.shown().size();
    c.wallOps.operations().closeAllCurrent();
    ASSERT_TRUE(test::drainDevice(*magr, 10000));
    for (qsizetype i = before; i < other.receivedFrames().size(); ++i)
        EXPECT_FALSE(other.receivedFrames()[i].startsWith("sall"))
            << other.receivedFrames()[i].constData();
    EXPECT_EQ(toldFrom(shown), QStringList{shellText("SWallGroupRefused").arg(1)});
    c.w.setSilent(true);
}

// Every command on the wall shown, from the display-wall panel, the ribbon (each action whose
// handler acts on the wall shown) and the wall protocol's own buttons, on a wall the user may
// not work on (the groups unread, a user limited to wall group 2 is shown wall 1): the panel
// offers none, and one asked anyway (a hot key, a panel shown before the rule changed) is
// refused with the reason; nothing reaches the panels. An administrator is offered them on the
// same wall.
TEST_F(WallShownToAGroupLimitedUser, NoCommandOnAWallHeMayNotWorkOnIsOfferedOrCarriedOut) {
    emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::silent());
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "super user of group 2" : "administrator");
        logIn(limited ? 1 : 0, limited ? 0b0010 : 0xF);
        magr->setActive(true);
        test::SwitchingConsole c(*magr, log);
        configureWalls();
        WindowDisplayWalls walls(c.w, c.wired, c.wallOps.operations());
        walls.createLargeControls();
        ASSERT_TRUE(c.wired.connection().info().groupsUnread);
        DisplayWallPanel* panel = walls.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->group(), 0);
        QList<QToolButton*> commands;
        for (QToolButton* b : panel->findChildren<QToolButton*>()) {
            if (!b->objectName().isEmpty())
                commands << b;
        }
        ASSERT_GE(commands.size(), 8);
        const QString power = QString::fromLatin1(side_button::kWallOpen);
        ASSERT_NE(panel->button(power), nullptr);
        EXPECT_EQ(!panel->button(power)->isHidden(), !limited);
        // Nor does it show the screens of that wall.
        const auto* cells = panel->findChild<QTableWidget*>(QStringLiteral("cells"));
        ASSERT_NE(cells, nullptr);
        EXPECT_EQ(cells->rowCount(), limited ? 0 : 2);
        if (!limited) {
            c.w.setSilent(true);
            continue;
        }
        const UserRightsFacts rights = currentUserRights();
        // Asks the command and checks that it was refused with the reason: the user's right
        // to the item when he lacks it, else his wall group.
        const auto refused = [&](const QString& item, const std::function<void()>& ask) {
            SCOPED_TRACE(item.toStdString());
            panelGroups.clear();
            const size_t shown = prompts.shown().size();
            ask();
            test::pumpUntil([] { return false; }, 50);
            EXPECT_TRUE(panelGroups.isEmpty());
            const QStringList told = toldFrom(shown);
            ASSERT_FALSE(told.isEmpty()) << "refused in silence";
            const bool right = mayUse(item, rights).value_or(true);
            EXPECT_EQ(told.first(),
                      right ? shellText("SWallGroupRefused").arg(1) : rightsErrorText());
        };
        for (QToolButton* b : commands) {
            EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
            refused(b->objectName(), [b] {
                if (QMenu* menu = b->menu()) {
                    for (QAction* a : menu->actions())
                        a->trigger();
                } else {
                    b->click();
                }
            });
        }
        int ribbon = 0;
        for (const WindowDisplayWalls::WallActionName& name : WindowDisplayWalls::wallActionNames()) {
            QAction* a = c.w.action(QString::fromLatin1(name.name));
            if (!name.onWallShown || !a)
                continue;
            ++ribbon;
            refused(a->objectName(), [a] { a->trigger(); });
        }
        EXPECT_GE(ribbon, 10);
        for (QAction* a : walls.protocolActions()) {
            if (a->data().toInt() / 100 == 0)
                refused(a->objectName(), [a] { a->trigger(); });
        }
        ASSERT_TRUE(test::drainDevice(*magr, 10000));
        c.w.setSilent(true);
    }
}

// A user switch whose reconnection is held (a controller slow to answer): from the log-in on
// the new user has his own rights, not those of the user before: the tabs show his wall group
// only, the administrators' items are gone, and the power of the wall shown goes to his group.
TEST_F(WallShownToAGroupLimitedUser, TheNewUsersRightsApplyFromHisLogInOn) {
    logIn(0, 0xF);
    magr->setActive(true);
    test::SwitchingConsole c(*magr, log);
    configureWalls();
    WindowDisplayWalls walls(c.w, c.wired, c.wallOps.operations());
    walls.createLargeControls();
    walls.followUserSwitches(c.ui());
    ASSERT_TRUE(c.wired.connection().info().hasGroups);
    QTabWidget* tabs = c.w.wallTabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isTabVisible(0));
    ASSERT_EQ(tabs->currentIndex(), 0);
    ASSERT_TRUE(c.w.action(QStringLiteral("actSetupUser"))->isVisible());

    std::function<void()> held;
    c.ui().switchSteps().delay = [&held](int, std::function<void()> done) {
        held = std::move(done);
    };
    c.logInNext(2, 0b0010);
    c.ui().switchUser();
    ASSERT_TRUE(c.ui().switching());
    ASSERT_TRUE(held);

    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(c.w.action(QStringLiteral("actSetupUser"))->isVisible());
    EXPECT_EQ(walls.panel()->group(), 1);
    panelGroups.clear();
    c.w.action(QStringLiteral("actScrOpen"))->trigger();
    test::pumpUntil([] { return false; }, 300);
    QList<int> groups = panelGroups;
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    EXPECT_EQ(groups, QList<int>{1});

    std::exchange(held, {})();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.ui().switching() && !c.w.isBusy(); }, 60000));
    EXPECT_FALSE(tabs->isTabVisible(0));
    ASSERT_TRUE(test::drainDevice(*magr, 10000));
    c.w.setSilent(true);
}

// The "屏幕控制" buttons send to the main display wall of wall group 1. Across user switches
// the group shows exactly to the users who may press them, and a press by any other user is
// refused with the reason; nothing reaches the wall then.
TEST_F(WallShownToAGroupLimitedUser, TheScreenControlButtonsFollowEachUserAndHisWallGroups) {
    IniFile custom;
    custom.writeBool(QStringLiteral("Custom"), QStringLiteral("Visible"), true);
    custom.writeInteger(QStringLiteral("On"), QStringLiteral("Delay"), 0);
    custom.writeInteger(QStringLiteral("On"), QStringLiteral("Count"), 1);
    custom.writeString(QStringLiteral("On"), QStringLiteral("Data1"),
                       QStringLiteral("57 41 4C 4C 20 4F 4E"));
    ASSERT_TRUE(custom.save(root.file(QStringLiteral("Config/UserCustom.ini"))));
    logIn(0, 0xF);
    magr->setActive(true);
    test::SwitchingConsole c(*magr, log);
    configureWalls();
    WindowDisplayWalls walls(c.w, c.wired, c.wallOps.operations());
    walls.createLargeControls();
    WindowMatrices matrices(c.w, *magr, c.wired, c.wallOps, nullptr);
    matrices.setWalls([&walls](int kind, int group) { return walls.walls().control(kind, group); });
    matrices.followUserSwitches(c.ui());
    ASSERT_NE(matrices.customPanel(), nullptr);
    QPushButton* on = matrices.customPanel()->buttons().value(0);
    ASSERT_NE(on, nullptr);
    NavGroup* group = c.w.navGroups().find(nav_group::kCustom);
    ASSERT_NE(group, nullptr);

    const struct {
        const char* name;
        int mode;
        int groupMask;
        bool mayPress;
        QString refusal;
    } rows[] = {
        {"administrator", 0, 0xF, true, {}},
        {"super user of group 2", 1, 0b0010, false, shellText("SWallGroupRefused").arg(1)},
        {"normal user of every group", 2, 0xF, false, rightsErrorText()},
        {"administrator again", 0, 0xF, true, {}},
    };
    bool first = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (!std::exchange(first, false)) {
            c.logInNext(row.mode, row.groupMask);
            ASSERT_TRUE(c.switchUser());
        }
        EXPECT_EQ(group->visible, row.mayPress);
        panelGroups.clear();
        const size_t shown = prompts.shown().size();
        on->click();
        test::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(panelGroups, row.mayPress ? QList<int>{0} : QList<int>{});
        EXPECT_EQ(toldFrom(shown), row.mayPress ? QStringList{} : QStringList{row.refusal});
        ASSERT_TRUE(test::drainDevice(*magr, 10000));
    }
    c.w.setSilent(true);
}

// A controller that answers the read of its group set-up only after the read's wait, every
// time: its late answer is taken, and the user gets the wall of his group without the
// controller ever answering in time.
TEST_F(WallShownToAGroupLimitedUser, ALateAnswerToTheGroupReadIsTaken) {
    emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::delayed(4000));
    logIn(1, 0b0010);
    magr->setActive(true);
    test::SwitchingConsole c(*magr, log);
    ASSERT_TRUE(test::waitOnLink(
        [&] { return !c.wired.connection().info().groupsUnread && !c.w.isBusy(); },
        4 * ControllerConnection::kGroupRetryMs + 2 * test::kLinkWaitMs));
    EXPECT_TRUE(c.wired.connection().info().hasGroups);
    EXPECT_TRUE(c.wired.connection().info().deviceGroupValid[1]);
    QTabWidget* tabs = c.w.wallTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_EQ(c.w.statusBar()->currentMessage(),
              c.w.statusLineText(connection_text::groupSetupReadAgain(), {}));
    c.w.setSilent(true);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const whens[] = {"AtStart", "AtSwitch"};
    static const char* const whos[] = {"Admin", "Super", "Normal"};
    return std::string(nameOf(std::get<0>(info.param))) + whens[int(std::get<1>(info.param))] +
           whos[int(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    AnswerWhenWho, GroupSetupUnread,
    ::testing::Combine(::testing::Values(Answer::InTime, Answer::Late, Answer::Never,
                                         Answer::NoGroups),
                       ::testing::Values(When::AtStart, When::AtSwitch),
                       ::testing::Values(Who::Admin, Who::SuperOfGroup2, Who::NormalOfGroup2)),
    caseName);

}  // namespace
}  // namespace vx

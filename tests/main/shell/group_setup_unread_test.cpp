// A controller that does not answer the read of its wall group set-up (late, or not at all)
// never lifts a user's wall-group limits: at the first log-in nothing is known and a
// group-limited user may work on no wall group, at a user switch the groups told before stay;
// the operator is told, and the set-up is read again once the controller answers. A controller
// that answers it has no groups has one wall everybody works on. Each case is seen in what
// "Close all" on the wall shown and a plan with a scene of wall group 1 send.

#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_scr_registry.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_connection.h"
#include "main/look/shell_texts.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/switching_console.h"
#include "main/shell/window_display_walls.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_features.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_runner.h"
#include "testsupport/device_drain.h"
#include "testsupport/loopback_links.h"

#include <QStatusBar>
#include <QTest>

#include <algorithm>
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
            // Past the read's deadline, until the test ends the fault.
            emulator->faults().setFor(QStringLiteral("rcng"), emu::FaultRule::delayed(2500));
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
    const QString unreadNotice = connection_text::groupSetupUnread();
    if (unread) {
        EXPECT_EQ(c.w.statusBar()->currentMessage(), c.w.statusLineText(unreadNotice, {}));
    } else {
        EXPECT_NE(c.w.statusBar()->currentMessage(), c.w.statusLineText(unreadNotice, {}));
    }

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
        freeLargeConfigs();
        IniSetting& s = getIniSetting();
        for (int g = 0; g < 2; ++g) {
            LargeConfig* c = getLargeConfig(0, g);
            c->factory = QStringLiteral("Korvane");
            c->useCmdDelay = true;
            c->cmdDelay = 0;
            c->allowOpenClose = true;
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
        EXPECT_EQ(toldFrom(shown), row.panelsOf.isEmpty()
                                       ? QStringList{shellText("SWallGroupRefused").arg(1)}
                                       : QStringList{});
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

// A user switch leaves nothing of the user before behind: an administrator leaves the
// communications monitor, a tool window nobody listed, the pre-edit mode, a selected window,
// a status message, a plan's notice and a current plan only he may run; the switch to a normal
// user limited to wall group 2 walks the inventory of what a log-in leaves open and finds each
// closed, ended, cleared or re-checked, clears the walls on the controller for the new user's
// groups, and the switch back finds no word left for the administrator either.

#include "foundation/config/oem_config.h"
#include "foundation/monitor/com_monitor_form.h"
#include "foundation/ui/user_switch_marks.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_connection.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/user_switch_sweep.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_features.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"
#include "testsupport/device_drain.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QDockWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include <memory>

namespace vx {
namespace {

using plans::Project;

class UserSwitchTest : public test::EmulatorWindowFixture {
protected:
    // The window as the console composes it (without the source panels), connected to a
    // controller with two wall groups.
    struct Console {
        explicit Console(UserSwitchTest& t)
            : wired(w, *t.magr, connectionOptions(getOEMConfig(), false)),
              wallOps(w, *t.magr, wired.connection().info()),
              features(w, *t.magr, wired, wallOps, nullptr),
              scenes(w, *t.magr, wired, wallOps.operations()) {
            w.context().setOperationLog(t.log);
            PlanParts parts;
            parts.scenes = &scenes;
            parts.wallOps = &wallOps.operations();
            plans = std::make_unique<MainPlans>(w, *t.magr, parts);
            w.show();
            EXPECT_TRUE(test::waitWindowIdle(w));
        }
        ~Console() {
            w.cleanUp();
            plans.reset();
        }
        WindowUiState& ui() { return features.uiState(); }
        // Logs the next user in when the switch shows its log-in.
        void logInNext(int mode, int groupMask) {
            ui().switchSteps().showLogin = [mode, groupMask] {
                userMgr().CurrentUser = QStringLiteral("user%1").arg(mode);
                userMgr().CurrentUserMode = mode;
                userMgr().CurrentGroup = groupMask;
                return true;
            };
        }
        bool switchUser() {
            ui().switchUser();
            return QTest::qWaitFor([this] { return !ui().switching() && !w.isBusy(); }, 60000);
        }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        WindowFeatures features;
        MainScenes scenes;
        std::unique_ptr<MainPlans> plans;
    };

    int wallFrames(const char* frame) const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f == frame;
        return n;
    }
};

TEST_F(UserSwitchTest, ASwitchLeavesNothingOfTheUserBeforeBehind) {
    edition([](OEMConfig& e) {
        e.supportGroupPermit = true;
        e.orvaskUserPermit = true;
        e.supportProject = true;
    });
    emulator->state().groups = true;
    emulator->state().wallCount = 2;
    userMgr().CurrentUser = QStringLiteral("admin");
    userMgr().CurrentUserMode = 0;
    userMgr().CurrentGroup = 0xF;
    magr->setActive(true);
    Console c(*this);
    ASSERT_TRUE(c.wired.connection().info().hasGroups);
    plans::ProjectHelper& helper = c.plans->helper();

    // What the administrator leaves open.
    c.w.action(QStringLiteral("actMonitor"))->trigger();
    ASSERT_NE(comMonitorForm(), nullptr);
    QPointer<QWidget> unlisted = new QWidget(nullptr, Qt::Tool);
    unlisted->setAttribute(Qt::WA_DeleteOnClose);
    unlisted->show();
    auto onDuty = std::make_unique<QWidget>(nullptr, Qt::Tool);
    markOutlivesUserSwitch(*onDuty);
    onDuty->show();
    auto* panel = new QDockWidget(QStringLiteral("panel"), &c.w);
    c.w.addDockWidget(Qt::RightDockWidgetArea, panel);
    panel->setFloating(true);
    panel->show();
    Project& own = helper.root().add<Project>();
    own.setCaption(QStringLiteral("Administrators"));
    own.user = QStringLiteral("{Admin}");
    auto& ownStep = own.add<plans::ProjectCustomItem>();
    ownStep.setComType(ComType::ctCtrl);
    ownStep.setCmds({QStringLiteral("#<PRSW>"), QStringLiteral("#<ENSW>")});
    Project& far = helper.root().add<Project>();
    far.setCaption(QStringLiteral("Wall 3"));
    auto& farStep = far.add<plans::ProjectCtrlItem>();
    farStep.setSceneId(2);
    farStep.setMonId(2);  // a group the controller does not have
    ASSERT_TRUE(helper.commitEdits());
    EXPECT_EQ(helper.callProject(own), plans::CallResult::Ran);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 20000));
    EXPECT_EQ(helper.callProject(far), plans::CallResult::GroupRefused);
    // The switch reads the plan file again: the plans are found by their Guids after it.
    const QString farGuid = far.guid();
    const QString notice = plans::planGroupRefusedText(QStringLiteral("Wall 3"), 3);
    EXPECT_EQ(c.w.statusText(2), notice);
    EXPECT_EQ(helper.currentGuid(), own.guid());
    WallOperations& ops = c.wallOps.operations();
    ASSERT_GT(ops.openWindow(7, 1, 0, 0, 0, 960, 540), 0);
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_NE(c.w.canvas(0)->selected(), nullptr);
    c.w.statusBar()->showMessage(QStringLiteral("left by the administrator"));
    c.w.action(QStringLiteral("btnEnter"))->trigger();
    const UserSwitchSweep& sweep = c.ui().sweep();
    ASSERT_NE(sweep.find(QStringLiteral("preEdit")), nullptr);
    ASSERT_TRUE(sweep.find(QStringLiteral("preEdit"))->isOpen());
    ASSERT_NE(sweep.find(QStringLiteral("comMonitor")), nullptr);
    const int cleared1 = wallFrames("sall,1");
    const int cleared2 = wallFrames("sall,2");

    // A normal user of wall group 2.
    c.logInNext(2, 0b0010);
    ASSERT_TRUE(c.switchUser());

    // The inventory: everything that can tell whether it is open is closed, ended or cleared,
    // unless it stays for whoever is on duty.
    for (const SwitchSweepEntry& e : sweep.entries()) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_TRUE(e.action == AtSwitch::Kept || e.action == AtSwitch::Rechecked ||
                    e.sweep || e.name == QLatin1String("otherToolWindows"))
            << "an entry the switch does nothing with";
        if (e.isOpen && e.action != AtSwitch::Kept && e.action != AtSwitch::Rechecked) {
            EXPECT_FALSE(e.isOpen());
        }
        if (e.action == AtSwitch::Kept || e.action == AtSwitch::Rechecked) {
            EXPECT_FALSE(e.why.isEmpty());
        }
    }
    EXPECT_EQ(comMonitorForm(), nullptr);
    EXPECT_TRUE(unlisted.isNull() || !unlisted->isVisible());
    EXPECT_TRUE(onDuty->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(UserSwitchSweep::toolWindowsLeft(&c.w).isEmpty());
    // The pre-edit ended before the walls were cleared: the controller cleared both groups.
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(wallFrames("sall,1"), cleared1 + 1);
    EXPECT_EQ(wallFrames("sall,2"), cleared2 + 1);
    EXPECT_TRUE(c.w.statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(c.w.statusText(2).isEmpty()) << c.w.statusText(2).toStdString();
    EXPECT_TRUE(helper.currentGuid().isEmpty());
    // His rights now: no pre-edit, no closing windows by their captions.
    EXPECT_FALSE(c.w.action(QStringLiteral("btnEnter"))->isVisible());
    c.ui().updateActions();
    EXPECT_FALSE(c.w.canvas(1)->closeButtonShown());

    // Back to the administrator: nothing told to the normal user stays either.
    EXPECT_EQ(helper.callProjectByGuid(farGuid), plans::CallResult::GroupRefused);
    EXPECT_EQ(c.w.statusText(2), notice);
    c.logInNext(0, 0xF);
    ASSERT_TRUE(c.switchUser());
    EXPECT_TRUE(c.w.statusText(2).isEmpty()) << c.w.statusText(2).toStdString();
    c.ui().updateActions();
    EXPECT_TRUE(c.w.canvas(0)->closeButtonShown());
    EXPECT_TRUE(c.w.action(QStringLiteral("btnEnter"))->isVisible());
}

}  // namespace
}  // namespace vx

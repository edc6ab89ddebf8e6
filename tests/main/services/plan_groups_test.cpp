// A plan's steps that are not scenes obey the operator's wall groups too, against the
// controller emulator with two wall groups in every edition with group rights: a super or a
// normal user limited to wall group 2 is offered no plan whose raw controller line or display
// panel line acts on wall group 1 (no tree row, no key), and the remote service and the web
// page refuse to run it, saying why; nothing reaches the controller. His own group's plan runs
// on every path and opens its window on his wall.

#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_connection.h"
#include "main/services/plan_service.h"
#include "main/services/remote_console.h"
#include "main/services/remote_console_window.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "plans/plan_panel.h"
#include "plans/plan_runner.h"
#include "remote/remote_texts.h"
#include "remote/web_page.h"
#include "testsupport/device_drain.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace vx {
namespace {

using plans::Project;

class PlanGroupsTest : public test::EmulatorWindowFixture {
protected:
    struct Console : test::RemoteConsoleWindow {
        explicit Console(PlanGroupsTest& t)
            : RemoteConsoleWindow(*t.magr, connectionOptions(getOEMConfig(), false)),
              scenes(w, *t.magr, wired, wallOps.operations()) {
            PlanParts planParts;
            planParts.scenes = &scenes;
            planParts.wallOps = &wallOps.operations();
            plans = std::make_unique<MainPlans>(w, *t.magr, planParts);
            show(t.log);
            EXPECT_TRUE(test::waitWindowIdle(w));
            startRemote(scenes, nullptr, plans.get());
        }
        ~Console() {
            stop();
            plans.reset();
        }
        Project& rawPlan(const QString& caption, ComType link, const QString& line) {
            Project& p = plans->helper().root().add<Project>();
            p.setCaption(caption);
            p.hotKey = 0x4078;  // Ctrl+F9
            auto& step = p.add<plans::ProjectCustomItem>();
            step.setComType(link);
            step.setCmds({line});
            return p;
        }

        MainScenes scenes;
        std::unique_ptr<MainPlans> plans;
    };

    int opens(int window) const {
        const QByteArray head = "open," + QByteArray::number(window) + ',';
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f.startsWith(head);
        return n;
    }
};

TEST_F(PlanGroupsTest, PlansOnAnotherWallGroupAreNeitherOfferedNorRunOnAnyPath) {
    emulator->state().groups = true;
    emulator->state().wallCount = 2;
    magr->setActive(true);
    const struct {
        const char* name;
        bool orvask, minimal;
    } editions[] = {
        {"no user permits", false, false},
        {"the stricter user permits", true, false},
        {"the minimal user permits", false, true},
    };
    const struct {
        const char* name;
        int mode;
    } operators[] = {{"super user of wall group 2", 1}, {"normal user of wall group 2", 2}};
    for (const auto& e : editions) {
        edition([&e](OEMConfig& o) {
            o.supportGroupPermit = true;
            o.supportProject = true;
            o.orvaskUserPermit = e.orvask;
            o.minUserPermit = e.minimal;
        });
        userMgr().CurrentUser = QStringLiteral("admin");
        userMgr().CurrentUserMode = 0;
        userMgr().CurrentGroup = 0xF;
        Console c(*this);
        ASSERT_TRUE(c.wired.connection().info().hasGroups);
        ASSERT_TRUE(c.control->startService(0).ok);
        plans::ProjectHelper& helper = c.plans->helper();
        Project& raw = c.rawPlan(QStringLiteral("Raw wall 1"), ComType::ctCtrl,
                                 QStringLiteral("#<open,9,3,0,0,0,960,540,1>"));
        Project& panel =
            c.rawPlan(QStringLiteral("Panel wall 1"), ComType::ctLargeScr, QStringLiteral("#PWON"));
        Project& own = c.rawPlan(QStringLiteral("Raw wall 2"), ComType::ctCtrl,
                                 QStringLiteral("#<open,8,3,0,0,0,960,540,2>"));
        ASSERT_TRUE(helper.commitEdits());
        for (const auto& op : operators) {
            SCOPED_TRACE(std::string(op.name) + ", " + e.name);
            userMgr().CurrentUser = QStringLiteral("desk");
            userMgr().CurrentUserMode = op.mode;
            userMgr().CurrentGroup = 0b0010;
            c.plans->refreshTree();
            const remote::Account remoteUser = c.adapter->operatorAccount();
            const remote::Account admin{QStringLiteral("Admin"), 0, 0xF};
            const int opensBefore = opens(9);
            for (Project* refused : {&raw, &panel}) {
                SCOPED_TRACE(refused->caption().toStdString());
                const int index = helper.indexOf(refused);
                // Not offered: no row in the tree, no key.
                EXPECT_EQ(c.plans->panel()->rowOf(refused->guid()), nullptr);
                for (QAction* a : c.plans->planActions())
                    EXPECT_NE(a->objectName(), QStringLiteral("actProject%1").arg(index));
                // The remote service acting as the administrator: the runner refuses for the
                // operator's groups, and the answer says so.
                const QByteArray answer =
                    c.call(remote::Op::RecallProject, {QStringLiteral("AProjectId=%1").arg(index)});
                EXPECT_TRUE(answer.contains(remote::remoteText("SRemotePlanGroup").toUtf8()))
                    << answer.constData();
                // The web page, for a remote user of wall group 2 and for the administrator.
                for (const remote::Account& who : {remoteUser, admin}) {
                    const QString page = remote::runPageCommand(*c.adapter, {"project", index, 0}, who);
                    EXPECT_TRUE(page.contains(remote::remoteText("SWebPlanGroupRefused"))) << page.toStdString();
                }
                EXPECT_EQ(helper.callProject(*refused), plans::CallResult::GroupRefused);
            }
            ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
            EXPECT_EQ(opens(9), opensBefore);
            EXPECT_EQ(emulator->state().walls[0].findWindow(9), nullptr);

            // His own wall's plan runs from the tree, the remote service and the page.
            const int index = helper.indexOf(&own);
            QTreeWidgetItem* row = c.plans->panel()->rowOf(own.guid());
            ASSERT_NE(row, nullptr);
            c.plans->panel()->tree()->setCurrentItem(row);
            const int opensOwn = opens(8);
            QTest::mouseClick(c.plans->panel()->callButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 20000));
            const QByteArray answer =
                c.call(remote::Op::RecallProject, {QStringLiteral("AProjectId=%1").arg(index)});
            EXPECT_FALSE(answer.contains(QStringLiteral("拒绝").toUtf8())) << answer.constData();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 20000));
            remote::runPageCommand(*c.adapter, {"project", index, 1}, remoteUser);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !helper.isBusy(); }, 20000));
            ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
            EXPECT_EQ(opens(8), opensOwn + 3);
            EXPECT_NE(emulator->state().walls[1].findWindow(8), nullptr);
        }
    }
}

}  // namespace
}  // namespace vx

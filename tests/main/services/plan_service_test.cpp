// Plans in the main window against the controller emulator and the matrix emulator: a plan
// run from the panel, its hot key and its bar button recalls the controller's scene, opens
// a window by a command line and routes the VGA matrix, with the user's right checked on
// every path; a wall saved with "同时自动保存为系统预案" becomes a plan with its matrix routes,
// and deleting the scene in the scene manager takes the plan along; a third-generation
// controller's scene list removes only the plans of scenes it no longer holds; the cycling
// switch and the current plan come back from the device data without writing the layout,
// an operator's click writes it, and the scene-cycle timer cycles the plans. "设置" opens the
// plan list on the runner's tree: a plan made there with its step dialogs is written to the
// plan file, shown in the panel and runs. A picture map button runs its plan through the
// same runner.

#include "main/services/plan_service.h"
#include "main/services/picture_map_service.h"
#include "drivers/matrix/matrix_console.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/modal_driver.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/controller_connection.h"
#include "main/services/picture_map_service.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "maps/map_form.h"
#include "maps/picture_map.h"
#include "matrix_emulator/front_ends.h"
#include "plans/matrix_step_dialogs.h"
#include "plans/plan_file.h"
#include "plans/plan_list_dialog.h"
#include "plans/plan_panel.h"
#include "plans/plan_runner.h"
#include "plans/plan_steps_dialog.h"
#include "plans/plan_texts.h"
#include "scenes/scene_dialogs.h"
#include "testsupport/device_drain.h"
#include "testsupport/user_kinds.h"
#include "wall/wnd_mgr.h"
#include "testsupport/loopback_links.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace vx {
namespace {

using plans::Project;

class MainPlansTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        QString error;
        ASSERT_TRUE(matrixUdp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        magr->setActive(true);
    }

    // The window with its connection, wall operations, matrices, scenes and plans; shown
    // (connected to the controller emulator) with two VGA inputs wired to VGA matrix outputs
    // 1 and 2 and the VGA matrix on the matrix emulator.
    struct Console {
        explicit Console(MainPlansTest& t)
            : wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()) {
            w.context().setOperationLog(t.log);
            w.show();
            EXPECT_TRUE(test::waitWindowIdle(w));
            ChannelList& list = w.context().channels();
            list.clear();
            test::addEntry(list, {1, 0, SignalType::VGA, 1});
            test::addEntry(list, {2, 0, SignalType::VGA, 2});
            test::addEntry(list, {3, 0, SignalType::DVI, 1});
            MatrixSet set =
                test::loopbackUdpMatrix(t.matrixUdp.port(), QStringLiteral("Korvane"));
            // Korvane answers every switch, so a late answer is told: the matrix answers
            // within this wait even on a loaded machine.
            set.comSet.delay = 2000;
            t.settings->devices[toIndex(ComType::ctMatrixVga)] = set;
            getIniSetting().matrix(ComType::ctMatrixVga) = set;
            matrices = std::make_unique<WindowMatrices>(w, *t.magr, wired, wallOps, nullptr);
            scenes = std::make_unique<MainScenes>(w, *t.magr, wired, wallOps.operations());
            wireSceneMatrices(*scenes, *matrices);
            scenes->setPreviewConfirm([](int, int) { return true; });
            PlanParts parts;
            parts.scenes = scenes.get();
            parts.wallOps = &wallOps.operations();
            parts.matrices = matrices.get();
            plans = std::make_unique<MainPlans>(w, *t.magr, parts);
        }
        ~Console() {
            w.cleanUp();
            plans.reset();
            scenes.reset();
            matrices.reset();
        }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        std::unique_ptr<WindowMatrices> matrices;
        std::unique_ptr<MainScenes> scenes;
        std::unique_ptr<MainPlans> plans;
    };

    bool waitForRoute(int output, int input) {
        QElapsedTimer t;
        t.start();
        while (matrixCore.routeOf(output) != input && t.elapsed() < 30000)
            QTest::qWait(5);
        return matrixCore.routeOf(output) == input;
    }
    std::vector<int> windowIds() const {
        std::vector<int> ids;
        for (const emu::Window& w : emulator->state().walls[0].windows)
            ids.push_back(w.id);
        return ids;
    }
    // Scene `id` of group 0 on the controller: one window of input 1.
    void storeScene(int id) {
        emu::Window win;
        win.id = 1;
        win.channel = 1;
        win.rect = Rect(0, 0, 960, 540);
        emulator->state().scenes[{0, id}].windows = {win};
    }
    static Project& scenePlan(plans::ProjectHelper& h, const QString& caption, int scene) {
        Project& p = h.root().add<Project>();
        p.setCaption(caption);
        auto& step = p.add<plans::ProjectCtrlItem>();
        step.setSceneId(scene);
        return p;
    }

    matrixemu::MatrixEmulatorCore matrixCore{64, 16};
    matrixemu::UdpFrontEnd matrixUdp{matrixCore};
};

// The rights rules that name widgets of the side panels reach them (a rule naming nothing of
// the window is a fault): scene edits hidden under the stricter permits for super and normal
// users, the plan list's button for those it would only refuse, the cycling switch locked for
// normal users under the minimal permits, the matrix inputs' batch rename for administrators.
TEST_F(MainPlansTest, TheRightsRulesReachTheSidePanels) {
    Console c(*this);
    WindowUiState ui(c.w, c.wired.connection().info());
    const struct {
        const char* widget;
        bool visibility;    // else enabled
        const char* marks;  // per kind of user (testsupport/user_kinds.h)
    } rules[] = {
        {"btnSceneDel", true, "+++ +-- +++"},
        {"btnSceneRename", true, "+++ +-- +++"},
        {"btnSetupProject", true, "+-- +++ +--"},
        {"chkProjectCycle", false, "+++ +++ +--"},
        {"btnBatchRename", false, "+-- +-- +--"},
    };
    for (size_t k = 0; k < test::kUserKinds.size(); ++k) {
        SCOPED_TRACE(test::kUserKinds[k].name);
        const test::AsUserKind as(test::kUserKinds[k]);
        ui.applyAll();
        for (const auto& r : rules) {
            const QWidget* w = c.w.findChild<QWidget*>(QString::fromLatin1(r.widget));
            ASSERT_NE(w, nullptr) << r.widget;
            EXPECT_EQ(r.visibility ? !w->isHidden() : w->isEnabled(), test::admits(r.marks, k))
                << r.widget;
        }
        const QStringList unresolved = ui.unresolvedItems();
        for (const auto& [name, state] : userRightsRules(ui.gatherFacts()))
            EXPECT_FALSE(unresolved.contains(name)) << name.toStdString() << " names nothing";
    }
}

TEST_F(MainPlansTest, APlanReachesTheControllerAndTheMatrixFromThePanelItsKeyAndItsButton) {
    storeScene(5);
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    ASSERT_FALSE(helper.planFile().isEmpty());
    Project& plan = scenePlan(helper, QStringLiteral("Morning"), 5);
    auto& window = plan.add<plans::ProjectCustomItem>();
    window.setComType(ComType::ctCtrl);
    window.setCmds({QStringLiteral("#<open,9,3,0,0,0,960,540>")});
    auto& routes = plan.add<plans::ProjectMatrixItem>();
    routes.setComType(ComType::ctMatrixVga);
    routes.setCmds({QStringLiteral("3=1"), QStringLiteral("5=2")});
    plan.hotKey = 0x4078;  // Ctrl+F9
    plan.buttonIndex = 67;
    ASSERT_TRUE(helper.commitEdits());

    plans::PlanPanel& panel = *c.plans->panel();
    ASSERT_EQ(panel.tree()->topLevelItemCount(), 1);
    panel.tree()->setCurrentItem(panel.rowOf(plan.guid()));
    const int waitsBefore = magr->ownerThreadWaits();
    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    // The plan's steps complete through queued exchanges: the window's thread never waited.
    ASSERT_TRUE(QTest::qWaitFor([&helper] { return !helper.isBusy(); }, 20000));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(windowIds(), (std::vector<int>{1, 9}));
    EXPECT_TRUE(waitForRoute(1, 3)) << matrixCore.log().join(u'\n').toStdString();
    EXPECT_TRUE(waitForRoute(2, 5));
    EXPECT_EQ(c.w.context().channels().findChannel(1, 0)->inMapInput, 3);
    EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")));
    EXPECT_TRUE(c.w.statusText(2).endsWith(QStringLiteral("] Morning")));
    EXPECT_EQ(helper.currentGuid(), plan.guid());
    EXPECT_EQ(panel.rowOf(plan.guid())->foreground(0).color(), QColor(Qt::red));

    // The plan's action: its hot key, and a large button on the ribbon bar "系统预案".
    ASSERT_EQ(c.plans->planActions().size(), 1u);
    QAction* action = c.plans->planActions()[0];
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    const QString tab = QStringLiteral("RibbonTab1");
    EXPECT_TRUE(c.w.ribbon()->isBarVisible(tab, QStringLiteral("barProject")));
    const int opens = emulator->frameCount(QStringLiteral("open"));
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&helper] { return !helper.isBusy(); }, 20000));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), opens + 1);

    // A normal user may not run an administrators' plan: it is offered nowhere (no row, no
    // key, no button) and nothing goes out on any path.
    plan.user = QStringLiteral("{Admin}");
    ASSERT_TRUE(helper.commitEdits());
    userMgr().CurrentUserMode = 2;
    c.plans->refreshTree();
    EXPECT_EQ(panel.tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(c.plans->planActions().empty());
    EXPECT_FALSE(c.w.ribbon()->isBarVisible(tab, QStringLiteral("barProject")));
    EXPECT_EQ(helper.callProject(plan), plans::CallResult::Refused);
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), opens + 1);
    EXPECT_TRUE(c.w.statusText(2).contains(QStringLiteral("Morning")));

    // A plan without button leaves the bar empty, and the bar goes.
    userMgr().CurrentUserMode = 0;
    c.plans->refreshTree();
    EXPECT_TRUE(c.w.ribbon()->isBarVisible(tab, QStringLiteral("barProject")));
    plan.buttonIndex = -1;
    ASSERT_TRUE(helper.commitEdits());
    EXPECT_FALSE(c.w.ribbon()->isBarVisible(tab, QStringLiteral("barProject")));
    EXPECT_TRUE(prompts.summary().filter(QStringLiteral("E:")).isEmpty())
        << prompts.summary().join(u'|').toStdString();
}

// A plan asked for by hand while another runs sends nothing and tells the operator why, on
// every path the operator has: its hot key and bar button (one action), "Run plan", a double
// click on the tree and Enter in the search field.
TEST_F(MainPlansTest, APlanAskedForByHandWhileAnotherRunsIsToldOnEveryPath) {
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    const auto windowPlan = [&](const char* caption, int window) -> Project& {
        Project& p = helper.root().add<Project>();
        p.setCaption(QString::fromUtf8(caption));
        auto& step = p.add<plans::ProjectCustomItem>();
        step.setComType(ComType::ctCtrl);
        step.setCmds({QStringLiteral("#<open,%1,3,0,0,0,960,540>").arg(window)});
        return p;
    };
    Project& running = windowPlan("Long", 9);
    Project& asked = windowPlan("Asked", 8);
    asked.hotKey = 0x4078;  // Ctrl+F9
    asked.buttonIndex = 67;
    ASSERT_TRUE(helper.commitEdits());
    plans::PlanPanel& panel = *c.plans->panel();
    ASSERT_EQ(c.plans->planActions().size(), 1u);
    const auto selectAsked = [&] {
        QTreeWidgetItem* row = panel.rowOf(asked.guid());
        EXPECT_NE(row, nullptr);
        panel.tree()->setCurrentItem(row);
        return row;
    };
    const struct {
        const char* path;
        std::function<void()> ask;
    } paths[] = {
        {"its hot key or bar button", [&] { c.plans->planActions()[0]->trigger(); }},
        {"Run plan",
         [&] {
             selectAsked();
             QTest::mouseClick(panel.callButton(), Qt::LeftButton);
         }},
        {"a double click on the tree",
         [&] {
             QTreeWidgetItem* row = selectAsked();
             Q_EMIT panel.tree()->itemDoubleClicked(row, 0);
         }},
        {"Enter in the search field",
         [&] {
             selectAsked();
             QTest::keyClick(panel.searchField(), Qt::Key_Return);
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        emulator->faults().setFor(QStringLiteral("open"), emu::FaultRule::delayed(300, 1));
        ASSERT_EQ(helper.callProject(running), plans::CallResult::Ran);
        ASSERT_TRUE(helper.isBusy());
        const qsizetype boxes = prompts.summary().size();
        path.ask();
        EXPECT_EQ(prompts.summary().mid(boxes),
                  QStringList{QStringLiteral("I:") + plans::planBusyText()});
        ASSERT_TRUE(QTest::qWaitFor([&helper] { return !helper.isBusy(); }, 20000));
        ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
        const std::vector<int> ids = windowIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 8), 0);
        EXPECT_EQ(helper.currentGuid(), running.guid());
    }
}

TEST_F(MainPlansTest, AWallSavedAlsoAsAPlanBecomesOneAndDeletingTheSceneTakesItAlong) {
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    // A window of VGA input 1, which the VGA matrix feeds with its input 4.
    ASSERT_TRUE(c.matrices->console().route(ComType::ctMatrixVga, 4, 1));
    ASSERT_TRUE(waitForRoute(1, 4));
    c.wallOps.operations().openWindow(1, 1, 0, 0, 0, 960, 540);
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));

    test::ModalDriver<SceneSaveToDeviceForm> save([](SceneSaveToDeviceForm& f) {
        EXPECT_TRUE(f.planBox()->isVisible());
        f.idEditor()->setValue(6);
        f.nameEditor()->setText(QStringLiteral("Hall"));
        f.planBox()->setChecked(true);
        f.accept();
    });
    c.w.action(QStringLiteral("actSaveSceneToDev"))->trigger();
    ASSERT_TRUE(save.acted());
    // The controller stores the scene through the device worker; the plan follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.projects().size() == 1u; }, 20000));
    const Project& plan = *helper.projects()[0];
    EXPECT_EQ(plan.caption(), QStringLiteral("Hall"));
    EXPECT_TRUE(plan.callByCycle);
    ASSERT_EQ(plan.count(), 2);
    EXPECT_EQ(plan.at(0)->kind(), plans::StepKind::Ctrl);
    EXPECT_EQ(plan.at(0)->sceneId(), 6);
    EXPECT_EQ(plan.at(1)->kind(), plans::StepKind::Matrix);
    EXPECT_EQ(plan.at(1)->cmds(), QStringList{QStringLiteral("4=1")});
    EXPECT_TRUE(c.w.context().config().readBool(QStringLiteral("Option"),
                                                QStringLiteral("AutoProject"), false));
    plans::ProjectGroup stored;
    ASSERT_EQ(plans::loadPlanFile(stored, helper.planFile()), plans::PlanFileStatus::Loaded);
    EXPECT_EQ(plans::collectPlans(stored).size(), 1u);
    EXPECT_NE(c.plans->panel()->rowOf(plan.guid()), nullptr);

    // The scene manager deletes the scene: its plan goes with it.
    test::ModalDriver<SceneMgrForm> manage([](SceneMgrForm& f) {
        f.list()->setCurrentItem(f.list()->topLevelItem(0));
        f.list()->topLevelItem(0)->setSelected(true);
        f.deleteSelected();
        f.accept();
    });
    c.w.action(QStringLiteral("actSceneMgr"))->trigger();
    ASSERT_TRUE(manage.acted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return helper.projects().empty(); }, 20000));
    ASSERT_EQ(plans::loadPlanFile(stored, helper.planFile()), plans::PlanFileStatus::Loaded);
    EXPECT_TRUE(plans::collectPlans(stored).empty());
    EXPECT_EQ(c.plans->panel()->tree()->topLevelItemCount(), 0);
}

TEST_F(MainPlansTest, AControllersSceneListRemovesOnlyPlansOfScenesItNoLongerHolds) {
    emulator->state().reportedKind = 2;  // a third-generation controller keeps the names
    storeScene(5);
    storeScene(80);
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    scenePlan(helper, QStringLiteral("five"), 5);
    scenePlan(helper, QStringLiteral("eight"), 8);
    scenePlan(helper, QStringLiteral("eighty"), 80);
    ASSERT_TRUE(helper.commitEdits());
    c.scenes->reloadList();
    // The list is read on the device worker; the plans of missing scenes go once it came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return helper.projects().size() == 2u; }, 20000));
    QStringList left;
    for (const Project* p : helper.projects())
        left << p->caption();
    EXPECT_EQ(left, (QStringList{QStringLiteral("five"), QStringLiteral("eighty")}));

    // No list from the controller: every plan stays.
    emulator->faults().setFor(QStringLiteral("RLST"), emu::FaultRule::silent());
    emulator->state().scenes.clear();
    c.scenes->reloadList();
    EXPECT_EQ(helper.projects().size(), 2u);
}

TEST_F(MainPlansTest, TheCyclingSwitchComesBackQuietlyAndTheTimerCyclesThePlans) {
    storeScene(5);
    storeScene(7);
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    Project& five = scenePlan(helper, QStringLiteral("five"), 5);
    Project& seven = scenePlan(helper, QStringLiteral("seven"), 7);
    five.callByCycle = true;
    seven.callByCycle = true;
    ASSERT_TRUE(helper.commitEdits());
    // Reading the file again replaces the plans: their Guids stay.
    const QString fiveGuid = five.guid();
    const QString sevenGuid = seven.guid();
    EncryptIniFile& data = *c.w.context().deviceData();
    data.writeBool(QStringLiteral("SysScene"), QStringLiteral("ProjectCycle"), true);
    data.writeString(QStringLiteral("SysScene"), QStringLiteral("CurrProject"),
                     sevenGuid.toLower());
    EncryptIniFile& config = c.w.context().config();
    config.eraseSection(QStringLiteral("BarGroup"));

    // Opening the controller's configuration again restores both without saving the layout.
    c.wired.initPlans();
    QCheckBox* box = c.plans->panel()->cycleBox();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(c.w.context().options().projectCycle);
    EXPECT_EQ(helper.currentGuid(), sevenGuid);
    EXPECT_FALSE(config.sectionExists(QStringLiteral("BarGroup")));

    // The scene-cycle timer runs the next cycled plan after the current one.
    QTimer* timer = c.w.timer(QStringLiteral("tmrSceneCycle"));
    ASSERT_TRUE(timer->isActive());
    log->entries.clear();
    QTRY_VERIFY_WITH_TIMEOUT(
        log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")), 4000);
    EXPECT_EQ(helper.currentGuid(), fiveGuid);

    // The operator's click is stored with the layout.
    box->click();  // as the operator clicks it
    EXPECT_FALSE(c.w.context().options().projectCycle);
    EXPECT_TRUE(config.sectionExists(QStringLiteral("BarGroup")));
    EXPECT_FALSE(
        data.readBool(QStringLiteral("SysScene"), QStringLiteral("ProjectCycle"), true));
    EXPECT_EQ(data.readString(QStringLiteral("SysScene"), QStringLiteral("CurrProject")),
              fiveGuid);
}

TEST_F(MainPlansTest, SettingsMakesAPlanInItsDialogsThatIsWrittenShownAndRun) {
    storeScene(5);
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    plans::PlanPanel& panel = *c.plans->panel();

    // The step editor: a controller scene step on scene 5, then a VGA matrix routing step
    // whose own dialog routes matrix input 3 to the row of input 1 (matrix output 1).
    QStringList offered;
    test::ModalDriver<plans::MatrixSceneAdvEditForm> routes([](plans::MatrixSceneAdvEditForm& f) {
        ASSERT_GE(f.list()->topLevelItemCount(), 1);
        f.choose(0, 3);
        f.accept();
    });
    test::ModalDriver<plans::ProjectItemForm> steps([&](plans::ProjectItemForm& f) {
        for (const QAction* a : f.newMenu()->actions())
            offered << a->text();
        plans::ProjectItem* scene = f.addStep(plans::StepKind::Ctrl);
        ASSERT_TRUE(scene);
        f.setCell(0, plans::ProjectItemForm::kColScene, 5);
        EXPECT_TRUE(f.addStep(plans::StepKind::Matrix));
        f.accept();
    });
    test::ModalDriver<plans::ProjectCfgForm> list([](plans::ProjectCfgForm& f) {
        f.newPlan();
        f.accept();
    });
    QTest::mouseClick(panel.setupButton(), Qt::LeftButton);
    ASSERT_TRUE(list.acted());
    ASSERT_TRUE(steps.acted());
    ASSERT_TRUE(routes.acted());
    EXPECT_TRUE(offered.contains(plans::ctrlItemCaption()));
    EXPECT_TRUE(offered.contains(plans::matrixItemCaption()));
    EXPECT_TRUE(offered.contains(plans::customItemCaption()));

    // Written to the plan file, in the runner's list and in the panel.
    plans::ProjectGroup stored;
    ASSERT_EQ(plans::loadPlanFile(stored, helper.planFile()), plans::PlanFileStatus::Loaded);
    const std::vector<Project*> written = plans::collectPlans(stored);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0]->caption(), plans::newPlanCaption());
    ASSERT_EQ(written[0]->count(), 2);
    EXPECT_EQ(written[0]->at(0)->sceneId(), 5);
    EXPECT_EQ(written[0]->at(1)->comType(), ComType::ctMatrixVga);
    EXPECT_EQ(written[0]->at(1)->cmds(), QStringList{QStringLiteral("3=1")});
    ASSERT_EQ(helper.projects().size(), 1u);
    Project& plan = *helper.projects()[0];
    QTreeWidgetItem* row = panel.rowOf(plan.guid());
    ASSERT_NE(row, nullptr);

    // Run from the panel: the controller recalls the scene, the matrix takes the route.
    panel.tree()->setCurrentItem(row);
    QTest::mouseClick(panel.callButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&helper] { return !helper.isBusy(); }, 20000));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")));
    EXPECT_TRUE(waitForRoute(1, 3)) << matrixCore.log().join(u'\n').toStdString();

    // Another controller's plans opened while the list is edited: the edits do not replace
    // them, and the operator is told.
    const QString other = QFileInfo(helper.planFile()).absolutePath() + QStringLiteral("/other.dat");
    test::ModalDriver<plans::ProjectCfgForm> meanwhile([&](plans::ProjectCfgForm& f) {
        f.newGroup();
        helper.init(other);
        f.accept();
    });
    QTest::mouseClick(panel.setupButton(), Qt::LeftButton);
    ASSERT_TRUE(meanwhile.acted());
    EXPECT_TRUE(helper.projects().empty());
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("W:") + plans::planFileChangedText()});

    // Cancel leaves the tree as it was.
    test::ModalDriver<plans::ProjectCfgForm> cancelled([](plans::ProjectCfgForm& f) {
        f.newGroup();
        f.reject();
    });
    QTest::mouseClick(panel.setupButton(), Qt::LeftButton);
    ASSERT_TRUE(cancelled.acted());
    EXPECT_EQ(helper.root().count(), 0);
}

// The picture map runs its plans through the plan runner: a button of the map in use mode
// recalls its plan's scene on the controller; the design mode lists every plan (a plan made
// from a scene as "场景" and its number) and hides nothing; the map belongs to the controller.
TEST_F(MainPlansTest, StepsOfUnknownKindsAreNamedOnTheStatusLineAndWhenThePlanListOpens) {
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    helper.root().add<Project>().setCaption(QStringLiteral("known"));
    ASSERT_TRUE(helper.save());
    // A step of a newer console's kind, as its file holds it, inside the stored plan.
    QFile file(helper.planFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray emptyList("\x04List\x02\x00", 7);
    const QByteArray future =
        QByteArray("\x14"
                   "TVXProjectFutureItem\x01"
                   "F\x07"
                   "Caption\x06\x06"
                   "future",
                   39) +
        QByteArray(2, '\0');
    const qsizetype at = bytes.lastIndexOf(emptyList);
    ASSERT_GE(at, 0);
    bytes.replace(at, emptyList.size(), QByteArray(QByteArray("\x04List\x02\x01", 7) + future));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    // Loaded on a path no box may hold up: the status line names it.
    c.wired.initPlans();
    const QString named =
        plans::unknownStepsText({QStringLiteral("TVXProjectFutureItem (future)")});
    EXPECT_EQ(c.w.statusText(2), named);
    // The operator opening the plan list is told through the prompt interface.
    QStringList told;
    const auto previous =
        setPromptService(std::make_shared<FunctionPromptService>([&](const PromptRequest& r) {
            told << r.text;
            return r.defaultButton;
        }));
    test::ModalDriver<plans::ProjectCfgForm> list([](plans::ProjectCfgForm& f) { f.accept(); });
    QTest::mouseClick(c.plans->panel()->setupButton(), Qt::LeftButton);
    setPromptService(previous);
    ASSERT_TRUE(list.acted());
    EXPECT_EQ(told, QStringList{named});
    // The save after the list wrote the step back as read.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(future));
}

TEST_F(MainPlansTest, APictureMapButtonRunsItsPlanThroughTheRunner) {
    storeScene(5);
    Console c(*this);
    plans::ProjectHelper& helper = c.plans->helper();
    Project& plan = scenePlan(helper, QStringLiteral("Morning"), 5);
    Project& scene7 = scenePlan(helper, QStringLiteral("_"), 7);
    Project& admins = scenePlan(helper, QStringLiteral("Admins"), 5);
    admins.user = QStringLiteral("{Admin}");
    ASSERT_TRUE(helper.commitEdits());

    PictureMapService service;
    EXPECT_FALSE(service.hasMap());
    for (const Project* p : {&plan, &scene7, &admins}) {
        maps::MapItem& item = service.map().map().maps.add();
        item.project = p->guid();
        item.width = 80;
        item.height = 30;
    }
    EXPECT_TRUE(service.hasMap());

    // Use mode as a normal user: the administrators' plan has no button.
    userMgr().CurrentUserMode = 2;
    bool clicked = false;
    test::ModalDriver<maps::MapForm> use([&](maps::MapForm& form) {
        EXPECT_FALSE(form.designMode());
        ASSERT_TRUE(form.buttonOf(0));
        ASSERT_TRUE(form.buttonOf(1));
        EXPECT_EQ(form.buttonOf(1)->text(), QStringLiteral("场景7"));
        EXPECT_FALSE(form.buttonOf(2));
        QTest::mouseClick(form.buttonOf(0), Qt::LeftButton);
        clicked = true;
        form.accept();
    });
    service.showMap(c.plans.get(), &c.w);
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(QTest::qWaitFor([&helper] { return !helper.isBusy(); }, 20000));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")));
    EXPECT_EQ(helper.currentGuid(), plan.guid());
    userMgr().CurrentUserMode = 0;

    // Design mode shows all three and saves into the controller's folder on OK.
    test::ModalDriver<maps::MapForm> design([&](maps::MapForm& form) {
        EXPECT_TRUE(form.designMode());
        EXPECT_TRUE(form.buttonOf(2));
        EXPECT_EQ(form.planTree()->topLevelItemCount(), 3);
        form.accept();
    });
    EXPECT_TRUE(service.setupMap(c.plans.get(), &c.w));
    EXPECT_TRUE(QFileInfo::exists(maps::mapFileName(getDeviceConfigPath())));
    service.reload();
    EXPECT_EQ(service.map().map().maps.count(), 3);
    EXPECT_TRUE(prompts.summary().filter(QStringLiteral("E:")).isEmpty())
        << prompts.summary().join(u'|').toStdString();
}

}  // namespace
}  // namespace vx

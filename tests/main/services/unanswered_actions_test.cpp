// The operator's refresh, scene recall and plan run against a controller that answers, one
// that falls silent from the action on, and no controller at all (demo mode): per row, what
// the controller received, what the canvas shows and what the console told. Nothing told
// may claim what did not happen, and what did not happen is told.

#include "foundation/users/user_mgr.h"
#include "main/connection/controller_connection.h"
#include "foundation/lang/resource_texts.h"
#include "main/services/remote_console.h"
#include "remote/remote_control.h"
#include "main/services/plan_service.h"
#include "main/services/remote_console.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/oplog/log_list_model.h"
#include "main/services/remote_console.h"
#include "main/wallops/window_command_watch.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_panel.h"
#include "remote/remote_control.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"
#include "remote/remote_control.h"
#include "scenes/scene_list_panel.h"
#include "scenes/scene_operations.h"
#include "testsupport/device_drain.h"
#include "wall/read_back_windows.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vx {
namespace {

constexpr int kActionWaitMs = 60000;

enum class UnansweredAction { Refresh, SceneFromList, PlanRun };
// Busy: a connection or another read holds the wall while the action is asked for.
enum class ControllerMood { Answering, Silent, Demo, Busy };

struct UnansweredRow {
    const char* name;
    UnansweredAction action;
    ControllerMood mood;
    bool asked;        // the controller was asked for the scene's windows
    bool sceneShown;   // the canvas shows the scene's windows (else the windows it showed)
    bool noReplyTold;  // the no-reply text was told (a box for the operator's own action)
    // The text told in a box when nothing could be asked (none: nullptr).
    const char* whyNotAsked = nullptr;
};

// The scene's windows (scene 5 holds them; the controller's wall shows them too).
std::vector<emu::Window> unansweredSceneWindows() {
    std::vector<emu::Window> out;
    for (int i = 0; i < 2; ++i) {
        emu::Window win;
        win.id = i + 1;
        win.channel = i + 2;
        win.rect = Rect(i * 960, 0, i * 960 + 960, 540);
        out.push_back(win);
    }
    return out;
}

// The main window wired to the device manager with its scenes and plans, shown.
struct ConsoleWithPlans {
    template <typename Log>
    ConsoleWithPlans(DeviceMagr& magr, Log log)
        : wired(w, magr, ConnectionOptions{}),
          wallOps(w, magr, wired.connection().info()),
          scenes(w, magr, wired, wallOps.operations()),
          plans(w, magr, PlanParts{&scenes, &wallOps.operations()}) {
        w.context().setOperationLog(log);
        w.show();
    }
    MainWindow w;
    WindowConnection wired;
    WindowWallOps wallOps;
    MainScenes scenes;
    MainPlans plans;
};

class UnansweredActions : public test::EmulatorWindowFixture,
                          public ::testing::WithParamInterface<UnansweredRow> {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        userMgr().CurrentUser = QStringLiteral("oper");
        userMgr().CurrentUserMode = 0;
        magr->setActive(true);
    }

    std::vector<int> canvasIds(const WndMgr& canvas) const {
        std::vector<int> ids;
        for (int i = 0; i < canvas.getWndCount(); ++i)
            ids.push_back(canvas.getWnd(i)->wndId);
        return ids;
    }
};

TEST_P(UnansweredActions, TellWhatHappened) {
    const UnansweredRow& row = GetParam();
    ConsoleWithPlans console(*magr, log);
    MainWindow& w = console.w;
    MainScenes& scenes = console.scenes;
    MainPlans& plans = console.plans;
    ASSERT_TRUE(test::waitWindowIdle(w));
    WndMgr& canvas = *w.canvas(0);

    // Scene 5 stored in the controller (and its layout here), the controller's wall showing
    // it; the canvas shows another window.
    const std::vector<emu::Window> scene = unansweredSceneWindows();
    emulator->state().walls[0].windows = scene;
    w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(
        test::pumpUntil([&] { return !w.isBusy() && canvas.getWndCount() == 2; }, kActionWaitMs));
    bool saved = false;
    scenes.operations().saveSceneToDevice(5, QStringLiteral("Lobby"), 0, false,
                                          FailureNotice::Report, [&saved](bool ok) { saved = ok; });
    ASSERT_TRUE(test::pumpUntil([&] { return saved; }, kActionWaitMs));
    plans::Project& plan = plans.helper().root().add<plans::Project>();
    plan.setCaption(QStringLiteral("Morning"));
    plan.add<plans::ProjectCtrlItem>().setSceneId(5);
    ASSERT_TRUE(plans.helper().commitEdits());
    ASSERT_TRUE(test::drainDevice(*magr, 10000));
    canvas.clearWnds();
    addReadBackWindow(canvas, {9, 1, 0, Rect(0, 0, 100, 100), false, Rect()});

    if (row.mood == ControllerMood::Silent)
        emulator->faults().setGlobal(emu::FaultRule::silent());
    if (row.mood == ControllerMood::Demo) {
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
        w.context().setOfflineMode(true);
        w.context().setDemoChosen(true);
    }
    emulator->resetCounters();
    const size_t boxesBefore = prompts.shown().size();
    QStringList messages;
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&messages](const QString& m) {
        if (!m.isEmpty())
            messages << m;
    });

    int sceneId = 5;
    if (row.mood == ControllerMood::Busy)
        w.beginBusy();
    switch (row.action) {
        case UnansweredAction::Refresh:
            sceneId = 0;
            w.action(QStringLiteral("actRefreshScene"))->trigger();
            break;
        case UnansweredAction::SceneFromList:
            scenes.panel().list()->setCurrentRow(0);
            QTest::mouseClick(scenes.panel().changeButton(), Qt::LeftButton);
            break;
        case UnansweredAction::PlanRun: {
            plans::PlanPanel& panel = *plans.panel();
            panel.tree()->setCurrentItem(panel.rowOf(plan.guid()));
            QTest::mouseClick(panel.callButton(), Qt::LeftButton);
            break;
        }
    }
    if (row.mood == ControllerMood::Busy)
        w.endBusy();
    ASSERT_TRUE(
        test::pumpUntil([&] { return !w.isBusy() && !plans.helper().isBusy(); }, kActionWaitMs));
    ASSERT_TRUE(test::drainDevice(*magr, kActionWaitMs));

    // A read in the second form that is not answered is asked once more.
    const bool format2 = console.wired.connection().info().sceneFormat2.value_or(false);
    const int reads =
        emulator->frameCount(QStringLiteral("call")) + emulator->frameCount(QStringLiteral("CAL2"));
    const int once = row.mood == ControllerMood::Silent && format2 ? 2 : 1;
    EXPECT_EQ(reads, row.asked ? once : 0);
    if (row.sceneShown)
        EXPECT_EQ(canvasIds(canvas), (std::vector<int>{1, 2}));
    else
        EXPECT_EQ(canvasIds(canvas), std::vector<int>{9});

    const QString noReply = sceneNoReplyText(sceneId);
    const bool operatorsOwn = row.action != UnansweredAction::PlanRun;
    const QStringList boxes = prompts.summary().mid(qsizetype(boxesBefore));
    QStringList boxesTold;
    if (row.noReplyTold && operatorsOwn)
        boxesTold << QStringLiteral("E:") + noReply;
    if (row.whyNotAsked)
        boxesTold << QStringLiteral("E:") + resText(row.whyNotAsked);
    EXPECT_EQ(boxes, boxesTold) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(messages.contains(noReply), row.noReplyTold && !operatorsOwn)
        << messages.join(u'\n').toStdString();
    if (row.action == UnansweredAction::PlanRun) {
        const QString planLine = w.statusText(2);
        if (row.noReplyTold)
            EXPECT_EQ(planLine, plans::sceneUnansweredText(QStringLiteral("Morning"), 5));
        else
            EXPECT_TRUE(planLine.endsWith(QStringLiteral("] Morning"))) << planLine.toStdString();
    }
    w.cleanUp();
}

using UA = UnansweredAction;
using CM = ControllerMood;
INSTANTIATE_TEST_SUITE_P(
    Rows, UnansweredActions,
    ::testing::Values(UnansweredRow{"RefreshAnswering", UA::Refresh, CM::Answering, 1, true, false},
                      UnansweredRow{"RefreshSilent", UA::Refresh, CM::Silent, 1, false, true},
                      UnansweredRow{"RefreshDemo", UA::Refresh, CM::Demo, 0, false, false,
                                    "SSceneRefreshDemo"},
                      UnansweredRow{"RefreshBusy", UA::Refresh, CM::Busy, 0, false, false,
                                    "SSceneRefreshBusy"},
                      UnansweredRow{"SceneAnswering", UA::SceneFromList, CM::Answering, 1, true,
                                    false},
                      UnansweredRow{"SceneSilent", UA::SceneFromList, CM::Silent, 1, false, true},
                      UnansweredRow{"SceneDemo", UA::SceneFromList, CM::Demo, 0, true, false},
                      UnansweredRow{"PlanAnswering", UA::PlanRun, CM::Answering, 1, true, false},
                      UnansweredRow{"PlanSilent", UA::PlanRun, CM::Silent, 1, false, true},
                      UnansweredRow{"PlanDemo", UA::PlanRun, CM::Demo, 0, true, false}),
    [](const ::testing::TestParamInfo<UnansweredRow>& i) { return std::string(i.param.name); });

// A plan's own window line for the controller goes through the same watch as the operator's
// window commands: answered, the canvas shows the window the controller opened once the plan
// ran (the walls are read again); unanswered, it is sent three times and told as not
// confirmed, and the plan line says its device did not answer.
TEST_F(UnansweredActions, APlansWindowLineIsWatchedAndTheCanvasFollowsTheController) {
    const QByteArray line = "<open,9,3,0,0,0,960,540>";
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        emulator->faults().clear();
        emulator->state().walls[0].windows.clear();
        ConsoleWithPlans console(*magr, log);
        MainWindow& w = console.w;
        MainPlans& plans = console.plans;
        ASSERT_TRUE(test::waitWindowIdle(w));
        WndMgr& canvas = *w.canvas(0);
        ASSERT_EQ(canvas.getWndCount(), 0);
        plans::Project& plan = plans.helper().root().add<plans::Project>();
        plan.setCaption(QStringLiteral("Drill"));
        auto& step = plan.add<plans::ProjectCustomItem>();
        step.setComType(ComType::ctCtrl);
        step.setCmds({QStringLiteral("#") + QString::fromLatin1(line)});
        ASSERT_TRUE(plans.helper().commitEdits());
        if (silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        emulator->resetCounters();
        const LogListModel& list = console.wired.logList();
        const qsizetype told = list.items().size();

        ASSERT_EQ(plans.helper().callProject(plan), plans::CallResult::Ran);
        ASSERT_TRUE(test::pumpUntil(
            [&] { return !w.isBusy() && !plans.helper().isBusy() && !magr->isBusy(); },
            kActionWaitMs));
        ASSERT_TRUE(test::drainDevice(*magr, kActionWaitMs));
        ASSERT_TRUE(test::waitWindowIdle(w));

        EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), silent ? 3 : 1);
        QStringList texts;
        for (qsizetype i = told; i < list.items().size(); ++i)
            texts << list.items()[i].content;
        QueuedFrameResult unconfirmed;
        unconfirmed.frame = line;
        unconfirmed.sends = 3;
        unconfirmed.outcome = FrameOutcome::TimedOut;
        EXPECT_EQ(texts.contains(windowCommandFailedText(unconfirmed)), silent)
            << texts.join(u'\n').toStdString();
        const WndObj* shown = canvas.findWnd(9);
        if (silent) {
            EXPECT_EQ(shown, nullptr);
            // The notice names the step and its device.
            EXPECT_EQ(w.statusText(2),
                      plans::planStepNoticeText(
                          QStringLiteral("Drill"),
                          plans::stepNoAnswerText(step.shownCaption(), comTypeToStr(ComType::ctCtrl))));
        } else {
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->wndRect, Rect(0, 0, 960, 540));
            EXPECT_FALSE(shown->unconfirmed);
            EXPECT_TRUE(w.statusText(2).endsWith(QStringLiteral("] Drill"))) << w.statusText(2).toStdString();
        }
        w.cleanUp();
    }
}

// A remote SaveScene that arrives while the first-start question (settings or demo mode) is
// open: it is not known yet which controller's data the scene would go to. It answers false,
// stores and lists nothing and is told without a box; once demo mode was chosen a save is
// stored and listed. The window calls count the wall as not reached until then.
TEST_F(UnansweredActions, ARemoteSaveWhileTheFirstStartQuestionIsOpenIsRefused) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    MainWindow w;
    ConnectionOptions options;
    options.demoSwitch = true;
    WindowConnection wired(w, *magr, options);
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    MainScenes scenes(w, *magr, wired, wallOps.operations());
    MainRemoteConsole::Parts parts;
    parts.window = &w;
    parts.wallOps = &wallOps.operations();
    parts.scenes = &scenes;
    parts.magr = magr.get();
    parts.connection = &wired;
    MainRemoteConsole adapter(std::make_shared<remote::RemoteControl>(), parts);
    w.context().setOperationLog(log);

    std::optional<bool> answeredDuringQuestion;
    std::optional<bool> wallReadyDuringQuestion;
    prompts.answerButtons([&](const PromptRequest& r) {
        if (r.kind == PromptKind::Question && !answeredDuringQuestion) {
            wallReadyDuringQuestion = adapter.wallReady();
            adapter.saveSceneLater(3, QStringLiteral("Lobby"), 0,
                                   [&](bool saved) { answeredDuringQuestion = saved; });
        }
        return PromptButton::Cancel;  // demo mode
    });
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_TRUE(w.context().demoChosen());
    ASSERT_TRUE(test::pumpUntil([&] { return answeredDuringQuestion.has_value(); }, kActionWaitMs));
    EXPECT_FALSE(*answeredDuringQuestion);
    EXPECT_EQ(wallReadyDuringQuestion, std::optional<bool>(false));
    EXPECT_TRUE(adapter.wallReady());
    EXPECT_TRUE(adapter.scenes().empty());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("save")), 0);
    EXPECT_EQ(prompts.shown().size(), 1u) << prompts.summary().join(u'\n').toStdString();
    EXPECT_TRUE(log->entries.contains(QStringLiteral("SaveScene|") + sceneSaveBusyText(3)))
        << log->entries.join(u'\n').toStdString();

    std::optional<bool> answeredInDemo;
    adapter.saveSceneLater(3, QStringLiteral("Lobby"), 0,
                           [&](bool saved) { answeredInDemo = saved; });
    ASSERT_TRUE(test::pumpUntil([&] { return answeredInDemo.has_value(); }, kActionWaitMs));
    EXPECT_TRUE(*answeredInDemo);
    ASSERT_EQ(adapter.scenes().size(), 1u);
    EXPECT_EQ(adapter.scenes()[0].name, QStringLiteral("Lobby"));
    w.cleanUp();
}

}  // namespace
}  // namespace vx

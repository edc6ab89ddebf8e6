// Demo mode on the main road, in both languages: a first start with no controller answering,
// "取消" on the settings-or-demo question, then the operator's everyday actions. Nothing
// answers in demo mode, so nothing may be told as unconfirmed, sent more than once or read
// again from a controller; each action shows on the canvas (a matrix is a device of its own
// and switches for real), and a scene saved in demo mode comes back as it was saved.

#include "drivers/matrix/matrix_console.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/modal_driver.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_connection.h"
#include "main/look/shipped_files.h"
#include "main/oplog/log_list_model.h"
#include "main/services/main_services.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/services/settings_dialogs.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ctrl_setup.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "matrix_emulator/front_ends.h"
#include "plans/plan_panel.h"
#include "scenes/scene_operations.h"
#include "plans/plan_runner.h"
#include "scenes/scene_dialogs.h"
#include "scenes/scene_list_panel.h"
#include "settings/comb_setup_form.h"
#include "wall/wnd_mgr.h"
#include "testsupport/loopback_links.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>

namespace vx {
namespace {

using plans::Project;

// How long a step may take at most (the suite runs on a loaded machine, under ASan).
constexpr int kStepWaitMs = 30000;

struct Language {
    const char* name;
    int id;                     // LCID
    const char16_t* sceneName;  // the name the save dialog proposes for scene 2
    const char16_t* noController;  // the status bar's controller panel
};

class DemoWalk : public test::MainWindowFixture, public ::testing::WithParamInterface<Language> {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        setCurrentDeviceId(QString());
        userMgr().CurrentUser = QStringLiteral("oper");
        userMgr().CurrentUserMode = 0;
        // A controller that hears every frame and answers none.
        emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        emulator->faults().setGlobal(emu::FaultRule::silent());
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        ASSERT_TRUE(matrixUdp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        settings->ctl.netSelect = true;
        test::linkControllerOnLoopback(*settings, emulator->udpPort(), emulator->forwardPort());
        // The console's own device manager, which the setup dialogs use too.
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = &resetDeviceMagr(std::move(mo));

        LangMgr& languages = getLangManager();
        languages.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
        ASSERT_TRUE(languages.setCurrentIndex(languages.indexOfLanguage(GetParam().id)));
    }

    void TearDown() override {
        getLangManager().setLanguagePath(root.file(QStringLiteral("NoLang")));
        resourceTexts().reset();
        DeviceMagr::Options fresh;
        fresh.deviceSocketBasePort = 0;
        resetDeviceMagr(std::move(fresh));
        emulator.reset();
        setCurrentDeviceId(QString());
        MainWindowFixture::TearDown();
    }

    static MainServices dialogServices() {
        MainServices s;
        addSettingsDialogs(s);
        return s;
    }

    // The VGA matrix on the matrix emulator, in the link settings and the console's.
    void configureVga() {
        const MatrixSet set = test::loopbackUdpMatrix(matrixUdp.port(), QStringLiteral("Korvane"));
        settings->devices[toIndex(ComType::ctMatrixVga)] = set;
        getIniSetting().matrix(ComType::ctMatrixVga) = set;
    }

    bool waitForRoute(int output, int input) {
        return QTest::qWaitFor([&] { return matrixCore.routeOf(output) == input; }, kStepWaitMs);
    }

    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    DeviceMagr* magr = nullptr;
    matrixemu::MatrixEmulatorCore matrixCore{64, 16};
    matrixemu::UdpFrontEnd matrixUdp{matrixCore};
};

// What the console told and did while the walk went on.
struct Witness {
    QStringList statusMessages;
    std::vector<QueuedFrameResult> frames;
    int wallsReadAgain = 0;
};

TEST_P(DemoWalk, TheMainRoadTellsNoFalseFailure) {
    prompts.answerButtons([](const PromptRequest& r) {
        return r.kind == PromptKind::Question ? PromptButton::Cancel : r.defaultButton;
    });
    MainWindow w(dialogServices());
    w.context().setOperationLog(log);
    WindowConnection wired(w, *magr, connectionOptions(getOEMConfig(), false));
    WindowWallOps wallOps(w, *magr, wired.connection().info());
    wallOps.followConnection(wired);
    ControllerConnection& link = wired.connection();
    WallOperations& ops = wallOps.operations();
    WindowCtrlSetup::Hooks ctrlHooks;  // as the console wires the splicing action
    ctrlHooks.closeAllWindows = [&ops](int group) { ops.closeAllWindows(group); };
    ctrlHooks.reconnect = [&link] { link.reconnectDevice(); };
    ctrlHooks.currentGroup = [&ops] { return ops.currentGroup(); };
    ctrlHooks.applyDeviceConfig = [&link] { link.applyDeviceConfig(); };
    WindowCtrlSetup ctrlSetup(w, link.info(), std::move(ctrlHooks));

    // The first start: nothing answers, and the operator chooses demo mode.
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    ASSERT_TRUE(w.context().offlineMode());
    ASSERT_TRUE(w.context().demoChosen());
    ASSERT_TRUE(magr->demoChosen());
    EXPECT_EQ(w.statusText(0), QString::fromUtf16(GetParam().noController));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Question);
    ASSERT_NE(w.context().deviceData(), nullptr);

    ChannelList& channels = w.context().channels();
    channels.clear();
    test::addEntry(channels, {1, 0, SignalType::VGA, 1});  // fed by VGA matrix output 1
    test::addEntry(channels, {2, 0, SignalType::VGA, 2});
    test::addEntry(channels, {3, 0, SignalType::DVI, 1});
    configureVga();
    WindowMatrices matrices(w, *magr, wired, wallOps, nullptr);
    MainScenes scenes(w, *magr, wired, ops);
    wireSceneMatrices(scenes, matrices);
    scenes.setPreviewConfirm([](int, int) { return true; });
    PlanParts planParts;
    planParts.scenes = &scenes;
    planParts.wallOps = &ops;
    planParts.matrices = &matrices;
    MainPlans plans(w, *magr, planParts);

    Witness seen;
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&seen](const QString& m) {
        if (!m.isEmpty())
            seen.statusMessages << m;
    });
    QObject::connect(magr, &DeviceMagr::frameFinished,
                     [&seen](const QueuedFrameResult& r) { seen.frames.push_back(r); });
    QObject::connect(&wired, &WindowConnection::wallWindowsRead,
                     [&seen] { ++seen.wallsReadAgain; });
    const qsizetype logListBefore = wired.logList().items().size();
    const int framesHeard = emulator->totalFrames();

    WndMgr& canvas = *w.canvas(0);
    const auto ids = [&canvas] {
        std::vector<int> out;
        for (int i = 0; i < canvas.getWndCount(); ++i)
            out.push_back(canvas.getWnd(i)->wndId);
        return out;
    };
    const auto select = [&canvas](int id) {
        WndObj* wnd = canvas.findWnd(id);
        canvas.setSelected(wnd);
        return wnd;
    };
    plans::ProjectHelper& helper = plans.helper();
    const QString proposed = QString::fromUtf16(GetParam().sceneName);
    const QString listed = QStringLiteral("2.") + proposed;  // its line in the scene list

    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<bool()> done;  // what the canvas (or the matrix) shows afterwards
        QStringList told = {};       // what the status line says went through
    };
    const Step steps[] = {
        {"open a window", [&] { ops.openWindow(1, 1, 0, 0, 0, 1920, 1080); },
         [&] { return ids() == std::vector<int>{1}; }},
        {"open another", [&] { ops.openWindow(2, 3, 0, 1920, 0, 1920, 1080); },
         [&] {
             return ids() == std::vector<int>{1, 2};
         }},
        {"move",
         [&] {
             WndObj* wnd = select(1);
             wnd->wndRect = Rect(100, 100, 2020, 1180);
             ops.wndMoved(*wnd);
         },
         [&] { return canvas.findWnd(1)->wndRect == Rect(100, 100, 2020, 1180); }},
        {"resize",
         [&] {
             WndObj* wnd = select(1);
             wnd->wndRect = Rect(100, 100, 1060, 640);
             ops.wndMoved(*wnd);
         },
         [&] { return canvas.findWnd(1)->wndRect == Rect(100, 100, 1060, 640); }},
        {"to the back",
         [&] {
             select(2);
             ops.wndBottom();
         },
         [&] {
             return ids() == std::vector<int>{2, 1};
         }},
        {"to the front",
         [&] {
             select(2);
             ops.wndTop();
         },
         [&] {
             return ids() == std::vector<int>{1, 2};
         }},
        {"save scene 2 with the name proposed",
         [&] {
             test::ModalDriver<SceneSaveToDeviceForm> save(
                 [&proposed](SceneSaveToDeviceForm& f) {
                     f.idEditor()->setValue(2);
                     EXPECT_EQ(f.nameEditor()->text(), proposed);
                     f.accept();
                 },
                 kStepWaitMs);
             w.action(QStringLiteral("actSaveSceneToDev"))->trigger();
             EXPECT_TRUE(save.acted());
         },
         [&] {
             return scenes.panel().list()->count() == 1 &&
                    scenes.panel().list()->item(0)->text() == listed;
         },
         // Confirmed where it went: on this computer, as nothing answers in demo mode.
         {sceneSavedText(2, proposed, false)}},
        {"close a window",
         [&] {
             select(2);
             ops.closeSelectedWnd();
         },
         [&] { return ids() == std::vector<int>{1}; }},
        {"clear the wall", [&] { ops.closeAllCurrent(); }, [&] { return ids().empty(); }},
        {"recall scene 2 from the list",
         [&] {
             scenes.panel().list()->setCurrentRow(0);
             QTest::mouseClick(scenes.panel().changeButton(), Qt::LeftButton);
         },
         [&] {
             return !w.isBusy() && ids() == std::vector<int>{1, 2} &&
                    canvas.findWnd(1)->wndRect == Rect(100, 100, 1060, 640);
         }},
        {"clear the wall again", [&] { ops.closeAllCurrent(); }, [&] { return ids().empty(); }},
        {"a plan: scene 2 and a matrix route",
         [&] {
             Project& p = helper.root().add<Project>();
             p.setCaption(QStringLiteral("Morning"));
             p.add<plans::ProjectCtrlItem>().setSceneId(2);
             auto& routes = p.add<plans::ProjectMatrixItem>();
             routes.setComType(ComType::ctMatrixVga);
             routes.setCmds({QStringLiteral("5=1")});
             ASSERT_TRUE(helper.commitEdits());
             plans::PlanPanel& panel = *plans.panel();
             panel.tree()->setCurrentItem(panel.rowOf(p.guid()));
             QTest::mouseClick(panel.callButton(), Qt::LeftButton);
         },
         [&] {
             return !helper.isBusy() && ids() == std::vector<int>{1, 2} &&
                    matrixCore.routeOf(1) == 5;
         }},
        {"a matrix switch", [&] { matrices.console().route(ComType::ctMatrixVga, 7, 1); },
         [&] { return matrixCore.routeOf(1) == 7; }},
    };
    size_t framesSent = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return step.done() && !magr->isBusy(); }, kStepWaitMs));
        // Every controller frame of the step went out once and ended as sent: nothing was
        // told as unconfirmed, nothing was read again, nothing reached a link.
        for (const QueuedFrameResult& r : seen.frames) {
            EXPECT_EQ(r.outcome, FrameOutcome::Sent) << r.frame.constData();
            EXPECT_EQ(r.sends, 1) << r.frame.constData();
        }
        framesSent += std::exchange(seen.frames, {}).size();
        EXPECT_EQ(std::exchange(seen.statusMessages, {}), step.told);
        EXPECT_EQ(wired.logList().items().size(), logListBefore);
        EXPECT_EQ(seen.wallsReadAgain, 0);
        EXPECT_EQ(prompts.shown().size(), 1u) << prompts.summary().join(u'\n').toStdString();
        EXPECT_EQ(emulator->totalFrames(), framesHeard);
    }
    EXPECT_GE(framesSent, 8u);  // the window commands

    // The combination setup: OK stores the settings and closes, as after an accepted write.
    const std::vector<int> windowsBefore = ids();
    ASSERT_FALSE(windowsBefore.empty());
    const int rowsBefore = getIniSetting().scrLine[0];
    const int rowsAfter = rowsBefore == 3 ? 4 : 3;
    bool closed = false;
    {
        test::ModalDriver<FrmCombSet> setup(
            [&closed, rowsAfter](FrmCombSet& f) {
                auto* poll = new QTimer(&f);
                QObject::connect(poll, &QTimer::timeout, &f, [&f, poll, rowsAfter] {
                    if (!f.ready() || !f.btnOK->isEnabled())
                        return;
                    poll->stop();
                    f.page(0).seScrLine->setValue(rowsAfter);
                    f.btnOK->click();
                });
                QObject::connect(&f, &QDialog::finished, &f,
                                 [&closed](int r) { closed = r == QDialog::Accepted; });
                poll->start(10);
            },
            2 * kStepWaitMs);
        w.action(QStringLiteral("actSetupComb"))->trigger();
        EXPECT_TRUE(setup.acted());
        EXPECT_FALSE(setup.timedOut());
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(getIniSetting().scrLine[0], rowsAfter);
    EXPECT_TRUE(prompts.summary().filter(QStringLiteral("E:")).isEmpty())
        << prompts.summary().join(u'\n').toStdString();
    EXPECT_TRUE(seen.statusMessages.isEmpty()) << seen.statusMessages.join(u'\n').toStdString();
    // Without a controller the setup lays the wall out in the new geometry and keeps its
    // windows; it connects to nothing, so no silence is waited out and nothing is asked again
    // (a connection would have begun a second after OK).
    ASSERT_TRUE(test::waitWindowIdle(w));
    EXPECT_EQ(ids(), windowsBefore);
    EXPECT_EQ(canvas.colCount(), rowsAfter);
    QTest::qWait(1500);
    EXPECT_FALSE(w.isBusy());
    EXPECT_TRUE(magr->demoChosen());
    EXPECT_EQ(prompts.shown().size(), 1u) << prompts.summary().join(u'\n').toStdString();
    EXPECT_EQ(ids(), windowsBefore);
    EXPECT_EQ(emulator->totalFrames(), framesHeard);
    ASSERT_FALSE(seen.frames.empty());  // the combination
    for (const QueuedFrameResult& r : seen.frames) {
        EXPECT_EQ(r.outcome, FrameOutcome::Sent) << r.frame.constData();
        EXPECT_EQ(r.sends, 1) << r.frame.constData();
    }

    if (GetParam().id == 1033) {
        for (const QString& text : prompts.summary())
            EXPECT_FALSE(test::showsChinese(text)) << text.toStdString();
    }
    w.cleanUp();
}

INSTANTIATE_TEST_SUITE_P(Languages, DemoWalk,
                         ::testing::Values(Language{"Chinese", 2052, u"场景2", u"未连接控制器"},
                                           Language{"English", 1033, u"Scene 2",
                                                    u"No controller connected"}),
                         [](const ::testing::TestParamInfo<Language>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
}  // namespace vx

// Scenes in the main window against the controller emulator: a wall saved as a scene comes
// back from the scene list, by a typed number and by a hot key, on the controller's wall,
// on the canvas and in the operation log.

#include "main/services/scene_service.h"
#include "drivers/matrix/matrix_console.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "main/connection/controller_connection.h"
#include "main/services/main_services.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "scenes/global_hot_key.h"
#include "scenes/scene_list_panel.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"
#include "wall/wnd_mgr.h"
#include "testsupport/emulator_windows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace vx {
namespace {

// How long a test waits for a recall's or a save's completion at most.
constexpr int kCompletionWaitMs = 60000;

class MainScenesTest : public test::EmulatorWindowFixture {
protected:
    // The main window with its controller connection, wall operations and scenes, logging
    // into the fixture's operation log.
    struct Console {
        explicit Console(MainScenesTest& t)
            : wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()),
              scenes(w, *t.magr, wired, wallOps.operations()) {
            w.context().setOperationLog(t.log);
        }
        ~Console() { w.cleanUp(); }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        MainScenes scenes;
    };

    // Shows the window, puts these windows on the controller's first wall and reads them
    // back: the canvas shows them all once the window is no longer busy.
    void showAndReadBack(MainWindow& w, const std::vector<emu::Window>& windows) {
        w.show();
        ASSERT_TRUE(test::waitWindowIdle(w));
        ASSERT_NE(w.context().deviceData(), nullptr);
        emulator->state().walls[0].windows = windows;
        w.action(QStringLiteral("actRefreshScene"))->trigger();
        ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
        ASSERT_EQ(w.canvas(0)->getWndCount(), static_cast<int>(windows.size()));
    }
};

TEST_F(MainScenesTest, SavedWallComesBackFromListNumberAndHotKey) {
    Console console(*this);
    MainWindow& w = console.w;
    MainScenes& scenes = console.scenes;
    scenes.setPreviewConfirm([](int, int) { return true; });
    std::vector<emu::Window> saved;
    for (int i = 0; i < 3; ++i)
        saved.push_back(test::window(i + 1, i + 2, Rect(i * 400, 0, i * 400 + 960, 540)));
    ASSERT_NO_FATAL_FAILURE(showAndReadBack(w, saved));
    WndMgr& canvas = *w.canvas(0);
    ASSERT_TRUE(scenes.operations().saveSceneToDevice(5, QStringLiteral("Lobby"), 0, false));
    ASSERT_TRUE(test::pumpUntil([&] { return scenes.panel().list()->count() == 1; },
                                kCompletionWaitMs));
    EXPECT_EQ(scenes.panel().list()->item(0)->text(), QStringLiteral("5.Lobby"));

    const auto clearWall = [&] {
        w.action(QStringLiteral("actCloseAllWnd"))->trigger();
        ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
        ASSERT_TRUE(emulator->state().walls[0].windows.empty());
        ASSERT_EQ(canvas.getWndCount(), 0);
        log->entries.clear();
    };
    const auto expectRecalled = [&](const char* how) {
        ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy() && canvas.getWndCount() > 0; },
                                    kCompletionWaitMs))
            << how;
        EXPECT_EQ(emulator->state().walls[0].windows, saved) << how;
        ASSERT_EQ(canvas.getWndCount(), 3) << how;
        EXPECT_EQ(canvas.getWnd(2)->wndRect, Rect(800, 0, 1760, 540)) << how;
        EXPECT_TRUE(log->entries.contains(QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")))
            << how;
    };

    clearWall();
    scenes.panel().list()->setCurrentRow(0);
    QTest::mouseClick(scenes.panel().changeButton(), Qt::LeftButton);
    expectRecalled("list");

    clearWall();
    canvas.setFocus();
    QTest::keyClick(&canvas, Qt::Key_5);
    EXPECT_EQ(w.statusText(4), QStringLiteral("5"));
    QTest::keyClick(&canvas, Qt::Key_Return);
    EXPECT_EQ(w.statusText(4), QString());
    expectRecalled("typed number");

    clearWall();
    EncryptIniFile& ini = *w.context().deviceData();
    ini.writeString(QStringLiteral("Scene\\5"), QStringLiteral("HotKey"),
                    QStringLiteral("Ctrl+F5"));
    ini.writeBool(QStringLiteral("Scene\\5"), QStringLiteral("SysHotKey"), true);
    scenes.reloadList();
    ASSERT_EQ(scenes.hotKeys().count(), 1);
    EXPECT_TRUE(scenes.hotKeys().item(0).registered);
    scenes.hotKeys().dispatch(scenes.hotKeys().item(0).id);
    expectRecalled("hot key");
}

// A scene's system hot key while a window is dragged, and again while its own preview is
// open: the drag ends before the preview (the window back where the controller has it, the
// pointer no longer moving it), and the second press opens no second preview and recalls
// nothing more.
TEST_F(MainScenesTest, AHotKeyDuringADragOrItsOwnPreviewRecallsOnceAndEndsTheDrag) {
    Console console(*this);
    MainWindow& w = console.w;
    MainScenes& scenes = console.scenes;
    ASSERT_NO_FATAL_FAILURE(showAndReadBack(w, {test::window(1, 2, Rect(0, 0, 1920, 1080))}));
    WndMgr& canvas = *w.canvas(0);
    ASSERT_TRUE(scenes.operations().saveSceneToDevice(5, QStringLiteral("Lobby"), 0, false));
    ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
    EncryptIniFile& ini = *w.context().deviceData();
    ini.writeString(QStringLiteral("Scene\\5"), QStringLiteral("HotKey"),
                    QStringLiteral("Ctrl+F5"));
    ini.writeBool(QStringLiteral("Scene\\5"), QStringLiteral("SysHotKey"), true);
    ASSERT_TRUE(test::pumpUntil([&] { return scenes.panel().list()->count() == 1; },
                                kCompletionWaitMs));
    scenes.reloadList();
    ASSERT_TRUE(test::pumpUntil([&] { return scenes.hotKeys().count() == 1; }, kCompletionWaitMs));
    const int key = scenes.hotKeys().item(0).id;

    int previews = 0;
    std::optional<InteractionState> atPreview;
    scenes.setPreviewConfirm([&](int, int) {
        ++previews;
        atPreview = canvas.interactionState();
        scenes.hotKeys().dispatch(key);  // pressed again while the preview is open
        return true;
    });
    canvas.setFocus();
    const QPoint middle = canvas.rect().center();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&canvas, middle + QPoint(60, 40));
    ASSERT_NE(canvas.interactionState(), InteractionState::isIdle);
    const int reads = framesOf("CAL2") + framesOf("CALL");
    scenes.hotKeys().dispatch(key);
    ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(atPreview, InteractionState::isIdle);
    EXPECT_EQ(framesOf("CAL2") + framesOf("CALL"), reads + 1);
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(0, 0, 1920, 1080));
    // The pointer moves on without a button: the window stays.
    QTest::mouseMove(&canvas, middle + QPoint(-80, -50));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, middle + QPoint(-80, -50));
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(0, 0, 1920, 1080));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_EQ(emulator->state().walls[0].windows.size(), 1u);
    EXPECT_EQ(emulator->state().walls[0].windows[0].rect, Rect(0, 0, 1920, 1080));
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
}

TEST_F(MainScenesTest, ReadingBackManyWindowsRunsNoOtherHandlerWhileTheCanvasFills) {
    Console console(*this);
    MainWindow& w = console.w;
    w.show();
    ASSERT_TRUE(test::waitWindowIdle(w));
    std::vector<emu::Window> many;
    for (int i = 0; i < 48; ++i)
        many.push_back(test::window(
            i + 1, i % 4 + 1,
            Rect((i % 8) * 240, (i / 8) * 180, (i % 8) * 240 + 240, (i / 8) * 180 + 180)));
    emulator->state().walls[0].windows = many;
    WndMgr& canvas = *w.canvas(0);
    ASSERT_EQ(canvas.getWndCount(), 0);
    // A handler of the window's thread that looks at the canvas whenever the event loop turns.
    QList<int> seen;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] { seen << canvas.getWndCount(); });
    watcher.start();
    w.action(QStringLiteral("actRefreshScene"))->trigger();
    ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
    watcher.stop();
    ASSERT_EQ(canvas.getWndCount(), 48);
    // It ran while the windows were read, never between two windows put on the canvas.
    EXPECT_FALSE(seen.isEmpty());
    for (int count : seen)
        EXPECT_TRUE(count == 0 || count == 48) << count;
}

TEST_F(MainScenesTest, OpenDropDownListsTheGroupsSceneFilesAndLoadsTheChosenOne) {
    Console console(*this);
    MainWindow& w = console.w;
    MainScenes& scenes = console.scenes;
    ASSERT_NO_FATAL_FAILURE(showAndReadBack(w, {test::window(1, 2, Rect(0, 0, 960, 540))}));
    WndMgr& canvas = *w.canvas(0);
    ASSERT_TRUE(scenes.operations().saveSceneFile(7, QStringLiteral("Lobby"), 0));
    w.action(QStringLiteral("actCloseAllWnd"))->trigger();
    ASSERT_TRUE(vx::test::drainDevice(*magr, 10000));
    ASSERT_TRUE(scenes.operations().saveSceneFile(3, QStringLiteral("Empty"), 0));

    QMenu* menu = scenes.openSceneMenu();
    ASSERT_EQ(w.action(QStringLiteral("actOpenScene"))->menu(), menu);
    scenes.rebuildOpenSceneMenu();
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("3.Empty"), QStringLiteral("7.Lobby")}));

    log->entries.clear();
    menu->actions().at(1)->trigger();
    ASSERT_EQ(canvas.getWndCount(), 1);
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(0, 0, 960, 540));
    EXPECT_TRUE(log->entries.contains(QStringLiteral("CallScene|Group:0 SceneId:7")));
}

TEST_F(MainScenesTest, ABackupFirstWritesTheLayoutFilesRecallsLeftWaiting) {
    Console console(*this);
    MainWindow& w = console.w;
    SceneOperations& ops = console.scenes.operations();
    const QString folderBeforeLink = getDeviceConfigPath();
    ASSERT_NO_FATAL_FAILURE(showAndReadBack(w, {test::window(4, 2, Rect(0, 0, 960, 540))}));
    bool saved = false;
    ASSERT_TRUE(ops.saveSceneToDevice(5, QString(), 0, false, FailureNotice::Box,
                                      [&saved](bool ok) { saved = ok; }));
    ASSERT_TRUE(test::pumpUntil([&] { return saved; }, kCompletionWaitMs));
    // The layout files live in the folder of the controller the console now talks to.
    ASSERT_NE(getDeviceConfigPath(), folderBeforeLink);
    const QString file = QDir(getDeviceConfigPath()).filePath(QStringLiteral("Sights/0.5.dat"));
    ASSERT_TRUE(QFile::remove(file));

    ASSERT_TRUE(ops.recallScene(5, 0, false));
    ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
    ASSERT_TRUE(ops.layoutWrites().isWaiting(0, 5));
    BackupService& backup = *w.context().services().backup;
    EXPECT_FALSE(backup.backupToFile(backup_content::kProjectSettings,
                                     root.file(QStringLiteral("b.daved"))));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(ops.layoutWrites().isWaiting(0, 5));
}

TEST_F(MainScenesTest, RoutesOfABatchRecallAreRecordedByTheMatrixLayer) {
    IniSetting& settings = getIniSetting();
    settings.matrix(ComType::ctMatrixVga).valid = true;
    settings.matrix(ComType::ctMatrixVga2).valid = true;
    settings.matrix(ComType::ctMatrixVga2).link = QStringLiteral("11=2,12=3");
    Console console(*this);
    WindowMatrices matrices(console.w, *magr, console.wired, console.wallOps, nullptr);
    wireSceneMatrices(console.scenes, matrices);
    int changes = 0;
    QObject::connect(&matrices.console(), &matrix::MatrixConsole::linksChanged,
                     [&changes] { ++changes; });

    // Front matrix input 7 now on output 12: the link of main input 3 carries it.
    console.scenes.routes().setMatrixStatus(SceneMatrixKind::VGA2, SceneRoute{7, 12});
    const QList<MatrixLinkStatus> links = matrices.console().links(ComType::ctMatrixVga2);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].linkTarget, 0);
    EXPECT_EQ(links[1].linkTarget, 7);
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The main window's ways into a recall, against the controller answering and silent: the
// read runs on the device manager's worker, the window's timer keeps ticking and its thread
// never waits; the wall is filled when the answer comes and stays as it was without one.
struct WindowRecallCase {
    const char* name;
    bool askTheForm;  // the controller's scene form is not known yet
    std::function<void(MainWindow&, MainScenes&)> trigger;
};

void PrintTo(const WindowRecallCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowRecallCase kWindowRecalls[] = {
    {"Refresh", false,
     [](MainWindow& w, MainScenes&) { w.action(QStringLiteral("actRefreshScene"))->trigger(); }},
    {"RefreshAskingTheForm", true,
     [](MainWindow& w, MainScenes&) { w.action(QStringLiteral("actRefreshScene"))->trigger(); }},
    {"ListButton", false,
     [](MainWindow&, MainScenes& s) {
         s.panel().list()->setCurrentRow(0);
         QTest::mouseClick(s.panel().changeButton(), Qt::LeftButton);
     }},
    {"TypedNumber", false,
     [](MainWindow& w, MainScenes&) {
         QTest::keyClick(w.canvas(0), Qt::Key_5);
         QTest::keyClick(w.canvas(0), Qt::Key_Return);
     }},
};

class MainSceneRecalls : public MainScenesTest,
                         public ::testing::WithParamInterface<WindowRecallCase> {};

TEST_P(MainSceneRecalls, TheWindowKeepsTurningWhileTheSceneIsReadAndTheWallFollows) {
    const WindowRecallCase& c = GetParam();
    Console console(*this);
    MainWindow& w = console.w;
    MainScenes& scenes = console.scenes;
    w.show();
    // The first show connects and reads the walls back; the recalls come after.
    ASSERT_TRUE(test::pumpUntil([&] { return w.context().wallsRead() && !w.isBusy(); },
                                kCompletionWaitMs));
    const emu::Window win = test::window(3, 2, Rect(0, 0, 960, 540));
    emulator->state().walls[0].windows = {win};
    emulator->state().scenes[{0, 5}] = emu::Scene{QStringLiteral("Lobby"), {win}};
    scenes.operations().names(0) = {SceneEntry{5, QStringLiteral("Lobby")}};
    scenes.operations().saveSceneNames(0);
    scenes.reloadList();
    ASSERT_EQ(scenes.panel().list()->count(), 1);
    WndMgr& canvas = *w.canvas(0);
    canvas.setFocus();

    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        console.wired.connection().info().sceneFormat2 =
            c.askTheForm ? std::nullopt : std::optional<bool>(false);
        canvas.clearWnds();
        emulator->faults().clear();
        emulator->resetCounters();
        if (silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        const int waitsBefore = magr->ownerThreadWaits();

        c.trigger(w, scenes);
        ASSERT_TRUE(w.isBusy()) << "no recall began";
        EXPECT_EQ(canvas.getWndCount(), 0);
        ASSERT_TRUE(test::pumpUntil([&] { return !w.isBusy(); }, kCompletionWaitMs));
        ticker.stop();

        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        EXPECT_GE(emulator->frameCount(QStringLiteral("call")) +
                      emulator->frameCount(QStringLiteral("CAL2")),
                  1 + (c.askTheForm ? 1 : 0))
            << emulator->receivedFrames().join(' ').constData();
        if (silent) {
            // The controller was waited for on the worker: the window ticked meanwhile.
            EXPECT_GT(ticks, 0);
            EXPECT_EQ(canvas.getWndCount(), 0);
        } else {
            ASSERT_EQ(canvas.getWndCount(), 1);
            EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(0, 0, 960, 540));
        }
        // The controller's answer to the question is kept (a silent one as "first form only").
        EXPECT_TRUE(console.wired.connection().info().sceneFormat2.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MainSceneRecalls, ::testing::ValuesIn(kWindowRecalls),
                         [](const ::testing::TestParamInfo<WindowRecallCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx

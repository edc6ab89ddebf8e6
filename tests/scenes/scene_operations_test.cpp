// Scene operations against the controller emulator: a saved scene recalled later puts the
// same windows on the controller's wall and on the canvas; failures leave the wall alone.

#include "scenes/scene_fixture.h"

#include "foundation/ini/xor_ini_file.h"
#include "scenes/scene_list.h"

#include <QFile>

namespace vx::test {
namespace {

const std::vector<emu::Window> kWall{window(1, 3, Rect(0, 0, 1920, 1080), 0),
                                     window(2, 5, Rect(960, 540, 2880, 1620), 1),
                                     window(7, 12, Rect(100, 200, 900, 800), 0)};

class SceneRoundTrip : public SceneEmulatorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneRoundTrip, SavedSceneRecalledLaterReproducesTheWall) {
    host.format2 = GetParam();
    showOnWall(kWall);
    ASSERT_TRUE(save(5, QStringLiteral("大厅"), 0, false));
    EXPECT_EQ(emulator->state().scenes.count({0, 5}), 1u);
    EXPECT_EQ(host.log.back(), QStringLiteral("SaveScene|Group:0 SceneId:5"));
    EXPECT_EQ(host.ini->readString(QStringLiteral("Scene\\Names"), QStringLiteral("5")),
              QStringLiteral("大厅"));
    EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/Sights/0.5.dat")));
    EXPECT_EQ(host.listChanges.back(), std::make_pair(0, 5));

    // Another layout in between, then the recall.
    showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(emulator->state().walls[0].windows, kWall);
    EXPECT_EQ(canvasWindows(), kWall);
    const WndObj* w = host.canvas(0)->findWnd(2);
    EXPECT_EQ(w->wndType, SignalType::HDMI);
    EXPECT_EQ(w->caption, QStringLiteral("窗口2--HDMI"));
    EXPECT_EQ(host.log.back(), QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5"));
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(emulator->frameCount(host.format2 ? QStringLiteral("CAL2") : QStringLiteral("call")),
              1);
}

INSTANTIATE_TEST_SUITE_P(Formats, SceneRoundTrip, ::testing::Bool());

TEST_F(SceneEmulatorTest, CropTravelsOnlyInTheSecondFormat) {
    emu::Window cropped = window(4, 2, Rect(0, 0, 960, 540));
    cropped.cropped = true;
    cropped.crop = Rect(10, 10, 500, 400);
    showOnWall({cropped});
    ASSERT_TRUE(save(3, QString(), 0, false));
    for (bool format2 : {true, false}) {
        host.format2 = format2;
        ASSERT_EQ(recall(3, 0, false), SceneRecallResult::Done);
        const WndObj* w = host.canvas(0)->findWnd(4);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->subValid, format2);
        if (format2) {
            EXPECT_EQ(w->subRect, Rect(10, 10, 500, 400));
        }
    }
}

TEST_F(SceneEmulatorTest, UnknownWindowChannelGetsVgaAndTheCurrentWallIsSceneZero) {
    showOnWall({window(3, 40, Rect(0, 0, 960, 540))});
    host.canvas(0)->clearWnds();
    ASSERT_EQ(recall(0, 0, false), SceneRecallResult::Done);
    const WndObj* w = host.canvas(0)->findWnd(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->wndType, SignalType::VGA);
    EXPECT_EQ(w->caption, QStringLiteral("窗口3--VGA"));
    // Scene 0 writes no picture, only the current attributes.
    EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/Sights/0.0.dat")));
    EXPECT_TRUE(host.ini->sectionExists(QStringLiteral("Scene\\0")));
}

TEST_F(SceneEmulatorTest, LinesThatDescribeNoWindowAreLeftOutOfARecall) {
    // The controller's scene holds a sound window beside one reaching far beyond any wall
    // and one without area.
    emulator->state().scenes[{0, 4}].windows = {window(1, 2, Rect(0, 0, 960, 540)),
                                                window(2, 2, Rect(0, 0, 2147483647, 540)),
                                                window(3, 2, Rect(500, 0, 100, 540))};
    for (bool format2 : {true, false}) {
        host.format2 = format2;
        ASSERT_EQ(recall(4, 0, false), SceneRecallResult::Done);
        const std::vector<emu::Window> shown = canvasWindows();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].id, 1);
        EXPECT_EQ(shown[0].rect, Rect(0, 0, 960, 540));
    }
}

TEST_F(SceneEmulatorTest, RecallWithoutReplyFailsAndLeavesTheWallAsItWas) {
    showOnWall(kWall);
    ASSERT_TRUE(save(5, QString(), 0, false));
    for (const char* word : {"call", "CAL2"}) {
        host.format2 = QString::fromLatin1(word) == u"CAL2";
        emulator->faults().setFor(QString::fromLatin1(word), emu::FaultRule::silent());
        showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
        emulator->resetCounters();
        EXPECT_EQ(recall(5, 0, false), SceneRecallResult::NoReply) << word;
        EXPECT_EQ(canvasWindows().size(), 1u);
        EXPECT_EQ(host.canvas(0)->findWnd(9)->wndId, 9);
        // An unanswered read in the second format is repeated exactly once.
        EXPECT_EQ(emulator->frameCount(QString::fromLatin1(word)), host.format2 ? 2 : 1);
        emulator->faults().clear();
    }
    // A list that never closes is no list either.
    host.format2 = false;
    emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::partialReply());
    EXPECT_EQ(recall(5, 0, false), SceneRecallResult::NoReply);
    EXPECT_EQ(canvasWindows().size(), 1u);
}

// A scene made on a bigger wall, recalled on the wall as it is now (2 x 2 screens of
// 1920 x 1080), by every way a recall reads its windows: each window comes back and stays in
// the scene's layout file, and those wholly outside the wall (never shown) are named in the
// report; one the wall shows in part is not.
TEST_F(SceneEmulatorTest, WindowsOutsideTheWallAreToldAndKeptInTheScene) {
    const std::vector<emu::Window> bigger{window(1, 3, Rect(0, 0, 1920, 1080)),
                                          window(2, 5, Rect(2880, 0, 4800, 1080)),
                                          window(3, 4, Rect(3840, 2160, 5760, 3240)),
                                          window(4, 6, Rect(0, 2160, 1920, 3240))};
    const struct {
        const char* how;
        int id;
        bool format2;
        bool offline;  // from the layout the console stored (last: it stays offline)
    } cases[] = {{"first read form", 5, false, false},
                 {"second read form", 5, true, false},
                 {"refresh of the wall", 0, false, false},
                 {"offline, from the stored layout", 5, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        host.format2 = c.format2;
        if (c.offline) {
            magr->setOfflineMode(true);
            magr->setDemoChosen(true);
            showOnWall(bigger);
            ASSERT_TRUE(save(5, QString(), 0, false));
        }
        emulator->state().scenes[{0, 5}].windows = bigger;
        showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
        emulator->state().walls[0].windows = bigger;
        host.log.clear();

        ASSERT_EQ(recall(c.id, 0, false), SceneRecallResult::Done);
        EXPECT_EQ(canvasWindows(), bigger);
        EXPECT_TRUE(host.log.contains(QStringLiteral("LoadSceneFromDevice|") +
                                      sceneWindowsOffWallText(c.id, {3, 4})))
            << host.log.join(u'\n').toStdString();
        if (c.id > 0) {
            ops->layoutWrites().flush();
            WndMgr stored;
            ASSERT_EQ(SceneLayoutFiles(root.path()).getSceneWindowsFromFile(0, 5, stored),
                      SceneLayoutFiles::LayoutRead::Read);
            EXPECT_EQ(stored.getWndCount(), 4);
        }
    }
    // A wall on which every window lies tells nothing.
    showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
    ASSERT_TRUE(save(6, QString(), 0, false));
    host.log.clear();
    ASSERT_EQ(recall(6, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(host.log, QStringList{QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:6")});
}

// A refresh (scene 0) and a scene recall, per controller state: what the controller was
// asked, what the wall shows afterwards and what was told. A recall that did not happen is
// told, in a box when the operator asked from the scene list, else in the report (a plan, a
// remote call), and leaves the wall; one that happened tells nothing.
enum class ControllerState { Answering, Silent, Demo };

struct RecallCase {
    const char* name;
    int id;
    bool operatorAsked;  // the checked recall of the scene list (failures in a box)
    ControllerState state;
    SceneRecallResult result;
    int reads;       // "call" frames the controller received
    bool wallShown;  // the canvas shows kWall afterwards (else the window it showed before)
    bool told;       // the no-reply text was told
};

class RecallStates : public SceneEmulatorTest, public ::testing::WithParamInterface<RecallCase> {};

TEST_P(RecallStates, WallAndWhatIsToldFollowWhatTheControllerDid) {
    const RecallCase& c = GetParam();
    if (c.state == ControllerState::Demo) {
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
    }
    showOnWall(kWall);
    ASSERT_TRUE(save(5, QString(), 0, false));
    showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
    emulator->state().walls[0].windows = kWall;  // what the controller shows now
    if (c.state == ControllerState::Silent)
        emulator->faults().setGlobal(emu::FaultRule::silent());
    emulator->resetCounters();
    host.log.clear();

    EXPECT_EQ(recall(c.id, 0, false, c.operatorAsked), c.result);
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("call")), c.reads);
    if (c.wallShown) {
        EXPECT_EQ(canvasWindows(), kWall);
    } else {
        ASSERT_EQ(canvasWindows().size(), 1u);
        EXPECT_EQ(canvasWindows()[0].id, 9);
    }
    const QString noReply = sceneNoReplyText(c.id);
    const QStringList boxes = c.told && c.operatorAsked ? QStringList{noReply} : QStringList();
    EXPECT_EQ(prompts->texts(), boxes);
    EXPECT_EQ(host.log.contains(QStringLiteral("LoadSceneFromDevice|") + noReply),
              c.told && !c.operatorAsked)
        << host.log.join(u'\n').toStdString();
    EXPECT_EQ(host.busy, 0);
}

using CS = ControllerState;
using RR = SceneRecallResult;
INSTANTIATE_TEST_SUITE_P(
    Cases, RecallStates,
    ::testing::Values(
        RecallCase{"RefreshAnswering", 0, false, CS::Answering, RR::Done, 1, true, false},
        RecallCase{"RefreshSilent", 0, false, CS::Silent, RR::NoReply, 1, false, true},
        // Without a controller the canvas is the wall: a refresh keeps it and asks nothing.
        RecallCase{"RefreshDemo", 0, false, CS::Demo, RR::Done, 0, false, false},
        RecallCase{"SceneAnswering", 5, true, CS::Answering, RR::Done, 1, true, false},
        RecallCase{"SceneSilent", 5, true, CS::Silent, RR::NoReply, 1, false, true},
        RecallCase{"SceneSilentForAPlanOrRemoteCall", 5, false, CS::Silent, RR::NoReply, 1, false,
                   true},
        RecallCase{"SceneDemo", 5, true, CS::Demo, RR::Done, 0, true, false}),
    [](const ::testing::TestParamInfo<RecallCase>& i) { return std::string(i.param.name); });

TEST_F(SceneEmulatorTest, SceneRefusedInEveryFormIsToldMarkedAndLeavesTheWall) {
    showOnWall(kWall);
    for (const bool format2 : {true, false}) {
        host.format2 = format2;
        emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused());
        emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::refused());
        EXPECT_EQ(recall(8, 0, false), SceneRecallResult::NotHeld) << format2;
        EXPECT_TRUE(ops->controllerLacks(0, 8));
        EXPECT_FALSE(ops->controllerLacks(1, 8));
        EXPECT_EQ(canvasWindows(), kWall);
        emulator->faults().clear();
    }
    // Told without a box, whoever asked: in the operation log (and the window's status bar).
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(),
                         QStringLiteral("LoadSceneFromDevice|") + sceneNotHeldText(8)),
              2);

    // Once the controller lists the scene the mark goes.
    ASSERT_TRUE(save(8, QString(), 0, false));
    EXPECT_EQ(recall(8, 0, false), SceneRecallResult::Done);
    EXPECT_FALSE(ops->controllerLacks(0, 8));
}

TEST_F(SceneEmulatorTest, SecondFormatRefusedFallsBackAndOneSilenceIsRetried) {
    showOnWall(kWall);
    ASSERT_TRUE(save(6, QString(), 0, false));
    host.format2 = true;
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused());
    EXPECT_EQ(recall(6, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("call")), 1);
    EXPECT_EQ(canvasWindows(), kWall);

    emulator->faults().clear();
    emulator->resetCounters();
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::silent(1));
    EXPECT_EQ(recall(6, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 2);
    EXPECT_EQ(canvasWindows(), kWall);
}

// A recall that is not sent leaves no record of a recall in the operation log; one refused
// because another recall (or the connection) holds the wall is told why (reported here, a
// remote caller's way), where the others were the caller's own doing.
TEST_F(SceneEmulatorTest, RefusedRecallsSendAndLogNothingAndABusyOneIsTold) {
    const struct {
        const char* what;
        int busy;
        int group;
        bool preview;
        bool confirm;
        int id;
        SceneRecallResult result;
    } cases[] = {{"busy", 1, 0, false, true, 1, SceneRecallResult::Busy},
                 {"busy, confirmed preview", 1, 0, true, true, 1, SceneRecallResult::Busy},
                 {"invalid group", 0, 2, false, true, 1, SceneRecallResult::Refused},
                 {"group outside", 0, 7, false, true, 1, SceneRecallResult::Refused},
                 {"preview cancelled", 0, 0, true, false, 1, SceneRecallResult::Refused},
                 {"id 256", 0, 0, false, true, 256, SceneRecallResult::Refused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.busy = c.busy;
        host.previewAnswer = c.confirm;
        host.log.clear();
        emulator->resetCounters();
        EXPECT_EQ(recall(c.id, c.group, c.preview), c.result);
        EXPECT_EQ(emulator->totalFrames(), 0);
        const QStringList told =
            c.result == SceneRecallResult::Busy
                ? QStringList{QStringLiteral("LoadSceneFromDevice|") + sceneRecallBusyText(c.id)}
                : QStringList{};
        EXPECT_EQ(host.log, told);
    }
    host.busy = 0;
}

TEST_F(SceneEmulatorTest, RefusedOrUnansweredSaveKeepsTheNameTheControllerHolds) {
    showOnWall(kWall);
    ASSERT_TRUE(save(4, QStringLiteral("Old"), 0, false));
    const struct {
        emu::FaultRule fault;
        QString box;
    } cases[] = {{emu::FaultRule::refused(), QStringLiteral("编号为4的场景溢出，保存失败！")},
                 {emu::FaultRule::silent(), QStringLiteral("保存Old失败，请检查通讯设置与连接！")}};
    for (const auto& c : cases) {
        prompts->requests.clear();
        emulator->faults().setFor(QStringLiteral("save"), c.fault);
        EXPECT_FALSE(save(4, QStringLiteral("New"), 0, false));
        ASSERT_EQ(prompts->texts(), QStringList{c.box});
        EXPECT_EQ(prompts->requests[0].kind, PromptKind::Error);
        EXPECT_EQ(ops->sceneName(0, 4), QStringLiteral("Old"));
        EXPECT_EQ(host.ini->readString(QStringLiteral("Scene\\Names"), QStringLiteral("4")),
                  QStringLiteral("Old"));
        emulator->faults().clear();
    }
    // The controller's limit: scene 72 is refused by this controller.
    EXPECT_FALSE(save(72, QString(), 0, false));
    EXPECT_FALSE(scene::findEntry(ops->names(0), 72));
}

// A save that went through says so (it once showed nothing): in the controller once it took
// the scene, on this computer without a controller; a save that failed says nothing of the
// kind.
TEST_F(SceneEmulatorTest, ASavedSceneIsConfirmedWhereItWentAndAFailedOneIsNot) {
    showOnWall(kWall);
    ASSERT_TRUE(save(4, QStringLiteral("Lobby"), 0, false));
    EXPECT_EQ(host.done, QStringList{sceneSavedText(4, QStringLiteral("Lobby"), true)});
    host.done.clear();
    emulator->faults().setFor(QStringLiteral("save"), emu::FaultRule::silent());
    EXPECT_FALSE(save(4, QStringLiteral("Hall"), 0, false, FailureNotice::Report));
    EXPECT_TRUE(host.done.isEmpty());
    emulator->faults().clear();
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    ASSERT_TRUE(save(5, QStringLiteral("大厅"), 0, false));
    EXPECT_EQ(host.done, QStringList{sceneSavedText(5, QStringLiteral("大厅"), false)});
}

// While a connection runs (its first-start question may be open) or a recall does, a save
// stores nothing anywhere, lists nothing and says why: in a box to the operator, in the
// report to a remote caller. Once the host is free again the save goes through.
TEST_F(SceneEmulatorTest, ASaveWhileTheHostIsBusyIsRefusedAndTold) {
    showOnWall(kWall);
    for (const FailureNotice notice : {FailureNotice::Box, FailureNotice::Report}) {
        SCOPED_TRACE(notice == FailureNotice::Box ? "operator" : "remote");
        prompts->requests.clear();
        host.log.clear();
        emulator->resetCounters();
        host.beginBusy();
        EXPECT_FALSE(save(3, QStringLiteral("Lobby"), 0, false, notice));
        host.endBusy();
        ASSERT_TRUE(drain());
        EXPECT_EQ(emulator->frameCount(QStringLiteral("save")), 0);
        EXPECT_FALSE(scene::findEntry(ops->names(0), 3));
        EXPECT_TRUE(host.listChanges.empty());
        EXPECT_FALSE(QFile::exists(root.path() + QStringLiteral("/Sights/0.3.dat")));
        const QString why = sceneSaveBusyText(3);
        if (notice == FailureNotice::Box) {
            EXPECT_EQ(prompts->texts(), QStringList{why});
        } else {
            EXPECT_TRUE(prompts->texts().isEmpty());
            EXPECT_EQ(host.log, QStringList{QStringLiteral("SaveScene|") + why});
        }
    }
    EXPECT_TRUE(save(3, QStringLiteral("Lobby"), 0, false));
    EXPECT_EQ(ops->sceneName(0, 3), QStringLiteral("Lobby"));
}

TEST_F(SceneEmulatorTest, ThirdGenerationNamesTheSceneInTheController) {
    host.generation = 3;
    showOnWall(kWall);
    ASSERT_TRUE(save(8, QStringLiteral("会议/室"), 0, true));
    EXPECT_EQ(emulator->state().scenes.at({0, 8}).name, QStringLiteral("会议室"));
    ASSERT_TRUE(save(9, QString(), 0, true));
    EXPECT_EQ(emulator->state().scenes.at({0, 9}).name, QStringLiteral("场景9"));
    EXPECT_EQ(host.ini->readString(QStringLiteral("Scene\\Names"), QStringLiteral("9")),
              QStringLiteral("_"));
    EXPECT_EQ(host.plans, (QStringList{QStringLiteral("8=会议室"), QStringLiteral("9=_")}));

    emulator->faults().setFor(QStringLiteral("sren"), emu::FaultRule::refused());
    EXPECT_FALSE(save(8, QStringLiteral("X"), 0, false));
    EXPECT_EQ(ops->sceneName(0, 8), QStringLiteral("会议室"));
}

TEST_F(SceneEmulatorTest, SceneRightsGuardEveryCheckedRecall) {
    showOnWall(kWall);
    ASSERT_TRUE(save(2, QString(), 0, false));
    host.ini->writeString(QStringLiteral("Scene\\2"), QStringLiteral("UserPower"),
                          QStringLiteral("{Admin}"));
    host.users().CurrentUserMode = 2;
    emulator->resetCounters();
    EXPECT_EQ(recall(2, 0, false, true), SceneRecallResult::NoRights);
    EXPECT_EQ(emulator->totalFrames(), 0);
    EXPECT_EQ(prompts->texts().size(), 1);
    host.users().CurrentUserMode = 0;
    EXPECT_EQ(recall(2, 0, false, true), SceneRecallResult::Done);
}

// Under the user-permit scheme a scene is for the kind of user who saved it and above: a
// normal user neither sees nor recalls what an administrator or a super user saved. Without
// the scheme a saved scene stays open to every user.
TEST_F(SceneEmulatorTest, ASceneSavedUnderUserPermitsIsForItsSaverKindAndAbove) {
    showOnWall(kWall);
    const struct {
        bool permits;
        int saver;
        const char* power;
        bool normalUserCalls;
    } cases[] = {{true, 0, "{Admin}", false},
                 {true, 1, "{Super}", false},
                 {false, 0, "{Normal}", true},
                 {false, 1, "{Normal}", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "permits " << c.permits << ", saver " << c.saver);
        makeOperations(SceneEdition{.userPermits = c.permits});
        host.ini->eraseSection(QStringLiteral("Scene\\1"));
        host.users().CurrentUserMode = c.saver;
        ASSERT_TRUE(save(1, QString(), 0, false));
        const SceneListAttrs attrs = scene::readListAttrs(*host.ini, 0, 1);
        EXPECT_EQ(attrs.userPower, QLatin1String(c.power));
        host.users().CurrentUserMode = 2;
        const std::vector<SceneListRow> rows = buildSceneList(
            ops->names(0), *host.ini, 0, 0, host.users(), SceneListViewer{.permitNormalUser = c.permits});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].visible, c.normalUserCalls);
        emulator->resetCounters();
        prompts->requests.clear();
        EXPECT_EQ(recall(1, 0, false, true),
                  c.normalUserCalls ? SceneRecallResult::Done : SceneRecallResult::NoRights);
        EXPECT_EQ(emulator->totalFrames() > 0, c.normalUserCalls);
        host.busy = 0;
    }
    host.users().CurrentUserMode = 0;
}

TEST_F(SceneEmulatorTest, SoftScenesReplayOnTheControllerWithoutStoringThere) {
    makeOperations(SceneEdition{.useSoftScene = true});
    showOnWall(kWall);
    ASSERT_TRUE(save(12, QStringLiteral("Soft"), 0, false));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("save")), 0);
    EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/Scene/12.scd")));

    emulator->state().walls[0].windows.clear();
    host.canvas(0)->clearWnds();
    host.log.clear();
    ASSERT_EQ(recall(12, 0, false), SceneRecallResult::Done);
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->state().walls[0].windows, kWall);
    EXPECT_EQ(canvasWindows(), kWall);
    EXPECT_EQ(host.log, (QStringList{QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:12"),
                                     QStringLiteral("WindowCloseAll|Group:0 "),
                                     QStringLiteral("LoadScene|Group:0  SceneId:12")}));

    // A soft scene of another wall shape is refused with the shape box.
    host.fp = SceneFingerprint{3, 2, 1920, 1080};
    EXPECT_FALSE(ops->recallSoftScene(12, 0));
    EXPECT_TRUE(prompts->texts().last().contains(QStringLiteral("无法调出场景")));
    EXPECT_EQ(canvasWindows(), kWall);
}

TEST_F(SceneEmulatorTest, NamedSceneFilesAskBeforeReplacingAndCallTheirScene) {
    showOnWall(kWall);
    const QString folder = root.path() + QStringLiteral("/Scene/");
    ASSERT_TRUE(ops->saveSceneFile(5, QStringLiteral("Lobby"), 0));
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("save")), 1);
    EXPECT_EQ(host.log.back(), QStringLiteral("SaveScene|Group:0 SceneId:5"));

    prompts->answers = {PromptButton::No};
    EXPECT_FALSE(ops->saveSceneFile(5, QStringLiteral("Hall"), 0));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("场景 5 已存在，是否覆盖？"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("5.Hall.scd")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("5.Lobby.scd")));

    prompts->answers = {PromptButton::Yes};
    ASSERT_TRUE(ops->saveSceneFile(5, QStringLiteral("Hall"), 0));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("5.Hall.scd")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("5.Lobby.scd")));

    host.closeAllWindows(0);
    emulator->resetCounters();
    ASSERT_TRUE(ops->loadSceneFile(folder + QStringLiteral("5.Hall.scd"), 0));
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("call")), 1);
    EXPECT_EQ(host.canvas(0)->getWndCount(), 3);
    EXPECT_EQ(host.log.back(), QStringLiteral("CallScene|Group:0 SceneId:5"));

    // A file whose id is not a scene number is shown but not called.
    QFile::copy(folder + QStringLiteral("5.Hall.scd"), folder + QStringLiteral("abc.scd"));
    host.closeAllWindows(0);
    emulator->resetCounters();
    EXPECT_FALSE(ops->loadSceneFile(folder + QStringLiteral("abc.scd"), 0));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("abc不是一个场景号！"));
    EXPECT_EQ(host.canvas(0)->getWndCount(), 3);
    EXPECT_EQ(emulator->totalFrames(), 0);

    // Another wall shape: the box with the stored shape, nothing applied.
    host.fp = SceneFingerprint{4, 4, 1280, 1024};
    host.closeAllWindows(0);
    EXPECT_FALSE(ops->loadSceneFile(folder + QStringLiteral("5.Hall.scd"), 0));
    EXPECT_EQ(prompts->texts().last(),
              QStringLiteral("存入场景的拼接方式为: 2 * 2，\r\n存入场景的输出分辨率为: 1920 * "
                             "1080。\r\n两者不相符，无法调出场景！"));
    EXPECT_EQ(host.canvas(0)->getWndCount(), 0);
}

// Without a controller (demo mode) a scene saved here comes back from the layout the console
// stored with it, at once, and nothing reaches a link.
TEST_F(SceneEmulatorTest, OfflineASavedSceneComesBackFromTheStoredLayout) {
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    showOnWall(kWall);
    emulator->resetCounters();
    ASSERT_TRUE(save(5, QStringLiteral("大厅"), 0, false));
    ASSERT_TRUE(save(6, QString(), 0, false));  // another, so the recall has to pick
    EXPECT_EQ(ops->sceneName(0, 5), QStringLiteral("大厅"));
    host.log.clear();

    showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(canvasWindows(), kWall);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.log, QStringList{QStringLiteral("LoadSceneFromDevice|Group:0  SceneId:5")});
    // Scene 0 (the windows the wall shows now) is the canvas as it is.
    ASSERT_EQ(recall(0, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(canvasWindows(), kWall);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'\n').toStdString();
    ASSERT_TRUE(drain());
    EXPECT_EQ(emulator->totalFrames(), 0);
}

// Without a controller a scene the console holds no layout of is not recalled, and says why:
// in a box when the operator asked, in the log (and status bar) for a remote call, a timer
// or a plan. The wall stays as it was.
TEST_F(SceneEmulatorTest, OfflineASceneWithoutStoredLayoutIsToldAndLeavesTheWall) {
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    showOnWall(kWall);
    const struct {
        const char* how;
        bool operatorAsked;
    } cases[] = {{"scene list", true}, {"remote call or plan", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        prompts->requests.clear();
        host.log.clear();
        EXPECT_EQ(recall(9, 0, false, c.operatorAsked), SceneRecallResult::NotStored);
        EXPECT_EQ(canvasWindows(), kWall);
        EXPECT_EQ(host.busy, 0);
        const QString why = sceneNotStoredText(9);
        EXPECT_TRUE(why.contains(u'9'));
        if (c.operatorAsked) {
            ASSERT_EQ(prompts->texts(), QStringList{why});
            EXPECT_EQ(prompts->requests[0].kind, PromptKind::Error);
        } else {
            EXPECT_TRUE(prompts->texts().isEmpty());
            EXPECT_TRUE(host.log.contains(QStringLiteral("LoadSceneFromDevice|") + why));
        }
    }
    EXPECT_EQ(emulator->totalFrames(), 0);
}

}  // namespace
}  // namespace vx::test

// Every scene operation that waits for the controller (recall in both read forms and with the
// form still to be asked, save, save with the controller's name, the controller's scene
// list, rename, delete), against the controller emulator answering and silent: the read runs
// on the worker, so the window's thread never waits (the device manager counts no wait of
// its own thread and no local loop runs inside a handler) and its timer keeps ticking; the
// result is applied in the completion, with the frames the emulator logs being the
// operation's own.

#include "scenes/scene_fixture.h"

#include "foundation/device/device_jobs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace vx::test {
namespace {

const std::vector<emu::Window> kWorkerWall{window(1, 3, Rect(0, 0, 1920, 1080)),
                                           window(2, 5, Rect(960, 540, 2880, 1620), 1)};

// What a case reaches of the fixture.
struct SceneParts {
    SceneOperations& ops;
    FakeSceneHost& host;
    emu::ControllerEmulator& emulator;
    std::function<std::vector<emu::Window>()> canvasWindows;
};

struct WorkerCase {
    const char* name;
    const char* word;  // what the emulator stays silent to
    std::function<void(SceneParts&)> prepare;
    std::function<void(SceneParts&, SceneDone)> start;
    QList<QByteArray> frames;  // what the emulator receives while it answers (inside "<>")
    std::function<void(SceneParts&)> applied;
    bool doneWhenSilent = false;  // another read still brings the result
};

const WorkerCase kCases[] = {
    {"RecallFirstForm",
     "call",
     {},
     [](SceneParts& p, SceneDone done) {
         p.ops.recallScene(5, 0, false,
                           [done](SceneRecallResult r) { done(r == SceneRecallResult::Done); });
     },
     {"CALL,5"},
     [](SceneParts& p) { EXPECT_EQ(p.canvasWindows(), kWorkerWall); }},
    {"RecallSecondForm",
     "CAL2",
     [](SceneParts& p) { p.host.format2 = true; },
     [](SceneParts& p, SceneDone done) {
         p.ops.recallScene(5, 0, false,
                           [done](SceneRecallResult r) { done(r == SceneRecallResult::Done); });
     },
     {"CAL2,5"},
     [](SceneParts& p) { EXPECT_EQ(p.canvasWindows(), kWorkerWall); }},
    {"RecallAskingTheForm",
     "CAL2",
     [](SceneParts& p) { p.host.format2Known = false; },
     [](SceneParts& p, SceneDone done) {
         p.ops.recallScene(5, 0, false,
                           [done](SceneRecallResult r) { done(r == SceneRecallResult::Done); });
     },
     {"CAL2,255", "CAL2,5"},
     [](SceneParts& p) {
         EXPECT_EQ(p.canvasWindows(), kWorkerWall);
         EXPECT_EQ(p.host.format2Probes, 1);
         EXPECT_EQ(p.host.sceneFormat2(), std::optional<bool>(true));
     },
     // Without an answer to the question the controller is read in the first form.
     true},
    {"Save",
     "save",
     {},
     [](SceneParts& p, SceneDone done) {
         p.ops.saveSceneToDevice(4, QStringLiteral("Hall"), 0, false, FailureNotice::Report,
                                 std::move(done));
     },
     {"save,4"},
     [](SceneParts& p) {
         EXPECT_EQ(p.emulator.state().scenes.count({0, 4}), 1u);
         EXPECT_EQ(p.ops.sceneName(0, 4), QStringLiteral("Hall"));
         EXPECT_EQ(p.host.log.back(), QStringLiteral("SaveScene|Group:0 SceneId:4"));
     }},
    {"SaveWithTheControllersName",
     "sren",
     [](SceneParts& p) { p.host.generation = 3; },
     [](SceneParts& p, SceneDone done) {
         p.ops.saveSceneToDevice(4, QStringLiteral("AB"), 0, false, FailureNotice::Report,
                                 std::move(done));
     },
     {"save,4", "sren,4,%41%42"},
     [](SceneParts& p) {
         EXPECT_EQ(p.emulator.state().scenes.at({0, 4}).name, QStringLiteral("AB"));
         EXPECT_EQ(p.ops.sceneName(0, 4), QStringLiteral("AB"));
     }},
    {"SceneList",
     "RLST",
     [](SceneParts& p) { p.host.generation = 3; },
     [](SceneParts& p, SceneDone done) { p.ops.syncSceneListFromDevice(0, std::move(done)); },
     {"RLST"},
     [](SceneParts& p) {
         EXPECT_TRUE(scene::findEntry(p.ops.names(0), 5));
         ASSERT_EQ(p.host.listed.size(), 1u);
         EXPECT_TRUE(p.host.listed[0].second.test(5));
     }},
    {"Rename",
     "sren",
     {},
     [](SceneParts& p, SceneDone done) {
         p.ops.renameInController(5, 0, QStringLiteral("CD"), std::move(done));
     },
     {"sren,5,%43%44"},
     [](SceneParts& p) {
         EXPECT_EQ(p.emulator.state().scenes.at({0, 5}).name, QStringLiteral("CD"));
     }},
    {"Delete",
     "sdel",
     {},
     [](SceneParts& p, SceneDone done) { p.ops.deleteInController(5, 0, std::move(done)); },
     {"sdel,5"},
     [](SceneParts& p) {
         EXPECT_EQ(p.emulator.state().scenes.count({0, 5}), 0u);
     }},
};

void PrintTo(const WorkerCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneWorkerTest : public SceneEmulatorTest, public ::testing::WithParamInterface<WorkerCase> {
protected:
    // Turns the event loop at this level (no loop of its own) until the condition holds.
    static bool turnUntil(const std::function<bool()>& condition, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
};

TEST_P(SceneWorkerTest, TheWindowKeepsTurningWhileTheControllerIsReadAndTheResultFollows) {
    const WorkerCase& c = GetParam();
    SceneParts parts{*ops, host, *emulator, [this] { return canvasWindows(); }};
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        emulator->faults().clear();
        emulator->state().scenes.clear();
        showOnWall(kWorkerWall);
        host.generation = 1;
        host.format2 = false;
        host.format2Known = true;
        host.format2Probes = 0;
        host.listed.clear();
        ASSERT_TRUE(save(5, QString()));
        showOnWall({window(9, 1, Rect(0, 0, 100, 100))});
        if (c.prepare)
            c.prepare(parts);
        emulator->resetCounters();
        if (silent)
            emulator->faults().setFor(QString::fromLatin1(c.word), emu::FaultRule::silent());

        // Every tick of the window's timer records the loop level it ran at.
        int ticks = 0;
        int deepest = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
        });
        ticker.start(10);
        const int ownLevel = QThread::currentThread()->loopLevel();
        const int waitsBefore = magr->ownerThreadWaits();

        auto result = std::make_shared<std::optional<bool>>();
        auto ticksAtEnd = std::make_shared<int>(-1);
        c.start(parts, [result, ticksAtEnd, &ticks](bool ok) {
            *result = ok;
            *ticksAtEnd = ticks;
        });
        EXPECT_FALSE(result->has_value()) << "the result came before the controller answered";
        ASSERT_TRUE(turnUntil([&] { return result->has_value(); }, kCompletionWaitMs));
        ticker.stop();

        EXPECT_EQ(**result, !silent || c.doneWhenSilent);
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        EXPECT_LE(deepest, ownLevel) << "a local loop ran inside a handler";
        if (silent) {
            // A silent controller is waited for on the worker: the window ticked meanwhile.
            EXPECT_GT(*ticksAtEnd, 0);
            EXPECT_GE(emulator->frameCount(QString::fromLatin1(c.word)), 1);
            EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(u'|').toStdString();
        } else {
            EXPECT_EQ(emulator->receivedFrames(), c.frames);
            c.applied(parts);
        }
        EXPECT_EQ(host.busy, 0);
        ASSERT_TRUE(turnUntil([&] { return !magr->exclusive(); }, kCompletionWaitMs));
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SceneWorkerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WorkerCase>& info) {
                             return std::string(info.param.name);
                         });

// Operations dropped with their owner: a recall whose operations object goes while the
// controller is silent ends without its completion (nothing touches the gone object) and
// the link comes back.
TEST_F(SceneEmulatorTest, ACompletionDoesNotOutliveTheSceneOperations) {
    showOnWall(kWorkerWall);
    ASSERT_TRUE(save(5, QString()));
    emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::silent());
    emulator->resetCounters();
    auto ran = std::make_shared<bool>(false);
    ASSERT_TRUE(ops->recallScene(5, 0, false, [ran](SceneRecallResult) { *ran = true; }));
    ASSERT_TRUE(pumpUntil([&] { return emulator->frameCount(QStringLiteral("call")) > 0; },
                          kCompletionWaitMs));
    ops.reset();
    magr->jobs().cancel();
    ASSERT_TRUE(
        pumpUntil([&] { return !magr->exclusive() && !magr->jobs().busy(); }, kCompletionWaitMs));
    EXPECT_FALSE(*ran);
}

}  // namespace
}  // namespace vx::test

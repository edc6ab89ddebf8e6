// Faults the emulator injects, seen through the device manager: lost frames are resent, a
// controller that stays silent times out and the link recovers, late replies do not
// complete the wrong frame, split and merged replies are reassembled, refusals end reads,
// bursts of unrelated frames cause no second send, strangers are not heard, huge numbers
// are refused.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/device/window_commands.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace vx;
using vx::emu::FaultRule;
using vx::test::Via;

namespace {

class FaultTest : public test::EmulatorLinkTest {};

WindowPlacement window(int id) {
    WindowPlacement w;
    w.wndId = id;
    w.channel = 1;
    w.wndRect = Rect(0, 0, 100 * id, 100);
    return w;
}

// A frame the controller lets go unanswered is sent again after its time-out. Over a TCP
// connection that stands it is not: its bytes are there already, and written again they only
// pile up at a controller that does not read (a stopped one carries them all out late); it
// waits out the same time-outs and ends unconfirmed.
TEST_P(FaultTest, ALostFrameIsResentAndConfirmed) {
    const bool stream = GetParam() == Via::Tcp;
    emulator->faults().setFor(QStringLiteral("open"), FaultRule::silent(2));
    // A short time-out keeps the test quick.
    magr->queueCommand("<open,1,1,0,0,0,100,100>", 150);
    ASSERT_TRUE(drain());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, stream ? FrameOutcome::TimedOut : FrameOutcome::Confirmed);
    EXPECT_EQ(results[0].sends, stream ? 1 : 3);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), stream ? 1 : 3);
    EXPECT_EQ(state().walls[0].findWindow(1) != nullptr, !stream);
}

TEST_P(FaultTest, ASilentControllerTimesOutAndTheLinkRecovers) {
    emulator->faults().setGlobal(FaultRule::silent());
    QSignalSpy timeouts(magr.get(), &DeviceMagr::timeout);
    magr->queueCommand("<shut,1>", 100);
    magr->queueCommand("<shut,2>", 100);
    ASSERT_TRUE(drain());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, FrameOutcome::TimedOut);
    EXPECT_EQ(results[1].outcome, FrameOutcome::TimedOut);
    EXPECT_EQ(timeouts.count(), 2);
    // Written once each over a TCP connection that stands (see above).
    EXPECT_EQ(emulator->frameCount(QStringLiteral("shut")), GetParam() == Via::Tcp ? 2 : 6);
    QString id;
    EXPECT_EQ(ControllerQueries(channel()).readDeviceId(id), -1);  // blocking reads time out too

    emulator->faults().clear();
    results.clear();
    WindowCommands(channel()).openWindow(0, window(2));
    ASSERT_TRUE(drain());
    EXPECT_EQ(results.at(0).outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(ControllerQueries(channel()).readDeviceId(id), 5);
}

// A batch the controller leaves unanswered ends with an empty progress bar on every link, as
// a batch it took ends full: nothing claims the batch went through.
TEST_P(FaultTest, ABatchLeftUnansweredEndsWithAnEmptyProgressBar) {
    QList<int> progress;
    QObject::connect(magr.get(), &DeviceMagr::progress, [&progress](int p) { progress << p; });
    magr->queueCommand("<open,1,1,0,0,0,100,100>", 2000);
    magr->queueCommand("<open,2,1,0,0,0,100,100>", 2000);
    ASSERT_TRUE(drain());
    ASSERT_TRUE(allConfirmed());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);

    emulator->faults().setGlobal(FaultRule::silent());
    progress.clear();
    magr->queueCommand("<open,3,1,0,0,0,100,100>", 100);
    magr->queueCommand("<open,4,1,0,0,0,100,100>", 100);
    ASSERT_TRUE(drain());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 0);
}

TEST_P(FaultTest, ALateReplyDoesNotConfirmTheNextFrame) {
    // The move's answers are lost; its answer comes late, once the next frame is on its way
    // and waits (the first send of movz is not answered). The late answer is sent when the
    // controller receives movz, so it arrives after the move ended however slowly this
    // machine runs.
    emulator->faults().setFor(QStringLiteral("move"), FaultRule::answerLost(3));
    emulator->faults().setFor(QStringLiteral("movz"), FaultRule::silent(1));
    WindowCommands w(channel());
    w.openWindow(0, window(1));
    ASSERT_TRUE(drain());
    results.clear();
    bool lateAnswerSent = false;
    emulator->setFrameLog([&](const QString& line) {
        if (!lateAnswerSent && line.startsWith(QStringLiteral("rx ")) &&
            line.contains(QStringLiteral("<movz,"))) {
            lateAnswerSent = true;
            emulator->sendUnsolicited(QStringLiteral("MOVE,OK"));
        }
    });
    magr->queueCommand("<move,1,1,0,0,0,50,50>", 100);
    magr->queueCommand("<movz,1,1>", 300);
    ASSERT_TRUE(drain());
    emulator->setFrameLog({});
    // Over a TCP connection that stands nothing is written twice (see above): movz, whose
    // only send the controller ignores, ends unconfirmed.
    const bool stream = GetParam() == Via::Tcp;
    EXPECT_TRUE(lateAnswerSent);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("move")), stream ? 1 : 3);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, FrameOutcome::TimedOut);
    // "MOVE,OK" arrives while movz waits; it must not count as the answer to movz.
    EXPECT_EQ(results[1].outcome, stream ? FrameOutcome::TimedOut : FrameOutcome::Confirmed);
    EXPECT_EQ(results[1].sends, stream ? 1 : 2);
}

TEST_P(FaultTest, RefusedCommandsAndReads) {
    emulator->faults().setFor(QStringLiteral("open"), FaultRule::refused(1));
    WindowCommands(channel()).openWindow(0, window(1));
    ASSERT_TRUE(drain());
    EXPECT_EQ(results.at(0).outcome, FrameOutcome::Refused);
    EXPECT_EQ(state().walls[0].findWindow(1), nullptr);

    emulator->faults().setFor(QStringLiteral("rcn3"), FaultRule::refused(1));
    CardList cards;
    EXPECT_EQ(ControllerQueries(channel()).readCardListV3(cards), -2);
    emulator->faults().setFor(QStringLiteral("CAL2"), FaultRule::refused(1));
    QStringList lines;
    EXPECT_EQ(SceneCommands(channel()).readSceneFromDevice2(0, 1, lines), -2);
}

TEST_P(FaultTest, SplitAndMergedRepliesAreReassembled) {
    emulator->faults().setGlobal(FaultRule::splitReply());
    QString id;
    EXPECT_EQ(ControllerQueries(channel()).readDeviceId(id), 5);
    EXPECT_EQ(id, QStringLiteral("12-34-56-78"));
    WindowCommands w(channel());
    w.openWindow(0, window(1));
    w.openWindow(0, window(2));
    ASSERT_TRUE(drain());
    EXPECT_TRUE(allConfirmed());

    emulator->faults().setGlobal(FaultRule::mergeReplies());
    results.clear();
    QStringList lines;
    // The scene lines come back in one write.
    EXPECT_EQ(SceneCommands(channel()).saveSceneWait(0, 2), 0);
    EXPECT_EQ(SceneCommands(channel()).readSceneFromDevice(0, 2, lines), 0);
    EXPECT_EQ(lines.size(), 3);
}

TEST_P(FaultTest, UnrelatedFramesAheadOfTheAnswerCauseNoSecondSend) {
    emulator->faults().setFor(QStringLiteral("open"), FaultRule::burstBefore(100));
    emulator->faults().setFor(QStringLiteral("move"), FaultRule::floodBefore(500));
    // The reply wait leaves room for a loaded machine to read 500 frames ahead of the answer.
    magr->queueCommand("<open,1,1,0,0,0,100,100>", 2000);
    magr->queueCommand("<move,1,1,0,0,0,50,50>", 2000);
    magr->queueCommand("<open,2,1,0,0,0,100,100>", 2000);
    ASSERT_TRUE(drain());
    ASSERT_EQ(results.size(), 3u);
    for (const QueuedFrameResult& r : results) {
        EXPECT_EQ(r.outcome, FrameOutcome::Confirmed) << r.frame.constData();
        EXPECT_EQ(r.sends, 1) << r.frame.constData();
    }
    EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), 2);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("move")), 1);
}

TEST_P(FaultTest, AnAnswerFromAStrangerIsNotTakenAndReadsEndOnTime) {
    if (GetParam() != Via::Udp)
        GTEST_SKIP() << "a stranger can only send datagrams";
    // The controller stays silent; a stranger on another port sends its answer, again
    // every 200 ms.
    emulator->faults().setFor(QStringLiteral("REID"), FaultRule::fromStranger(200, 1));
    emulator->faults().setFor(QStringLiteral("CALL"), FaultRule::fromStranger(200, 1));
    QElapsedTimer clock;
    clock.start();
    QString id;
    EXPECT_EQ(ControllerQueries(channel()).readDeviceId(id), -1);
    EXPECT_LT(clock.elapsed(), 1800);
    EXPECT_TRUE(id.isEmpty());
    clock.restart();
    QStringList lines;
    EXPECT_EQ(SceneCommands(channel()).readSceneFromDevice(0, 1, lines), -1);
    EXPECT_LT(clock.elapsed(), 4500);  // its idle limit is 3 s
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_GT(magr->controllerNet().strangerDatagrams(), 0);
    // The controller itself is heard as before.
    EXPECT_EQ(ControllerQueries(channel()).readDeviceId(id), 5);
}

TEST_P(FaultTest, AnswersWithHugeNumbersAreRefused) {
    emulator->faults().setGlobal(FaultRule::hugeNumbers());
    int value = -7;
    EXPECT_EQ(ControllerQueries(channel()).readDDR3Status(1, 2, value), -1);
    EXPECT_EQ(value, -7);
    Combination combination;
    EXPECT_EQ(WallLayoutCommands(channel()).readCombination(0, combination), -1);
    emulator->faults().clear();
    EXPECT_GT(WallLayoutCommands(channel()).readCombination(0, combination), 0);
}

TEST_P(FaultTest, ACodecCardThatAnswersLateIsAskedTwice) {
    state().passThrough.push_back({-1, 116, R"({"MsgType":117,"Param":[{"IP":"1.2.3.4"}]})"});
    emulator->faults().setFor(QStringLiteral("TMSG"), FaultRule::silent(1));
    EXPECT_EQ(CodecPassThrough(channel()).getDecoderCardIP(1, 1), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("TMSG")), 2);
}

INSTANTIATE_TEST_SUITE_P(Links, FaultTest, ::testing::Values(Via::Udp, Via::Tcp, Via::Serial),
                         test::viaName);

}  // namespace

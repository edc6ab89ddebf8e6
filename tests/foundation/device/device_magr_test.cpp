// The device manager's core against scripted loopback peers: the send queue on a real UDP
// link, the blocking exchanges, the exclusive link and its guards, unsolicited reports.

#include "foundation/device/device_magr.h"
#include "foundation/device/controller_frame.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/monitor/monitor_data_list.h"
#include "testsupport/device_drain.h"
#include "testsupport/fast_clock.h"
#include "testsupport/recording_magr.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

using namespace vx;
using vx::test::waitFor;

namespace {

struct UdpLinkFixture : ::testing::Test {
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<test::UdpPeer> peer;
    std::unique_ptr<DeviceMagr> magr;
    std::vector<QueuedFrameResult> results;

    void SetUp() override {
        peer = std::make_unique<test::UdpPeer>();
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.remotePort = peer->port();
        settings->ctl.forwardPort = peer->port();
        settings->ctl.localPort = 0;
        magr = test::makeRecordingMagr(settings, results);
        ASSERT_TRUE(magr->connectNet(0, peer->port(), peer->port(), "127.0.0.1", false));
    }

    // Makes `pace` send three maximum-size datagrams from the controller's own address and
    // port every 2 ms once started, counting them in `sent`.
    void paceLargestDatagrams(QTimer& pace, int& sent) {
        pace.setInterval(2);
        QObject::connect(&pace, &QTimer::timeout, [this, &sent] {
            static const QByteArray junk(65507, 'x');
            for (int i = 0; i < 3; ++i, ++sent)
                peer->sendToLast(junk);
        });
    }

    // A keyword exchange as the read commands make it (the link, the frame, the reply word),
    // on the device manager's worker.
    QByteArray exchange(const QByteArray& frame, const QByteArray& word, int waitMs,
                        int linkMs = 2000) {
        return test::onDeviceWorker(*magr,
                                    [frame, word, waitMs, linkMs](ControllerChannel& ch) -> QByteArray {
                                        ExclusiveSession session(ch, false, linkMs);
                                        if (!session)
                                            return "(link not taken)";
                                        if (!ch.sendToController(frame))
                                            return "(not sent)";
                                        return ch.waitReplyOf(word, waitMs);
                                    })
            .value_or("(no end)");
    }
    // Takes the link as the console's queued paths do; whether it was had.
    bool takeLink(int timeoutMs) {
        std::optional<bool> taken;
        magr->beginExclusiveLater(false, timeoutMs, [&taken](bool t) { taken = t; });
        waitFor([&] { return taken.has_value(); });
        return taken.value_or(false);
    }

    // A script that answers each frame with the given lines, one datagram each.
    static test::PeerScript lines(QByteArrayList answer) {
        return [answer](const QByteArray&) { return answer; };
    }
};

TEST_F(UdpLinkFixture, QueuedFramesGoOutInOrderAndAreConfirmed) {
    magr->queueCommand("<open,1,5,0,0,0,1920,1080>", 2000);
    magr->queueCommand("<move,1,5,0,10,10,100,100>", 2000);
    magr->queueCommand("<ENSW>", 2000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(peer->received, (QByteArrayList{"<open,1,5,0,0,0,1920,1080>",
                                              "<move,1,5,0,10,10,100,100>", "<ENSW>"}));
    for (const QueuedFrameResult& r : results)
        EXPECT_EQ(r.outcome, FrameOutcome::Confirmed);
    EXPECT_FALSE(magr->isBusy());
}

TEST_F(UdpLinkFixture, ASilentControllerGetsThreeSendsThenATimeOut) {
    peer->setScript(nullptr);
    QSignalSpy timeouts(magr.get(), &DeviceMagr::timeout);
    magr->queueCommand("<shut,3>", 60);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_EQ(peer->received, (QByteArrayList{"<shut,3>", "<shut,3>", "<shut,3>"}));
    EXPECT_EQ(results[0].outcome, FrameOutcome::TimedOut);
    ASSERT_EQ(timeouts.count(), 1);
    EXPECT_EQ(timeouts[0][0].toString(), QStringLiteral("shut"));
}

TEST_F(UdpLinkFixture, ADatagramIsOneReplyLineEvenWithSeveralFrames) {
    // The controller answers two frames in one datagram: it is one reply, its first frame.
    peer->setScript([](const QByteArray& f) -> QByteArrayList {
        if (f.startsWith("<move"))
            return {"<move,OK><open,OK>"};
        if (f.startsWith("<open"))
            return {"<open,", "OK>"};  // a frame split over datagrams is no reply
        return {};
    });
    magr->queueCommand("<open,1>", 100);
    magr->queueCommand("<move,1>", 2000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results[0].outcome, FrameOutcome::TimedOut);
    EXPECT_EQ(results[1].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(results[1].sends, 1);
}

TEST_F(UdpLinkFixture, LinesOfOtherCommandsBeforeTheAnswerCauseNoSecondSend) {
    struct Case {
        const char* name;
        QByteArrayList before;  // datagrams the controller sends ahead of its answer
    };
    QByteArrayList burst;
    for (int i = 0; i < 100; ++i)
        burst.append("<NOTE," + QByteArray::number(i) + ">");
    QByteArray oneDatagram;
    for (int i = 0; i < 600; ++i)
        oneDatagram += "<NOTE," + QByteArray::number(i) + ">";
    const Case cases[] = {{"100 datagrams", burst}, {"600 frames in one datagram", {oneDatagram}}};
    for (const Case& c : cases) {
        results.clear();
        peer->received.clear();
        peer->setScript([&c](const QByteArray& f) {
            QByteArrayList out = c.before;
            out += test::answerOk(f);
            return out;
        });
        magr->queueCommand("<open,1,5,0,0,0,1920,1080>", 300);
        magr->queueCommand("<move,1,5,0,10,10,100,100>", 300);
        ASSERT_TRUE(waitFor([&] { return results.size() == 2; }, 30000)) << c.name;
        for (const QueuedFrameResult& r : results) {
            EXPECT_EQ(r.outcome, FrameOutcome::Confirmed) << c.name;
            EXPECT_EQ(r.sends, 1) << c.name;
        }
        EXPECT_EQ(peer->received.size(), 2) << c.name;
    }
}

TEST_F(UdpLinkFixture, AReplyThatArrivedInTimeIsTakenBeforeATimeOutIsDecided) {
    // The answer is in the socket before the deadline, but no event handled it yet.
    magr->queueCommand("<open,1>", 50);
    ASSERT_TRUE(waitFor([&] { return peer->received.size() == 1; }));
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 120;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QThread::msleep(5);  // the event loop does not turn: the datagram waits unread
    magr->queueTimer();
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(peer->received.size(), 1);
}

TEST_F(UdpLinkFixture, DatagramsFromOtherSendersAreDroppedAndCounted) {
    // A stranger on the controller's address but another port keeps sending what looks like
    // the awaited answer, once every 100 ms, while the controller stays silent.
    peer->setScript(nullptr);
    const quint16 console = magr->controllerNet().ctrlLocalPort();
    QTimer every;
    every.setInterval(100);
    QObject::connect(&every, &QTimer::timeout, [&] {
        QUdpSocket s;
        s.writeDatagram("<RCOR,OK>", QHostAddress::LocalHost, console);
        s.writeDatagram("<RYX1,OK>", QHostAddress::LocalHost, console);
    });
    every.start();
    const int droppedBefore = monitorDataList().droppedCount();
    EXPECT_EQ(exchange("<RCOR,1>", "RCOR", 1000), QByteArray());
    EXPECT_GT(magr->controllerNet().strangerDatagrams(), 0);
    EXPECT_GT(monitorDataList().droppedCount(), droppedBefore);

    // The controller's own answer still counts.
    peer->setScript(lines({"<RCOR,OK>"}));
    EXPECT_EQ(exchange("<RCOR,1>", "RCOR", 10000), QByteArray("OK"));
}

TEST_F(UdpLinkFixture, AFloodNobodyWaitsForIsDroppedAtOnceAndAnswersStillMatch) {
    // The controller's own address and port sends paced maximum-size datagrams.
    peer->setScript(nullptr);
    ASSERT_TRUE(magr->sendRaw("<REID>", ComType::ctCtrl));
    ASSERT_TRUE(waitFor([&] { return peer->received.size() == 1; }));
    int sent = 0;
    QTimer pace;
    paceLargestDatagrams(pace, sent);
    pace.start();
    ASSERT_TRUE(waitFor([&] { return magr->unclaimedLines() >= 100; }, 120000))
        << magr->unclaimedLines() << " dropped of " << sent << " sent";
    // Nothing waited: nothing was kept.
    EXPECT_EQ(magr->replyListSize(), 0);
    EXPECT_GT(magr->unclaimedLines(), 0);

    // Amid the flood a queued frame and a blocking read get their own answers, and what is
    // kept meanwhile stays bounded.
    peer->setScript([](const QByteArray& f) -> QByteArrayList {
        return {f.startsWith("<RCOR") ? QByteArray("<RCOR,OK>") : QByteArray("<open,OK>")};
    });
    magr->queueCommand("<open,1>", 10000);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }, 60000));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    {
        test::DeviceWorkerRun read(*magr, [](ControllerChannel& ch) -> QByteArray {
            ExclusiveSession session(ch, false, 10000);
            if (!session)
                return "(link not taken)";
            if (!ch.sendToController("<RCOR,1>"))
                return "(not sent)";
            return ch.waitReplyOf("RCOR", 10000);
        });
        qsizetype mostKept = 0;
        waitFor([&] {
            mostKept = qMax(mostKept, magr->replyListBytes());
            return read.finished();
        }, 120000);
        EXPECT_EQ(read.wait(0), QByteArray("OK"));
        EXPECT_LE(mostKept, DeviceMagr::kReplyListBytes);
    }
    pace.stop();
    waitFor([] { return false; }, 50);
    EXPECT_EQ(magr->replyListSize(), 0);
}

TEST_F(UdpLinkFixture, AFloodWhileCommandsWaitKeepsLittleAndTheWindowTicks) {
    // The controller's own address and port sends paced maximum-size datagrams while the
    // queue waits for answers the whole time: each datagram is read as a reply candidate.
    peer->setScript(nullptr);
    magr->queueCommand("<open,1>", 100);
    ASSERT_TRUE(waitFor([&] { return peer->received.size() == 1; }));
    QTimer keepWaiting;
    keepWaiting.setInterval(20);
    QObject::connect(&keepWaiting, &QTimer::timeout, [&] {
        if (!magr->isBusy())
            magr->queueCommand("<open,1>", 100);
    });
    keepWaiting.start();
    int sent = 0;
    QTimer pace;
    paceLargestDatagrams(pace, sent);
    int taken = 0;  // datagrams the console took as reply candidates
    qsizetype mostKept = 0;
    // Sampled as each datagram is taken, while it is still kept (between two polls of the
    // wait below the console may have used it up already).
    QObject::connect(magr.get(), &DeviceMagr::linkDataArrived, [&] {
        ++taken;
        mostKept = qMax(mostKept, magr->replyListBytes());
    });
    int windowTicks = 0;
    QTimer window;
    window.setInterval(5);
    QObject::connect(&window, &QTimer::timeout, [&] { ++windowTicks; });
    window.start();
    pace.start();
    // The flood goes on until the console took a hundred datagrams (six times what it keeps)
    // and the window's timer ticked meanwhile: a stalled timer never gets there. A checked
    // build on a busy machine may take a long while.
    ASSERT_TRUE(waitFor(
        [&] {
            mostKept = qMax(mostKept, magr->replyListBytes());
            return taken >= 100 && windowTicks > 20;
        },
        120000))
        << taken << " datagrams taken of " << sent << " sent, " << windowTicks << " ticks";
    pace.stop();
    keepWaiting.stop();
    window.stop();
    EXPECT_GT(mostKept, 0);
    EXPECT_LE(mostKept, DeviceMagr::kReplyListBytes);
    // The monitor shows the head of each line, not the whole of it.
    qsizetype shown = 0;
    for (const MonitorRecord& r : monitorDataList().records())
        shown += r.data.capacity();
    EXPECT_LE(shown, MonitorDataList::kCapacity * (MonitorDataList::kMaxRecordBytes + 64));

    // A valid answer after the flood is taken.
    ASSERT_TRUE(waitFor([&] { return !magr->isBusy(); }, 30000));
    results.clear();
    peer->setScript(test::answerOk);
    magr->queueCommand("<move,1>", 10000);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }, 60000));
    EXPECT_EQ(results.back().outcome, FrameOutcome::Confirmed);
}

TEST_F(UdpLinkFixture, AStrangersFloodNeitherSilencesTheLinkNorStopsTheWindowsTimers) {
    const quint16 console = magr->controllerNet().ctrlLocalPort();
    QUdpSocket stranger;
    const QByteArray junk(65507, 'x');
    int windowTicks = 0;
    QTimer window;
    window.setInterval(2);
    QObject::connect(&window, &QTimer::timeout, [&] { ++windowTicks; });
    window.start();
    QTimer flood;
    flood.setInterval(1);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        for (int i = 0; i < 4; ++i)
            stranger.writeDatagram(i == 0 ? QByteArray("<open,OK>") : junk, QHostAddress::LocalHost,
                                   console);
    });
    flood.start();
    // Amid the flood the controller's own answer is taken and nothing of the stranger's.
    magr->queueCommand("<open,1>", 10000);
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }, 60000));
    // The flood goes on until the window's timer has ticked and the stranger was heard often;
    // a stalled timer or a silenced link never gets there.
    waitFor([&] { return magr->controllerNet().strangerDatagrams() > 100 && windowTicks > 10; },
            120000);
    flood.stop();
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_GT(magr->controllerNet().strangerDatagrams(), 100);
    EXPECT_GT(windowTicks, 10);
    EXPECT_EQ(magr->replyListSize(), 0);
}

TEST_F(UdpLinkFixture, FlushingRepliesDropsWhatArrivedWithoutTurningTheEventLoop) {
    peer->setScript(nullptr);
    ASSERT_TRUE(takeLink(1000));
    ASSERT_TRUE(magr->sendToController("<RCOR,1>"));
    ASSERT_TRUE(waitFor([&] { return peer->received.size() == 1; }));
    // A late answer reaches the socket while the event loop does not turn.
    peer->sendToLast("<RCOR,7,7>");
    bool otherHandlerRan = false;
    QTimer::singleShot(0, [&] { otherHandlerRan = true; });
    magr->flushReplies();
    EXPECT_FALSE(otherHandlerRan);
    EXPECT_EQ(magr->replyListSize(), 0);

    peer->setScript(lines({"<RCOR,OK>"}));
    ASSERT_TRUE(magr->sendToController("<RCOR,1>"));
    // The reply word is waited for on the worker while this test holds the link.
    EXPECT_EQ(test::onDeviceWorker(*magr, [](ControllerChannel& ch) { return ch.waitReplyOf("RCOR", 10000); }),
              QByteArray("OK"));
    magr->endExclusive();
}

TEST_F(UdpLinkFixture, WaitReplyOfCollectsLinesUntilTheClosingLine) {
    struct Case {
        const char* name;
        QByteArrayList answer;
        QByteArray reply;
    };
    const Case cases[] = {
        {"data then OK", {"<RCOR,1,255,0,0>", "<RCOR,OK>"}, "RCOR,1,255,0,0"},
        {"only OK", {"<RCOR,OK>"}, "OK"},
        {"ERR", {"<ERR>"}, "ERR"},
        {"other word ignored", {"<REID,1,2,3,4>", "<rcor,1,2>", "<RCOR,OK>"}, "RCOR,1,2"},
        // One datagram is one line: its first frame; no closing line came.
        {"merged datagram", {"<RCOR,1,2><RCOR,3,4><RCOR,OK>"}, "RCOR,1,2"},
        {"no closing line", {"<RCOR,9>"}, "RCOR,9"},
        {"bare ERR is too short", {"ERR"}, ""},
    };
    for (const Case& c : cases) {
        peer->setScript(lines(c.answer));
        // Cases without a closing line wait the whole time: what came in it is the reply.
        EXPECT_EQ(exchange("<RCOR,1>", "RCOR", 2000), c.reply) << c.name;
    }
}

TEST_F(UdpLinkFixture, ReadReplyTakesTheTextBetweenTheBrackets) {
    struct Case {
        QByteArray datagram;
        std::optional<QByteArray> reply;
    };
    const Case cases[] = {{"ERR", std::nullopt},
                          {"<ERR>", QByteArray("ERR")},
                          {"<REID,1,2,3,4>", QByteArray("REID,1,2,3,4")}};
    for (const Case& c : cases) {
        peer->setScript(lines({c.datagram}));
        using Line = std::optional<QByteArray>;
        const std::optional<std::optional<Line>> read =
            test::onDeviceWorker(*magr, [](ControllerChannel& ch) -> std::optional<Line> {
                ExclusiveSession session(ch, false, 2000);
                if (!session || !ch.sendToController("<x>"))
                    return std::nullopt;
                return ch.readControllerLine(3000);
            });
        ASSERT_TRUE(read.has_value() && read->has_value()) << c.datagram.constData();
        EXPECT_EQ(**read, c.reply) << c.datagram.constData();
    }
}

TEST_F(UdpLinkFixture, BeginExclusiveWaitsForTheQueueAndFailsWhenItDoesNotDrain) {
    peer->setScript(nullptr);
    magr->queueCommand("<open,1>", 1000);
    EXPECT_FALSE(takeLink(100));
    EXPECT_FALSE(magr->exclusive());
    peer->setScript(test::answerOk);
    peer->sendToLast("<open,OK>");
    EXPECT_TRUE(takeLink(2000));
    EXPECT_TRUE(magr->exclusive());
    magr->endExclusive();
}

TEST_F(UdpLinkFixture, TheQueueWaitsWhileABlockingExchangeOwnsTheLink) {
    ASSERT_TRUE(takeLink(1000));
    magr->queueCommand("<open,1>", 1000);
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(peer->received.isEmpty());
    magr->endExclusive();
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
}

TEST_F(UdpLinkFixture, ALinkAskedForWhileAnExchangeWaitsIsRefused) {
    peer->setScript(nullptr);
    test::DeviceWorkerRun read(*magr, [](ControllerChannel& ch) -> QByteArray {
        ExclusiveSession session(ch, false, 1000);
        if (!session || !ch.sendToController("<RCOR,1>"))
            return "(not sent)";
        return ch.waitReplyOf("RCOR", 3000);
    });
    // Once the worker's frame is out, its exchange holds the link while it waits.
    ASSERT_TRUE(waitFor([&] { return peer->received.size() == 1; }));
    std::optional<bool> nested;
    magr->beginExclusiveLater(false, 100, [&nested](bool taken) { nested = taken; });
    ASSERT_TRUE(waitFor([&] { return nested.has_value(); }));
    EXPECT_FALSE(*nested);
    EXPECT_EQ(read.wait(), QByteArray());
    EXPECT_FALSE(magr->exclusive());
}

TEST_F(UdpLinkFixture, CardReportsAreStoredAndNeverQueued) {
    QSignalSpy spy(magr.get(), &DeviceMagr::cardInfoReceived);
    peer->setScript(nullptr);
    magr->sendRaw("<x>", ComType::ctCtrl);
    ASSERT_TRUE(waitFor([&] { return !peer->received.isEmpty(); }));
    peer->sendToLast("<RCN4,1,2,3,7,8>");
    peer->sendToLast("<RCN4,OK>");
    peer->sendToLast("<RCN4,1,2>");  // too few fields: ignored
    ASSERT_TRUE(spy.wait(30000));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(magr->cardInfo(), (CardInfo{1, 2, 3, {7, 8}}));
    EXPECT_EQ(magr->replyListSize(), 0);
}

TEST_F(UdpLinkFixture, NothingIsSentWhileInactive) {
    magr->setActive(false);
    EXPECT_FALSE(magr->sendRaw("<open,1>", ComType::ctCtrl));
    magr->setActive(true);
    EXPECT_TRUE(magr->sendRaw("<open,1>", ComType::ctCtrl));
}

TEST_F(UdpLinkFixture, DemoModeCountsControllerFramesAsSentWithoutWriting) {
    magr->setDemoChosen(true);
    EXPECT_TRUE(magr->sendRaw("<open,1>", ComType::ctCtrl));
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(peer->received.isEmpty());
}

// The progress of a batch of commands moves while they go to the controller; in demo mode
// nothing goes there, and the progress does not claim a transfer. A batch with a command the
// controller did not take ends empty, not full.
TEST_F(UdpLinkFixture, ProgressMovesOnlyWhileFramesGoToTheController) {
    const struct {
        const char* what;
        bool demo;
        const char* unanswered;  // the word the controller leaves unanswered
        QList<int> progress;
    } cases[] = {
        {"connected", false, nullptr, {0, 50, 100}},
        {"demo", true, nullptr, {}},
        {"first unanswered", false, "<open", {0, 50, 0}},
        {"last unanswered", false, "<move", {0, 50, 0}},
        {"both answered again", false, nullptr, {0, 50, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        magr->setDemoChosen(c.demo);
        magr->setOfflineMode(c.demo);
        const QByteArray silent = c.unanswered ? QByteArray(c.unanswered) : QByteArray();
        peer->setScript([silent](const QByteArray& f) {
            return !silent.isEmpty() && f.startsWith(silent) ? QByteArrayList() : test::answerOk(f);
        });
        results.clear();
        QList<int> progress;
        const QMetaObject::Connection seen = QObject::connect(
            magr.get(), &DeviceMagr::progress, [&progress](int p) { progress << p; });
        magr->queueCommand("<open,1>", c.unanswered ? 50 : 2000);
        magr->queueCommand("<move,1>", c.unanswered ? 50 : 2000);
        ASSERT_TRUE(waitFor([&] { return results.size() == 2 && !magr->isBusy(); }));
        QObject::disconnect(seen);
        EXPECT_EQ(progress, c.progress);
    }
}

// A command the controller leaves unanswered (a queued frame that timed out, or one its
// sender reports) is followed by one word of the first line the controller sends again,
// whatever it answers; lines while nothing went unanswered, and commands offline, tell
// nothing.
TEST_F(UdpLinkFixture, TheFirstLineAfterAnUnansweredCommandIsToldOnce) {
    QSignalSpy again(magr.get(), &DeviceMagr::controllerAnsweredAgain);
    magr->queueCommand("<open,1>", 2000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
    EXPECT_FALSE(magr->owesAnswer());

    peer->setScript(nullptr);
    magr->queueCommand("<move,1>", 50);
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    ASSERT_EQ(results[1].outcome, FrameOutcome::TimedOut);
    EXPECT_TRUE(magr->owesAnswer());
    QCoreApplication::processEvents();
    EXPECT_EQ(again.count(), 0);

    // The controller speaks again (a late answer nothing waits for), then answers commands.
    peer->sendToLast("<move,OK>");
    ASSERT_TRUE(waitFor([&] { return again.count() == 1; }));
    EXPECT_FALSE(magr->owesAnswer());
    peer->setScript(test::answerOk);
    magr->queueCommand("<size,1>", 2000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(again.count(), 1);

    // A sender's own unanswered exchange counts the same; offline nothing is owed.
    magr->commandUnanswered();
    magr->queueCommand("<size,2>", 2000);
    ASSERT_TRUE(waitFor([&] { return again.count() == 2; }));
    magr->setOfflineMode(true);
    magr->commandUnanswered();
    EXPECT_FALSE(magr->owesAnswer());
}

// The console's status queries (input signals, input status) change nothing on the wall: one
// the controller leaves unanswered owes no answer, so its late reply is no controller answering
// again (which has the walls read again). A command left unanswered is owed one.
TEST_F(UdpLinkFixture, OnlyACommandLeftUnansweredIsOwedAnAnswer) {
    // Three sends of a query's two-second wait pass in a moment.
    test::FastClock fast(40);
    DeviceMagr::Options options;
    options.settings = settings;
    options.clock = &fast;
    std::vector<QueuedFrameResult> done;
    magr = test::makeRecordingMagr(std::move(options), done);
    ASSERT_TRUE(magr->connectNet(0, peer->port(), peer->port(), "127.0.0.1", false));
    QSignalSpy again(magr.get(), &DeviceMagr::controllerAnsweredAgain);
    const struct {
        const char* what;
        std::function<void(DeviceMagr&)> send;
        QByteArray lateReply;
        bool owed;
    } rows[] = {
        {"a window command", [](DeviceMagr& m) { m.queueCommand("<move,1>", 2000); },
         "<move,OK>", true},
        {"the input signal query", [](DeviceMagr& m) { ControllerQueries(m).queryInputSignals(); },
         "<RCIS,1,0>", false},
        {"the input status query",
         [](DeviceMagr& m) { ControllerQueries(m).queryInputStatus(0); }, "<RIS2,1,01>", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int toldBefore = int(again.count());
        peer->setScript(nullptr);
        row.send(*magr);
        ASSERT_TRUE(waitFor([&] { return !done.empty() && !magr->isBusy(); }));
        ASSERT_EQ(done.back().outcome, FrameOutcome::TimedOut);
        EXPECT_EQ(magr->owesAnswer(), row.owed);

        // The late reply, then a command the controller answers: the late line was taken by
        // the time that answer is.
        peer->sendToLast(row.lateReply);
        peer->setScript(test::answerOk);
        done.clear();
        magr->queueCommand("<size,1>", 2000);
        ASSERT_TRUE(waitFor([&] { return !done.empty(); }));
        ASSERT_EQ(done.back().outcome, FrameOutcome::Confirmed);
        QCoreApplication::processEvents();
        EXPECT_EQ(again.count() - toldBefore, row.owed ? 1 : 0);
        EXPECT_FALSE(magr->owesAnswer());
        done.clear();
    }
}

TEST_F(UdpLinkFixture, FramesAreRecordedForTheMonitor) {
    settings->names[kCtrlDevice] = QStringLiteral("控制器");
    monitorDataList().clear();
    ASSERT_TRUE(magr->sendRaw("<open,1>", ComType::ctCtrl));
    ASSERT_TRUE(waitFor([] { return monitorDataList().count() == 2; }));
    const MonitorRecord& out = monitorDataList().at(0);
    EXPECT_EQ(out.kindText, QStringLiteral("->控制器"));
    EXPECT_EQ(out.portText, QStringLiteral("127.0.0.1:%1").arg(peer->port()));
    EXPECT_EQ(out.data, QByteArray("<open,1>"));
    EXPECT_EQ(monitorDataList().at(1).kindText, QStringLiteral("<-控制器"));
    EXPECT_EQ(monitorDataList().at(1).data, QByteArray("<open,OK>"));
}

TEST_F(UdpLinkFixture, ProbeLinkAsksForTheIdAndTakesAnyAnswer) {
    const auto probe = [this] {
        std::optional<bool> alive;
        magr->probeLinkLater([&alive](bool a) { alive = a; });
        EXPECT_FALSE(alive.has_value()) << "told inside the call";
        waitFor([&] { return alive.has_value(); });
        return alive;
    };
    const int waits = magr->ownerThreadWaits();
    peer->setScript(lines({"<REID,1,2,3,4>"}));
    EXPECT_EQ(probe(), true);
    EXPECT_EQ(peer->received.last(), QByteArray("<REID>"));
    peer->setScript(nullptr);
    EXPECT_EQ(probe(), false);
    EXPECT_FALSE(magr->isBusy());  // the link is given back
    ASSERT_TRUE(takeLink(100));
    EXPECT_EQ(probe(), true);  // busy counts as alive
    magr->endExclusive();
    EXPECT_EQ(magr->ownerThreadWaits(), waits);
}

TEST_F(UdpLinkFixture, LogRecordsNameTheControllersAddressAfterSerialPortsOpen) {
    // The matrices' serial ports open after the controller's network link: the last target
    // says so, the controller's link stays its address.
    magr->openComPorts(nullptr);
    EXPECT_EQ(magr->lastTarget(), QStringLiteral("COM"));
    EXPECT_EQ(magr->controllerLinkName(), QStringLiteral("127.0.0.1"));
}

TEST(DeviceMagrSingleton, IsCreatedOnFirstUseInactiveAndCanBeReset) {
    DeviceMagr::Options o;
    o.deviceSocketBasePort = 0;
    DeviceMagr& a = resetDeviceMagr(std::move(o));
    EXPECT_EQ(&a, &getDeviceMagr());
    EXPECT_FALSE(a.active());
    EXPECT_TRUE(a.commandsEnabled());
    EXPECT_EQ(a.lastTarget(), QStringLiteral("unkown"));
    EXPECT_EQ(a.controllerLinkName(), QStringLiteral("unkown"));
    EXPECT_EQ(a.standbyExclusions(),
              (QByteArrayList{"<RIS2", "<WPR1", "<WIPC", "<WDC2", "<SNET", "<TMSG"}));
}

TEST(DeviceMagrDevMode, IsTheDevmodeSwitchInAnyCase) {
    EXPECT_TRUE(commandLineHasDevMode({"app", "-DevMode"}));
    EXPECT_TRUE(commandLineHasDevMode({"app", "/devmode"}));
    EXPECT_FALSE(commandLineHasDevMode({"app", "devmode"}));
    EXPECT_FALSE(commandLineHasDevMode({"-devmode"}));  // the program's own name
}

TEST_F(UdpLinkFixture, EventsCanBeDeliveredAsQueuedSignals) {
    // The main window takes the device manager's events as queued calls with value types.
    std::vector<QueuedFrameResult> queued;
    std::vector<CardInfo> cards;
    QObject receiver;
    QObject::connect(
        magr.get(), &DeviceMagr::frameFinished, &receiver,
        [&](const QueuedFrameResult& r) { queued.push_back(r); }, Qt::QueuedConnection);
    QObject::connect(
        magr.get(), &DeviceMagr::cardInfoReceived, &receiver,
        [&](const CardInfo& c) { cards.push_back(c); }, Qt::QueuedConnection);
    magr->queueCommand("<open,1>", 1000);
    ASSERT_TRUE(waitFor([&] { return !queued.empty(); }));
    EXPECT_EQ(queued[0].outcome, FrameOutcome::Confirmed);
    peer->sendToLast("<RCN4,1,2,3>");
    ASSERT_TRUE(waitFor([&] { return !cards.empty(); }));
    EXPECT_EQ(cards[0].value3, 3);
}

}  // namespace


// The decoder-card scene tour on a manual clock: which scene shows, which is pre-connected,
// and which cards get the apply; then one tour against the codec emulator.

#include "codecs/scene_tour.h"
#include "codec_emulator_fixture.h"
#include "codecs/sources/dec_source.h"
#include "foundation/device/monotonic_clock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSet>
#include <QTcpServer>
#include <thread>

namespace vx::codecs::test {
namespace {

class ManualClock final : public MonotonicClock {
public:
    qint64 nowMs() const override { return now; }
    qint64 now = 0;
};

struct Batch {
    std::vector<SendJob> jobs;
};

class RecordingSender final : public TourSender {
public:
    std::vector<int> runBatch(const std::vector<SendJob>& jobs, int) override {
        batches.push_back({jobs});
        std::vector<int> results;
        for (const SendJob& j : jobs)
            results.push_back(answer ? answer(j) : 0);
        return results;
    }
    // The card's result for a job (none: every job done).
    std::function<int(const SendJob& job)> answer;
    std::vector<Batch> batches;
    // "<mode>@<card>/<output>" of every job since the last take.
    QStringList take() {
        QStringList out;
        for (const Batch& b : batches) {
            for (const SendJob& j : b.jobs)
                out << QStringLiteral("%1@%2/%3")
                           .arg(int(j.mode))
                           .arg(QUrl(j.url).host())
                           .arg(j.hdmiId);
        }
        batches.clear();
        return out;
    }
};

CellItem window(const QString& card, int channel, int sub, const QString& id, int mode = 1) {
    CellItem i;
    i.cardIp = card;
    i.channel = channel;
    i.subChannel = sub;
    i.idStr = id;
    i.displayMode = mode;
    return i;
}

CellScene tourScene(int idx, bool cycle, const QString& card, int delay = 5) {
    CellScene s;
    s.sceneIdx = idx;
    s.cycle = cycle;
    s.delaySec = delay;
    s.items.push_back(window(card, 1, 0, QStringLiteral("{CAM%1}").arg(idx)));
    return s;
}

SourceLookup knownSources() {
    return [](const QString& id, int chnId) -> std::optional<ChannelEntry> {
        if (!id.startsWith(QStringLiteral("{CAM")))
            return std::nullopt;
        ChannelEntry e;
        e.chnId = chnId;
        e.url = QStringLiteral("rtsp://10.0.0.1/") + id.mid(4, id.size() - 5);
        return e;
    };
}

class TourSteps : public ::testing::Test {
protected:
    // Runs steps, the clock passing the dwell before each; the shown scene of each.
    QList<int> steps(SceneTour& tour, int n, QList<QStringList>* jobs = nullptr) {
        QList<int> shown;
        for (int i = 0; i < n; ++i) {
            clock.now += qint64{tour.dwellSec()} * 1000;
            if (tour.poll() != SceneTour::Step::Stepped)
                break;
            shown << tour.shownIndex();
            if (jobs)
                *jobs << sender.take();
        }
        return shown;
    }
    ManualClock clock;
    RecordingSender sender;
};

TEST_F(TourSteps, ScenesOutOfTheTourAreSkippedAndTheNextIsPreConnected) {
    SceneTour tour({tourScene(1, true, "10.0.0.11", 7), tourScene(2, false, "10.0.0.12"),
                    tourScene(3, true, "10.0.0.13", 9)},
                   knownSources(), sender, clock, 1);
    clock.now = 19999;
    EXPECT_EQ(tour.poll(), SceneTour::Step::Waiting);  // the first step comes after 20 s
    QList<QStringList> jobs;
    clock.now = 0;
    EXPECT_EQ(steps(tour, 4, &jobs), QList<int>({1, 3, 1, 3}));
    // First: scene 1 switched directly, scene 3 pre-connected.
    EXPECT_EQ(jobs[0], QStringList({"1@10.0.0.11/1", "3@10.0.0.13/1"}));
    // Then: the apply goes to the cards holding the pre-connected scene, and the scene after
    // it is pre-connected.
    EXPECT_EQ(jobs[1], QStringList({"2@10.0.0.13/1", "3@10.0.0.11/1"}));
    EXPECT_EQ(jobs[2], QStringList({"2@10.0.0.11/1", "3@10.0.0.13/1"}));
    EXPECT_TRUE(tour.statusText().endsWith(QStringLiteral("] 3")));
}

// A card that does not answer gets no further scene while it stays silent (a stopped card
// would carry out every step it missed at once when it comes back): it is asked with a read
// first at each step, the status names it instead of claiming the scene, and it gets the
// scenes again once it answers; a card that refuses is named as refusing.
TEST_F(TourSteps, ASilentCardGetsNoMoreScenesUntilItAnswersAndTheStatusSaysSo) {
    SceneTour tour({tourScene(1, true, "10.0.0.11", 5), tourScene(2, true, "10.0.0.12", 5)},
                   knownSources(), sender, clock, 1);
    tour.setStatusFormats({QStringLiteral("[%s] %d"), QStringLiteral("[%s] %d: %s ?"),
                           QStringLiteral("[%s] %d: %s !")});
    QSet<QString> silent;
    QSet<QString> refusing;
    sender.answer = [&](const SendJob& j) {
        const QString card = QUrl(j.url).host();
        return silent.contains(card) ? -1 : refusing.contains(card) ? 1202 : 0;
    };
    QList<QStringList> jobs;
    // Step 1: scene 1 on .11, scene 2 pre-connected on .12 which does not answer.
    silent = {QStringLiteral("10.0.0.12")};
    ASSERT_EQ(steps(tour, 1, &jobs), QList<int>({1}));
    EXPECT_EQ(jobs.last(), QStringList({"1@10.0.0.11/1", "3@10.0.0.12/1"}));
    EXPECT_TRUE(tour.statusText().endsWith(QStringLiteral("] 1")));
    EXPECT_EQ(tour.silentCards(), QStringList{"10.0.0.12"});
    // Step 2: scene 2 should show; .12 is asked first (a read), stays silent and gets nothing.
    ASSERT_EQ(steps(tour, 1, &jobs), QList<int>({2}));
    EXPECT_EQ(jobs.last(), QStringList({"4@10.0.0.12/1", "3@10.0.0.11/1"}));
    EXPECT_TRUE(tour.statusText().endsWith(QStringLiteral("] 2: 10.0.0.12 ?")))
        << tour.statusText().toStdString();
    // Steps 3 and 4: still silent, still only asked.
    ASSERT_EQ(steps(tour, 2, &jobs), QList<int>({1, 2}));
    EXPECT_EQ(jobs[2], QStringList({"2@10.0.0.11/1", "4@10.0.0.12/1"}));
    EXPECT_EQ(jobs[3], QStringList({"4@10.0.0.12/1", "3@10.0.0.11/1"}));
    // It answers again: asked, then it gets its scene.
    silent.clear();
    ASSERT_EQ(steps(tour, 1, &jobs), QList<int>({1}));
    EXPECT_EQ(jobs.last(), QStringList({"2@10.0.0.11/1", "4@10.0.0.12/1", "3@10.0.0.12/1"}));
    EXPECT_TRUE(tour.silentCards().isEmpty());
    ASSERT_EQ(steps(tour, 1, &jobs), QList<int>({2}));
    EXPECT_TRUE(tour.statusText().endsWith(QStringLiteral("] 2"))) << tour.statusText().toStdString();
    // A card that refuses is named as such.
    refusing = {QStringLiteral("10.0.0.11")};
    ASSERT_EQ(steps(tour, 1, &jobs), QList<int>({1}));
    EXPECT_TRUE(tour.statusText().endsWith(QStringLiteral("] 1: 10.0.0.11 !")))
        << tour.statusText().toStdString();
}

TEST_F(TourSteps, EachSceneStaysForItsOwnDwell) {
    SceneTour tour({tourScene(1, true, "10.0.0.11", 7), tourScene(2, true, "10.0.0.12", 30)},
                   knownSources(), sender, clock, 1);
    clock.now = 20000;
    ASSERT_EQ(tour.poll(), SceneTour::Step::Stepped);
    EXPECT_EQ(tour.shownIndex(), 1);
    EXPECT_EQ(tour.dwellSec(), 7);
    clock.now += 6999;
    EXPECT_EQ(tour.poll(), SceneTour::Step::Waiting);
    clock.now += 1;
    ASSERT_EQ(tour.poll(), SceneTour::Step::Stepped);
    EXPECT_EQ(tour.shownIndex(), 2);
    EXPECT_EQ(tour.dwellSec(), 30);
}

TEST_F(TourSteps, ASingleSceneIsAppliedAndPreConnectedAgainEachStep) {
    SceneTour tour({tourScene(1, true, "10.0.0.11")}, knownSources(), sender, clock, 1);
    QList<QStringList> jobs;
    EXPECT_EQ(steps(tour, 3, &jobs), QList<int>({1, 1, 1}));
    EXPECT_EQ(jobs[0], QStringList({"1@10.0.0.11/1", "3@10.0.0.11/1"}));
    EXPECT_EQ(jobs[1], QStringList({"2@10.0.0.11/1", "3@10.0.0.11/1"}));
}

TEST_F(TourSteps, StartPositionAndEndings) {
    {
        SceneTour tour({tourScene(1, true, "a"), tourScene(2, true, "b"), tourScene(3, true, "c"),
                        tourScene(4, true, "d")},
                       knownSources(), sender, clock, 9);
        EXPECT_EQ(tour.curIndex(), 4);
        EXPECT_EQ(steps(tour, 1), QList<int>({4}));
    }
    {
        SceneTour tour({tourScene(1, false, "a")}, knownSources(), sender, clock, 1);
        clock.now += 20000;
        EXPECT_EQ(tour.poll(), SceneTour::Step::Ended);
    }
    SceneTour empty({}, knownSources(), sender, clock, 1);
    EXPECT_EQ(empty.poll(), SceneTour::Step::Ended);
}

TEST_F(TourSteps, OneCardGetsAtMostTwoJobsAStepAndUnknownSourcesAreHandled) {
    CellScene s = tourScene(1, true, "10.0.0.11");
    s.items = {window("10.0.0.11", 1, 1, "{CAM1}", 4), window("10.0.0.11", 1, 3, "{CAM2}", 4),
               window("10.0.0.11", 1, 2, "{GONE}", 4), window("10.0.0.11", 2, 0, "{GONE}")};
    SceneTour tour({s}, knownSources(), sender, clock, 1);
    clock.now = 20000;
    ASSERT_EQ(tour.poll(), SceneTour::Step::Stepped);
    ASSERT_EQ(sender.batches.size(), 2u);
    const auto& jobs = sender.batches[0].jobs;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].hdmiId, 1);
    EXPECT_EQ(jobs[0].channelCount, 4);
    EXPECT_FALSE(jobs[0].channelJson.contains(QStringLiteral("\"ChnId\":2,")));  // left out
    EXPECT_EQ(jobs[1].hdmiId, 2);
    EXPECT_EQ(jobs[1].channelJson, QStringLiteral("-"));  // whole output cleared
}

TEST(TourSnapshot, SourcesResolveByIdWithTheirEffectiveValues) {
    DecSourceMgr mgr;
    DecSource* s = mgr.localSources.add(std::make_unique<DecSource>(QStringLiteral("{A}")));
    s->ip = QStringLiteral("rtsp://10.0.0.5/live");
    s->protocol = 1;
    DecSource* m = mgr.localSources.add(std::make_unique<DecSource>(QStringLiteral("{M}")));
    m->type = kDecSrcStreamServer;
    m->server28181Port = 6;
    const SourceLookup lookup = catalogueSnapshot(mgr);
    mgr.localSources.clear();  // later edits do not reach a running tour
    const auto a = lookup(QStringLiteral("{a}"), 3);
    ASSERT_TRUE(a);
    EXPECT_EQ(
        channelJson(*a),
        QStringLiteral(
            R"({"ChnId":3,"ChnEnable":1,"ConnectType":3,"NetType":1,"Url":"rtsp://10.0.0.5/live","ServerPort":554,"ServerChn":1,"UserName":"","Password":""})"));
    const auto b = lookup(QStringLiteral("{M}"), 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->connectType, 0);
    EXPECT_EQ(b->serverChn, 6);
    EXPECT_FALSE(lookup(QStringLiteral("{X}"), 1));
}

class TourOnCards : public CodecEmulatorTest {};

TEST_F(TourOnCards, PreConnectAndApplyReachEachCardInOrder) {
    CellScene one;
    one.sceneIdx = 1;
    one.cycle = true;
    one.delaySec = 1;
    one.items = {window(kCodecA, 1, 0, "{CAM1}"), window(kCodecB, 2, 0, "{CAM1}")};
    CellScene two = one;
    two.sceneIdx = 2;
    for (CellItem& i : two.items)
        i.idStr = QStringLiteral("{CAM2}");
    ManualClock clock;
    ThreadedTourSender sender(
        [](DecoderHelper& d) { d.setTimeouts(kAnsweredConnectMs, kAnsweredReadMs); });
    SceneTour tour({one, two}, knownSources(), sender, clock, 1, run->port());
    clock.now = 20000;
    ASSERT_EQ(tour.poll(), SceneTour::Step::Stepped);
    clock.now += 1000;
    ASSERT_EQ(tour.poll(), SceneTour::Step::Stepped);
    for (const QString& card : {kCodecA, kCodecB}) {
        QList<int> types;
        for (const auto& r : emu().requests()) {
            if (r.address == card)
                types << r.msgType;
        }
        EXPECT_EQ(types, QList<int>({128, 132, 134, 132})) << card.toStdString();
    }
    const auto a = emu().state(kCodecA);
    const auto b = emu().state(kCodecB);
    // Card A feeds an odd channel (output 1), card B an even one (output 2); after the apply
    // both show scene 2 and have scene 1 pre-connected.
    EXPECT_EQ(a.channels.at(1).at(1).value("Url").toString(), QStringLiteral("rtsp://10.0.0.1/2"));
    EXPECT_EQ(b.channels.at(2).at(1).value("Url").toString(), QStringLiteral("rtsp://10.0.0.1/2"));
    EXPECT_EQ(a.preConnected.at(1).at(1).value("Url").toString(),
              QStringLiteral("rtsp://10.0.0.1/1"));
    EXPECT_EQ(a.applyCount, 1);
    EXPECT_EQ(b.applyCount, 1);
}

TEST_F(TourOnCards, AStoppedTourCutsItsBatchShort) {
    // Both requests reach the silent card and wait for answers that never come; the stop
    // then ends the batch, long before the batch's own wait would.
    codecemu::CodecFaults silent;
    silent.silent = true;
    emu().setFaults(QString(), silent);
    std::atomic<bool> stop{false};
    ThreadedTourSender sender({}, &stop);
    SendJob j;
    j.url = codecBaseUrl(kCodecA, run->port());
    j.mode = SendMode::Apply;
    bool bothArrived = false;
    std::thread stopper([&] {
        QElapsedTimer waited;
        waited.start();
        while (!(bothArrived = emu().requestCount(134) == 2) && waited.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop = true;
    });
    constexpr int kLongWaitMs = 240000;
    QElapsedTimer t;
    t.start();
    sender.runBatch({j, j}, kLongWaitMs);
    stopper.join();
    EXPECT_TRUE(bothArrived);
    EXPECT_EQ(emu().requestCount(134), 2);
    EXPECT_LT(t.elapsed(), kLongWaitMs);
}

bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

SendJob applyTo(const QString& card, quint16 port) {
    SendJob j;
    j.url = codecBaseUrl(card, port);
    j.mode = SendMode::Apply;
    return j;
}

// Requests wait on their open connections until every job has handed over or given up, and
// then all go; a job that comes after the start sends at once.
TEST_F(TourOnCards, RequestsWaitForTheCommonStartThenGoTogether) {
    StartGate gate(3);
    int results[2] = {-2, -2};
    std::thread a([&] { results[0] = runSendJob(applyTo(kCodecA, run->port()), nullptr, {}, &gate); });
    std::thread b([&] { results[1] = runSendJob(applyTo(kCodecB, run->port()), nullptr, {}, &gate); });
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 2; }));
    EXPECT_EQ(emu().requestCount(), 0);
    EXPECT_FALSE(gate.released());
    gate.leave();  // the third job found no card
    EXPECT_TRUE(gate.release(20000, {}));
    a.join();
    b.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(emu().requestCount(134), 2);
    EXPECT_EQ(emu().state(kCodecA).applyCount, 1);
    EXPECT_EQ(runSendJob(applyTo(kCodecB, run->port()), nullptr, {}, &gate), 0);
    EXPECT_EQ(emu().requestCount(134), 3);
}

// A job whose card refuses the connection leaves the gate; a stop while the others wait ends
// them without sending anything.
TEST_F(TourOnCards, AStopBeforeTheCommonStartSendsNothing) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    StartGate gate(2);
    std::atomic<bool> stop{false};
    int results[2] = {-2, -2};
    std::thread a([&] { results[0] = runSendJob(applyTo(kCodecA, run->port()), &stop, {}, &gate); });
    std::thread b([&] {
        results[1] = runSendJob(applyTo(QStringLiteral("127.0.0.1"), nobody), &stop, {}, &gate);
    });
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 2; }));
    b.join();
    EXPECT_EQ(results[1], -1);
    stop = true;
    EXPECT_FALSE(gate.release(20000, [&] { return stop.load(); }));
    a.join();
    EXPECT_EQ(results[0], -1);
    EXPECT_EQ(emu().requestCount(), 0);
}

TEST_F(TourOnCards, ASendJobWithPreConnectWaitsThenApplies) {
    SendJob j;
    j.url = codecBaseUrl(kCodecA, run->port());
    j.preConnect = true;
    j.preConnectDelayMs = 100;
    j.channelCount = 2;
    runSendJob(j, nullptr);
    const auto log = emu().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msgType, 132);
    EXPECT_EQ(log[1].msgType, 134);
    EXPECT_GE(log[1].arrivalNs - log[0].arrivalNs, 90'000'000);
    EXPECT_EQ(emu().state(kCodecA).channels.at(1).size(), 2u);
}

}  // namespace
}  // namespace vx::codecs::test

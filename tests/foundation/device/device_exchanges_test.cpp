// The device manager's asynchronous exchanges and the read sequences run on a worker,
// against the controller emulator: replies reach the exchange that waits for them, the link
// goes to the exchanges in order, deadlines end them, a cancelled sequence stops at once and
// gives the link back, and the frames on the wire are the ones the blocking reads send.

#include "emulator_link_fixture.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_jobs.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace vx {
namespace {

using test::pumpUntil;

class DeviceExchanges : public test::EmulatorLinkTest {};

// One exchange as the blocking reads make it, chained: take the link, send, read one line,
// give the link back.
void exchangeLater(DeviceMagr& magr, const QByteArray& frame, int readMs, QStringList& log,
                   const QString& name, int takeMs = 5000) {
    magr.beginExclusiveLater(false, takeMs, [&magr, frame, readMs, &log, name](bool taken) {
        log << name + (taken ? QStringLiteral(" took") : QStringLiteral(" refused"));
        if (!taken)
            return;
        magr.sendToController(frame);
        magr.readControllerLineLater(readMs, false, [&magr, &log, name](LineRead read) {
            log << name + QStringLiteral(" read ") + QString::fromLatin1(read.line.value_or("-"));
            magr.endExclusive();
        });
    });
}

TEST_P(DeviceExchanges, TheLinkGoesToTheExchangesInOrderAndEachGetsItsReply) {
    QStringList log;
    // Generous bounds for taking the link and reading: a reply ends the read at once, and the
    // link comes free as soon as the exchange before ends, but a loaded machine may be slow
    // (the third waits for two exchanges over a paced serial line).
    exchangeLater(*magr, "<REID>", 30000, log, QStringLiteral("a"), 60000);
    exchangeLater(*magr, "<rdvs>", 30000, log, QStringLiteral("b"), 60000);
    exchangeLater(*magr, "<REID>", 30000, log, QStringLiteral("c"), 60000);
    // Nothing ran inside the calls.
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 6; }, 180000)) << log.join(u'|').toStdString();
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], "a took");
    EXPECT_TRUE(log[1].startsWith("a read ") && log[1] != "a read -") << log[1].toStdString();
    EXPECT_EQ(log[2], "b took");
    EXPECT_TRUE(log[3].startsWith("b read rdvs", Qt::CaseInsensitive)) << log[3].toStdString();
    EXPECT_EQ(log[4], "c took");
    EXPECT_EQ(log[5].mid(2), log[1].mid(2));
    EXPECT_FALSE(magr->exclusive());
    EXPECT_EQ(magr->pendingWaits(), 0);
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
}

TEST_P(DeviceExchanges, ADeadlineEndsAReadWhileTheEventLoopRuns) {
    emulator->faults().setFor(QStringLiteral("REID"), emu::FaultRule::silent());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    QStringList log;
    exchangeLater(*magr, "<REID>", 400, log, QStringLiteral("a"));
    ASSERT_TRUE(pumpUntil([&] { return log.size() == 2; }, 10000));
    EXPECT_EQ(log[1], "a read -");
    EXPECT_GT(ticks, 0);
    EXPECT_FALSE(magr->exclusive());
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
}

TEST_P(DeviceExchanges, WaitsEndWithoutCompletionWhenCancelled) {
    bool ranEarly = false;
    bool cancelledRan = false;
    bool keptRan = false;
    const quint64 tag = 77;
    magr->whenReady([] { return true; }, 0, [&](bool) { ranEarly = true; });
    EXPECT_FALSE(ranEarly);  // even a wait that holds at once completes later
    magr->withWaitTag(tag, [&] {
        magr->whenReady([] { return false; }, magr->clock().nowMs() + 60000,
                        [&](bool) { cancelledRan = true; });
    });
    const quint64 single = magr->whenReady([] { return false; }, magr->clock().nowMs() + 60000,
                                           [&](bool) { cancelledRan = true; });
    magr->whenReady([] { return false; }, magr->clock().nowMs() + 100, [&](bool held) {
        keptRan = true;
        EXPECT_FALSE(held);
    });
    EXPECT_EQ(magr->pendingWaits(), 4);
    magr->cancelWaitsTagged(tag);
    magr->cancelWait(single);
    ASSERT_TRUE(pumpUntil([&] { return keptRan; }, 10000));
    EXPECT_TRUE(ranEarly);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(magr->pendingWaits(), 0);
}

TEST_P(DeviceExchanges, ASequenceOnTheWorkerSendsTheFramesTheBlockingReadSends) {
    // The blocking read on this thread, as older callers make it.
    QString blockingId;
    const int blockingResult = ControllerQueries(channel()).readDeviceId(blockingId);
    ASSERT_GT(blockingResult, 0);
    std::array<bool, 4> blockingValid{};
    const bool blockingGroups = ControllerQueries(channel()).readCtrlConfig(blockingValid);
    const QList<QByteArray> blockingFrames = emulator->receivedFrames();
    const int waitsBefore = magr->ownerThreadWaits();

    DeviceJobs jobs(*magr, magr.get());
    struct Read {
        int result = -1;
        QString id;
        bool groups = false;
        std::array<bool, 4> valid{};
    };
    std::optional<Read> got;
    jobs.run(
        [](ControllerChannel& ch) {
            Read r;
            r.result = ControllerQueries(ch).readDeviceId(r.id);
            r.groups = ControllerQueries(ch).readCtrlConfig(r.valid);
            return r;
        },
        [&](const Read& r) { got = r; });
    EXPECT_TRUE(jobs.busy());
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }, 15000));
    EXPECT_FALSE(jobs.busy());
    EXPECT_EQ(got->result, blockingResult);
    EXPECT_EQ(got->id, blockingId);
    EXPECT_EQ(got->groups, blockingGroups);
    EXPECT_EQ(got->valid, blockingValid);
    const QList<QByteArray> all = emulator->receivedFrames();
    EXPECT_EQ(all.mid(blockingFrames.size()), blockingFrames);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
    EXPECT_FALSE(magr->exclusive());
}

TEST_P(DeviceExchanges, ACancelledSequenceStopsGivesTheLinkBackAndNeverCompletes) {
    emulator->faults().setFor(QStringLiteral("REID"), emu::FaultRule::silent());
    auto jobs = std::make_unique<DeviceJobs>(*magr, magr.get());
    bool completed = false;
    jobs->run(
        [](ControllerChannel& ch) {
            QString id;
            return ControllerQueries(ch).readDeviceId(id);
        },
        [&](int) { completed = true; });
    // The read is out and the link taken by the worker.
    ASSERT_TRUE(pumpUntil([&] { return emulator->frameCount(QStringLiteral("REID")) == 1; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return magr->exclusive(); }, 10000));
    jobs->cancel();
    EXPECT_FALSE(jobs->busy());
    ASSERT_TRUE(pumpUntil([&] { return !magr->exclusive(); }, 10000));
    EXPECT_EQ(magr->pendingWaits(), 0);

    // The next exchange gets its own reply: nothing of the stopped one is left waiting.
    emulator->faults().clear();
    std::optional<QString> id;
    jobs->run(
        [](ControllerChannel& ch) {
            QString v;
            ControllerQueries(ch).readDeviceId(v);
            return v;
        },
        [&](const QString& v) { id = v; });
    ASSERT_TRUE(pumpUntil([&] { return id.has_value(); }, 15000));
    EXPECT_FALSE(id->isEmpty());
    QTest::qWait(50);
    EXPECT_FALSE(completed);

    // Destroying the jobs mid-read ends the same way.
    emulator->faults().setFor(QStringLiteral("REID"), emu::FaultRule::silent());
    jobs->run(
        [](ControllerChannel& ch) {
            QString v;
            return ControllerQueries(ch).readDeviceId(v);
        },
        [&](int) { completed = true; });
    ASSERT_TRUE(pumpUntil([&] { return magr->exclusive(); }, 10000));
    jobs.reset();
    ASSERT_TRUE(pumpUntil([&] { return !magr->exclusive(); }, 10000));
    QTest::qWait(50);
    EXPECT_FALSE(completed);
    EXPECT_EQ(magr->pendingWaits(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, DeviceExchanges,
                         ::testing::Values(test::Via::Udp, test::Via::Tcp, test::Via::Serial),
                         test::viaName);

}  // namespace
}  // namespace vx

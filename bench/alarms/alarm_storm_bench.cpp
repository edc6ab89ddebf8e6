// An alarm storm: 1,000 switch alarms in one second, sent as UDP triggers to the simulated
// HKNetSDK alarm host, which calls the console's callbacks from its own thread; the alarm
// runtime queues them for its workers, and each alarm's linkage (a scene recall whose work
// takes kStormStepMicros on the window's thread) runs. Reported: the time from a trigger leaving
// to its linkage being done (median and maximum), the storm's duration as a ratio to the
// linkage steps alone (the same 1,000 steps called one after another in the same run), the
// memory the process grew by, the host logins, and how many alarms were lost (none may be).

#include "alarms/alarm_storm.h"
#include "foundation/app/data_root.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace vx;
using namespace vx::alarms;

constexpr int kTriggers = 1000;

class TimedLinkage final : public AlarmLinkage {
public:
    std::vector<qint64> doneNs = std::vector<qint64>(kTriggers, -1);
    QElapsedTimer* clock = nullptr;

    bool playSound(const QString&) override { return true; }
    void capturePicture(const QString&, const QString&, int,
                        std::function<void(QString)> done) override {
        done(QString());
    }
    QString cameraName(const QString&) override { return {}; }
    void popupCamera(const IpcItem&) override {}
    bool hasInput(const QString&) override { return false; }
    bool showInputOnScreen(const QString&, int) override { return false; }
    PlanCall callPlan(const QString&, QString*) override { return PlanCall::NotFound; }
    void recallScene(int sceneId, int group, std::function<void(SceneRecall)> done) override {
        bench::stormStepWork();
        // The scene names the input: input = group * 250 + scene - 1.
        const int input = group * 250 + sceneId - 1;
        if (input >= 0 && input < kTriggers)
            doneNs[std::size_t(input)] = clock->nsecsElapsed();
        if (done)
            done(SceneRecall::NotRecalled);  // no stop: the request ends with its entries
    }
    void showCameraOnScreen(const QString&, int, int, std::function<void(int)> done) override {
        done(-1);
    }
};

void BM_AlarmStorm(benchmark::State& state) {
    QTemporaryDir root;
    setDataRoot(root.path());
    bench::installSimulatedAlarmHost(root.path());
    const quint16 port = bench::freeUdpPort();

    int logins = 0;
    // Counted only while this benchmark runs: the channel outlives it, the context does not.
    QObject loginCount;
    QObject::connect(&alarmLogChannel(), &AlarmLogChannel::recordPosted, &loginCount,
                     [&](const LogInfoRec& r) {
                         if (r.content.contains(QStringLiteral("logged in")))
                             ++logins;
                     });

    // One host, one entry per input 0..999, each recalling a scene that names its input.
    const AlarmConfig config = bench::stormConfig(port, kTriggers);

    for (auto _ : state) {
        QElapsedTimer clock;
        TimedLinkage linkage;
        linkage.clock = &clock;
        std::vector<qint64> sentNs(kTriggers, -1);
        // The steps alone, one after another.
        clock.start();
        for (int i = 0; i < kTriggers; ++i)
            linkage.recallScene(i % 250 + 1, i / 250, {});
        const double floorSeconds = clock.nsecsElapsed() / 1e9;
        std::fill(linkage.doneNs.begin(), linkage.doneNs.end(), -1);

        FrameService frame;  // loads the simulated plug-in from the data root
        const qint64 rssBefore = bench::residentBytes();
        AlarmRuntime runtime(&frame.pluginsSrv(), linkage);
        runtime.setConfig(config);
        runtime.arm();  // on the runtime's plug-in worker
        bench::turnUntil([&] { return runtime.pendingHostCalls() == 0; }, 30000);
        std::atomic<int> finished{0};
        QObject::connect(&runtime, &AlarmRuntime::requestFinished, &runtime,
                         [&](const AlarmEvent&, int) { ++finished; }, Qt::DirectConnection);
        if (!runtime.armed()) {
            state.SkipWithError("the simulated alarm host was not armed");
            break;
        }

        clock.restart();
        std::thread sender([&] {
            QUdpSocket s;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kTriggers; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000));
                sentNs[std::size_t(i)] = clock.nsecsElapsed();
                const QByteArray line = "switch 2001 " + QByteArray::number(i);
                s.writeDatagram(line, QHostAddress::LocalHost, port);
            }
        });
        // Bounded: the triggers take a second; the rest is the linkage catching up.
        QElapsedTimer wait;
        wait.start();
        while (finished.load() < kTriggers && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const bool all = finished.load() >= kTriggers;
        const double stormSeconds = clock.nsecsElapsed() / 1e9;
        sender.join();
        const qint64 rssAfter = bench::residentBytes();

        std::vector<double> latencyMs;
        int lost = 0;
        for (int i = 0; i < kTriggers; ++i) {
            if (linkage.doneNs[std::size_t(i)] < 0) {
                ++lost;
                continue;
            }
            latencyMs.push_back((linkage.doneNs[std::size_t(i)] - sentNs[std::size_t(i)]) / 1e6);
        }
        std::sort(latencyMs.begin(), latencyMs.end());
        state.SetIterationTime(stormSeconds);
        state.counters["ratio_to_steps_alone"] = stormSeconds / floorSeconds;
        state.counters["steps_alone_ms"] = floorSeconds * 1000;
        state.counters["storm_ms"] = stormSeconds * 1000;
        state.counters["median_latency_ms"] = latencyMs.empty() ? -1 : latencyMs[latencyMs.size() / 2];
        state.counters["max_latency_ms"] = latencyMs.empty() ? -1 : latencyMs.back();
        state.counters["lost"] = lost;
        state.counters["finished"] = finished.load();
        state.counters["rss_growth_kib"] = double(rssAfter - rssBefore) / 1024.0;
        state.counters["dropped"] = runtime.droppedEvents();
        runtime.disarm();
        QCoreApplication::sendPostedEvents(&alarmLogChannel());
        QCoreApplication::processEvents();
        state.counters["host_logins"] = logins;
        logins = 0;
        if (!all) {
            state.SkipWithError("the storm's linkage did not finish within 30 seconds");
            break;
        }
    }
    setDataRoot(QString());
}

BENCHMARK(BM_AlarmStorm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);


// --- The storm of 10,000 triggers and the window's event loop ---------------------------------
//
// The storm of alarm_storm.h: 10,000 trigger datagrams over 10 seconds for 1,000 inputs whose
// linkage recalls a scene, every alarm list record shown in a list view. The shared stall
// probe (a 1 ms timer) watches the window's event loop: printed are the longest gap between
// two probes as a ratio to one frame (16.7 ms, goal at most 2), the same for the idle loop
// before the storm (the floor of this machine), the highest memory growth (goal under 40 MB),
// the linkage runs, the triggers merged and the events settled (every datagram the host read
// is one).

void BM_AlarmStormWindowStall(benchmark::State& state) {
    QTemporaryDir root;
    setDataRoot(root.path());
    bench::installSimulatedAlarmHost(root.path());
    for (auto _ : state) {
        // Arg 0: the newest row selected and scrolled to after every row, as the console's
        // list did; arg 1: once per turn of the event loop with the rows bounded, as it does now.
        bench::StallProbe probe;
        const bench::StormOutcome out = bench::runAlarmStorm(probe, state.range(0) == 1);
        if (!out.armed) {
            state.SkipWithError("the simulated alarm host was not armed");
            break;
        }
        state.SetIterationTime(out.seconds);
        state.counters["longest_stall_ms"] = out.stallMs;
        state.counters["stall_ratio_to_frame"] = out.stallMs / bench::kFrameMs;
        state.counters["idle_longest_gap_ms"] = out.idleMs;
        state.counters["idle_ratio_to_frame"] = out.idleMs / bench::kFrameMs;
        state.counters["rss_growth_mb"] = out.rssGrowthMb;
        state.counters["linkage_runs"] = out.linkageRuns;
        state.counters["merged_triggers"] = out.mergedTriggers;
        state.counters["events_settled"] = out.eventsSettled;
        state.counters["list_rows"] = out.listRows;
        state.counters["storm_s"] = out.seconds;
        state.counters["drained"] = out.drained ? 1 : 0;
        state.counters["runs_left"] = out.runsLeft;
        state.counters["records_left"] = out.recordsLeft;
    }
    setDataRoot(QString());
}

BENCHMARK(BM_AlarmStormWindowStall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

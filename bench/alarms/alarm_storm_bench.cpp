// An alarm storm: 1,000 switch alarms in one second, sent as UDP triggers to the simulated
// HKNetSDK alarm host, which calls the console's callbacks from its own thread; the alarm
// runtime queues them for its workers, and each alarm's linkage (a scene recall whose work
// takes kStepMicros on the window's thread) runs. Reported: the time from a trigger leaving
// to its linkage being done (median and maximum), the storm's duration as a ratio to the
// linkage steps alone (the same 1,000 steps called one after another in the same run), the
// memory the process grew by, the host logins, and how many alarms were lost (none may be).

#include "alarms/alarm_runtime.h"
#include "foundation/app/data_root.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/frame_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace vx;
using namespace vx::alarms;

constexpr int kTriggers = 1000;
constexpr int kStepMicros = 200;

// The step's own work: a busy wait of kStepMicros (a scene recall's command building).
void stepWork() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(kStepMicros);
    while (std::chrono::steady_clock::now() < end) {
    }
}

class TimedLinkage final : public AlarmLinkage {
public:
    std::vector<qint64> doneNs = std::vector<qint64>(kTriggers, -1);
    QElapsedTimer* clock = nullptr;

    bool playSound(const QString&) override { return true; }
    QString capturePicture(const QString&, const QString&, int) override { return {}; }
    QString cameraName(const QString&) override { return {}; }
    void popupCamera(const IpcItem&) override {}
    bool hasInput(const QString&) override { return false; }
    bool showInputOnScreen(const QString&, int) override { return false; }
    PlanCall callPlan(const QString&, QString*) override { return PlanCall::NotFound; }
    bool recallScene(int sceneId, int group) override {
        stepWork();
        // The scene names the input: input = group * 250 + scene - 1.
        const int input = group * 250 + sceneId - 1;
        if (input < 0 || input >= kTriggers)
            return false;
        doneNs[std::size_t(input)] = clock->nsecsElapsed();
        return false;  // no stop: the request ends with its entries
    }
    int showCameraOnScreen(const QString&, int, int) override { return -1; }
};

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

void BM_AlarmStorm(benchmark::State& state) {
    QTemporaryDir root;
    setDataRoot(root.path());
    QDir().mkpath(root.filePath(QStringLiteral("plugins")));
    QFile::copy(QStringLiteral(VX_SIM_PLUGIN_FILE), root.filePath(QStringLiteral("plugins/HKNetSDK.vxpl")));

    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();

    int logins = 0;
    QObject::connect(&alarmLogChannel(), &AlarmLogChannel::recordPosted, &alarmLogChannel(),
                     [&](const LogInfoRec& r) {
                         if (r.content.contains(QStringLiteral("logged in")))
                             ++logins;
                     });

    // One host, one entry per input 0..999, each recalling a scene that names its input.
    AlarmConfig config;
    HostInfo host;
    host.hostName = QStringLiteral("Storm");
    host.host = QStringLiteral("127.0.0.1");
    host.port = port;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("storm");
    config.hosts.push_back(host);
    for (int i = 0; i < kTriggers; ++i) {
        AlarmCfgItem e;
        e.alarmHostName = host.hostName;
        e.alarmInPortNum = i;
        e.sceneId = encodeSceneId(i / 250, i % 250 + 1);
        config.items.push_back(e);
    }

    for (auto _ : state) {
        QElapsedTimer clock;
        TimedLinkage linkage;
        linkage.clock = &clock;
        std::vector<qint64> sentNs(kTriggers, -1);
        // The steps alone, one after another.
        clock.start();
        for (int i = 0; i < kTriggers; ++i)
            linkage.recallScene(i % 250 + 1, i / 250);
        const double floorSeconds = clock.nsecsElapsed() / 1e9;
        std::fill(linkage.doneNs.begin(), linkage.doneNs.end(), -1);

        FrameService frame;  // loads the simulated plug-in from the data root
        const long rssBefore = residentKiB();
        AlarmRuntime runtime(&frame.pluginsSrv(), linkage);
        runtime.setConfig(config);
        runtime.arm();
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
        const long rssAfter = residentKiB();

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
        state.counters["rss_growth_kib"] = double(rssAfter - rssBefore);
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

}  // namespace

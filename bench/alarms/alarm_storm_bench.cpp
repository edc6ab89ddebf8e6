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
#include "main/oplog/log_list_model.h"  // the list's row bound (constants only)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QAbstractTableModel>
#include <QTimer>
#include <QTreeView>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace vx;
using namespace vx::alarms;

// Rows of four texts kept in a list, as the console's log list keeps them; removing the
// oldest rows is one block move.
class StormListModel final : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid() || role != Qt::DisplayRole || i.row() >= rows_.size())
            return {};
        return rows_.at(i.row()).at(i.column());
    }
    void append(const QStringList& row) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.append(row);
        endInsertRows();
    }
    void dropOldest(int n) {
        beginRemoveRows({}, 0, n - 1);
        rows_.remove(0, n);
        endRemoveRows();
    }

private:
    QList<QStringList> rows_;
};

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


// --- The storm of 10,000 triggers and the window's event loop ---------------------------------
//
// 10,000 trigger datagrams ("switch 2001 k", each after "switch 2000 k" so that the input is
// idle again where it can be) over 10 seconds at the simulated host, for 1,000 inputs whose
// linkage recalls a scene (kStepMicros of work on the window's thread each). The window's
// thread also shows every alarm list record in a list view, as the console does (a row per
// record, the newest selected and scrolled to). A 1 ms timer probes the window's event loop:
// printed are the longest gap between two probes as a ratio to one frame (16.7 ms, goal at
// most 2), the same for the idle loop before the storm (the floor of this machine), the
// memory the process grew by (goal under 40 MB), the linkage runs, the triggers merged and
// the events settled (every datagram the host read is one).

constexpr int kStormTriggers = 10000;
constexpr int kStormInputs = 1000;
constexpr double kFrameMs = 1000.0 / 60.0;

class StormLinkage final : public AlarmLinkage {
public:
    bool playSound(const QString&) override { return true; }
    QString capturePicture(const QString&, const QString&, int) override { return {}; }
    QString cameraName(const QString&) override { return {}; }
    void popupCamera(const IpcItem&) override {}
    bool hasInput(const QString&) override { return false; }
    bool showInputOnScreen(const QString&, int) override { return false; }
    PlanCall callPlan(const QString&, QString*) override { return PlanCall::NotFound; }
    bool recallScene(int, int) override {
        stepWork();
        ++runs;
        return false;
    }
    int showCameraOnScreen(const QString&, int, int) override { return -1; }
    int runs = 0;
};

// The longest gap between the ticks of a 1 ms timer on this thread.
class LoopProbe {
public:
    LoopProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                longestNs = std::max(longestNs, now - last_);
            last_ = now;
        });
    }
    void start() {
        longestNs = 0;
        last_ = -1;
        clock_.start();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double longestMs() const { return longestNs / 1e6; }
    qint64 longestNs = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
};

// Turns the event loop for `ms` (or until `done`), as the window's thread does.
void turnLoop(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_AlarmStormWindowStall(benchmark::State& state) {
    QTemporaryDir root;
    setDataRoot(root.path());
    QDir().mkpath(root.filePath(QStringLiteral("plugins")));
    QFile::copy(QStringLiteral(VX_SIM_PLUGIN_FILE), root.filePath(QStringLiteral("plugins/HKNetSDK.vxpl")));

    QUdpSocket probeSocket;
    probeSocket.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probeSocket.localPort();
    probeSocket.close();

    AlarmConfig config;
    HostInfo host;
    host.hostName = QStringLiteral("Storm");
    host.host = QStringLiteral("127.0.0.1");
    host.port = port;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("storm");
    config.hosts.push_back(host);
    for (int i = 0; i < kStormInputs; ++i) {
        AlarmCfgItem e;
        e.alarmHostName = host.hostName;
        e.alarmInPortNum = i;
        e.sceneId = encodeSceneId(i / 250, i % 250 + 1);
        config.items.push_back(e);
    }

    for (auto _ : state) {
        // The alarm list as the window shows it.
        StormListModel list;
        QTreeView view;
        view.setModel(&list);
        view.setRootIsDecorated(false);
        view.setUniformRowHeights(true);  // as attachLogListView sets the alarm list
        view.resize(900, 222);
        view.show();
        // Arg 0: the newest row selected and scrolled to after every row, as the console's
        // list did; arg 1: once per turn of the event loop with the rows bounded, as it does now.
        const bool perTurn = state.range(0) == 1;
        bool scrollPosted = false;
        auto showNewest = [&] {
            scrollPosted = false;
            const QModelIndex last = list.index(list.rowCount() - 1, 0);
            view.setCurrentIndex(last);
            view.scrollTo(last);
        };
        const auto shown = QObject::connect(
            &alarmLogChannel(), &AlarmLogChannel::recordPosted, &list, [&](const LogInfoRec& r) {
                list.append({r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss zzz")), r.source,
                             r.type, r.content});
                // Arg 1 also keeps the console list's bound: past kLogListMaxRows the oldest
                // rows go in one block.
                if (perTurn && list.rowCount() > kLogListMaxRows)
                    list.dropOldest(list.rowCount() - kLogListMaxRows + kLogListTrimRows);
                if (!perTurn) {
                    showNewest();
                } else if (!scrollPosted) {
                    scrollPosted = true;
                    QMetaObject::invokeMethod(&list, showNewest, Qt::QueuedConnection);
                }
            });

        LoopProbe probe;
        probe.start();
        turnLoop(1000);
        const double idleMs = probe.longestMs();

        StormLinkage linkage;
        FrameService frame;
        const long rssBefore = residentKiB();
        AlarmRuntime runtime(&frame.pluginsSrv(), linkage);
        runtime.setConfig(config);
        runtime.arm();
        std::atomic<int> settled{0};
        QObject::connect(&runtime, &AlarmRuntime::requestFinished, &runtime,
                         [&](const AlarmEvent&, int) { ++settled; }, Qt::DirectConnection);
        if (!runtime.armed()) {
            state.SkipWithError("the simulated alarm host was not armed");
            break;
        }
        turnLoop(200);
        QCoreApplication::sendPostedEvents();

        probe.start();
        QElapsedTimer storm;
        storm.start();
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            QUdpSocket s;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kStormTriggers; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000));
                const QByteArray input = QByteArray::number(i % kStormInputs);
                s.writeDatagram("switch 2000 " + input, QHostAddress::LocalHost, port);
                s.writeDatagram("switch 2001 " + input, QHostAddress::LocalHost, port);
            }
            sent = true;
        });
        // Bounded: the triggers take ten seconds; then the runs and the list drain.
        turnLoop(60000, [&] {
            return sent && runtime.pendingEvents() == 0 &&
                   alarmLogChannel().waitingRecords() == 0;
        });
        const bool drained = runtime.pendingEvents() == 0;
        const double stormSeconds = storm.nsecsElapsed() / 1e9;
        probe.stop();
        sender.join();
        const long rssAfter = residentKiB();

        state.SetIterationTime(stormSeconds);
        state.counters["longest_stall_ms"] = probe.longestMs();
        state.counters["stall_ratio_to_frame"] = probe.longestMs() / kFrameMs;
        state.counters["idle_longest_gap_ms"] = idleMs;
        state.counters["idle_ratio_to_frame"] = idleMs / kFrameMs;
        state.counters["rss_growth_mb"] = double(rssAfter - rssBefore) / 1024.0;
        state.counters["linkage_runs"] = linkage.runs;
        state.counters["merged_triggers"] = runtime.mergedTriggers();
        state.counters["events_settled"] = settled.load();
        state.counters["list_rows"] = list.rowCount();
        state.counters["storm_s"] = stormSeconds;
        state.counters["drained"] = drained ? 1 : 0;
        state.counters["runs_left"] = runtime.pendingEvents();
        state.counters["records_left"] = alarmLogChannel().waitingRecords();
        runtime.disarm();
        QObject::disconnect(shown);
        turnLoop(100);
    }
    setDataRoot(QString());
}

BENCHMARK(BM_AlarmStormWindowStall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

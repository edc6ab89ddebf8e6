// The alarm storm the benchmarks play: 10,000 trigger datagrams ("switch 2001 k", each after
// "switch 2000 k" so that the input is idle again where it can be) over 10 seconds at the
// simulated HKNetSDK alarm host, for 1,000 inputs whose linkage recalls a scene (kStepMicros
// of work on the window's thread each). The window's thread also shows every alarm list record
// in a list view, as the console does. The plug-in file comes from VX_SIM_PLUGIN_FILE, which
// the benchmark's CMake lines define.
#pragma once

#include "alarms/alarm_runtime.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/frame_service.h"
#include "main/oplog/log_list_model.h"  // the list's row bound (constants only)
#include "stall_probe.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace vx::bench {

inline constexpr int kStormTriggers = 10000;
inline constexpr int kStormInputs = 1000;
inline constexpr int kStormStepMicros = 200;

// The step's own work: a busy wait of kStormStepMicros (a scene recall's command building).
inline void stormStepWork() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(kStormStepMicros);
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Puts the simulated alarm host's plug-in into the data root's plug-in folder.
inline bool installSimulatedAlarmHost(const QString& dataRoot) {
    QDir().mkpath(dataRoot + QStringLiteral("/plugins"));
    const QString target = dataRoot + QStringLiteral("/plugins/HKNetSDK.vxpl");
    return QFile::exists(target) || QFile::copy(QStringLiteral(VX_SIM_PLUGIN_FILE), target);
}

// A loopback UDP port free a moment ago.
inline quint16 freeUdpPort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// One host "Storm" on 127.0.0.1:`port`, one entry per input 0..inputs-1, each recalling a
// scene that names its input (input = group * 250 + scene - 1).
inline alarms::AlarmConfig stormConfig(quint16 port, int inputs) {
    alarms::AlarmConfig config;
    alarms::HostInfo host;
    host.hostName = QStringLiteral("Storm");
    host.host = QStringLiteral("127.0.0.1");
    host.port = port;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("storm");
    config.hosts.push_back(host);
    for (int i = 0; i < inputs; ++i) {
        alarms::AlarmCfgItem e;
        e.alarmHostName = host.hostName;
        e.alarmInPortNum = i;
        e.sceneId = alarms::encodeSceneId(i / 250, i % 250 + 1);
        config.items.push_back(e);
    }
    return config;
}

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

// Every linkage step is kStormStepMicros of work; the runs are counted.
class StormLinkage final : public alarms::AlarmLinkage {
public:
    bool playSound(const QString&) override { return true; }
    void capturePicture(const QString&, const QString&, int,
                        std::function<void(QString)> done) override {
        done(QString());
    }
    QString cameraName(const QString&) override { return {}; }
    void popupCamera(const alarms::IpcItem&) override {}
    bool hasInput(const QString&) override { return false; }
    bool showInputOnScreen(const QString&, int) override { return false; }
    PlanCall callPlan(const QString&, QString*) override { return PlanCall::NotFound; }
    void recallScene(int, int, std::function<void(SceneRecall)> done) override {
        stormStepWork();
        ++runs;
        done(SceneRecall::NotRecalled);
    }
    void showCameraOnScreen(const QString&, int, int, std::function<void(int)> done) override {
        done(-1);
    }
    int runs = 0;
};

struct StormOutcome {
    bool armed = false;
    bool drained = false;
    double idleMs = 0;       // the longest gap of the idle loop before the storm
    double stallMs = 0;      // the longest gap during the storm and its drain
    std::string where;       // the probe's phases at the ends of that gap
    double ownLoopMs = 0;    // the same, ticks inside nested local loops not counting
    std::string ownLoopWhere;
    StallProbe::GapUse ownLoopUse;  // what the window's thread did in that gap
    double rssGrowthMb = 0;  // the highest resident memory during the storm over that before
    double seconds = 0;
    int linkageRuns = 0;
    int mergedTriggers = 0;
    int eventsSettled = 0;
    int listRows = 0;
    int runsLeft = 0;
    int recordsLeft = 0;
};

// Plays the storm with the simulated host installed in the current data root. The alarm list
// selects and scrolls to its newest row after every row (perTurn false, as the console's list
// did) or once per turn of the event loop with its rows bounded (as it does now). `probe`
// measures the idle loop for a second first (phase "alarm idle"), then the storm ("alarm
// storm") until it drained or `drainLimitMs` passed.
inline StormOutcome runAlarmStorm(StallProbe& probe, bool perTurn, int drainLimitMs = 60000) {
    StormOutcome out;
    const quint16 port = freeUdpPort();
    const alarms::AlarmConfig config = stormConfig(port, kStormInputs);

    // The alarm list as the window shows it.
    StormListModel list;
    QTreeView view;
    view.setModel(&list);
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);  // as attachLogListView sets the alarm list
    view.resize(900, 222);
    view.show();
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
            // Once per turn the list also keeps the console list's bound: past kLogListMaxRows
            // the oldest rows go in one block.
            if (perTurn && list.rowCount() > kLogListMaxRows)
                list.dropOldest(list.rowCount() - kLogListMaxRows + kLogListTrimRows);
            if (!perTurn) {
                showNewest();
            } else if (!scrollPosted) {
                scrollPosted = true;
                QMetaObject::invokeMethod(&list, showNewest, Qt::QueuedConnection);
            }
        });

    probe.setPhase("alarm idle");
    probe.start();
    turnFor(1000);
    out.idleMs = probe.stop();

    StormLinkage linkage;
    FrameService frame;  // loads the simulated plug-in from the data root
    alarms::AlarmRuntime runtime(&frame.pluginsSrv(), linkage);
    runtime.setConfig(config);
    runtime.arm();  // on the runtime's plug-in worker
    turnUntil([&] { return runtime.pendingHostCalls() == 0; }, 30000);
    std::atomic<int> settled{0};
    QObject::connect(&runtime, &alarms::AlarmRuntime::requestFinished, &runtime,
                     [&](const alarms::AlarmEvent&, int) { ++settled; }, Qt::DirectConnection);
    out.armed = runtime.armed();
    if (!out.armed) {
        QObject::disconnect(shown);
        return out;
    }
    turnFor(200);
    QCoreApplication::sendPostedEvents();

    MemoryPeak memory;
    memory.start();
    probe.setSampler([&memory] { memory.sample(); }, 50);
    probe.setPhase("alarm storm");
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
    turnUntil([&] {
        return sent && runtime.pendingEvents() == 0 && alarmLogChannel().waitingRecords() == 0;
    }, drainLimitMs);
    out.drained = runtime.pendingEvents() == 0;
    out.seconds = double(storm.nsecsElapsed()) / 1e9;
    memory.sample();
    out.stallMs = probe.stop();
    out.where = probe.where();
    out.ownLoopMs = probe.ownLoopMs();
    out.ownLoopWhere = probe.ownLoopWhere();
    out.ownLoopUse = probe.ownLoopUse();
    probe.setSampler({}, 0);
    sender.join();

    out.rssGrowthMb = memory.growthMb();
    out.linkageRuns = linkage.runs;
    out.mergedTriggers = runtime.mergedTriggers();
    out.eventsSettled = settled.load();
    out.listRows = list.rowCount();
    out.runsLeft = runtime.pendingEvents();
    out.recordsLeft = alarmLogChannel().waitingRecords();
    runtime.disarm();
    QObject::disconnect(shown);
    turnFor(100);
    return out;
}

}  // namespace vx::bench

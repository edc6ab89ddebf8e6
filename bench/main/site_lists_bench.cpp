// Lists a site grows, at ten times a large site, each grown through the console's own path in
// its shown window; the shared stall probe (a 1 ms timer on the window's thread) gives the
// window's longest stall at the full size and at a tenth of it, measured in the same run, and
// their ratio (goal: under 100 ms at both, or behind a busy state; a ratio over 4 names a cost
// that grows faster than the list). The probe starts again once the window is open: the
// stall of a window's first open is the dialogs' own row; these rows measure the list growing
// and being worked in the window shown.
//
// BM_PictureMapPointsShown: the picture map dialog "电子地图" in design mode with 1,800 points
// (plan buttons) opened from the turning loop, then grown to 2,000 by dropping plans from its
// plan tree one by one (each drop from the loop, as the operator's drags come), one point
// deleted through its button's menu, the button list scrolled to its end.
//
// BM_ExtenderBoxesListed: the keyboard-mouse extender window "KM管理程序" opened over 2,000
// emulated boxes (1,000 TX and 1,000 RX, the extender emulator in a process of its own):
// discovery lists every box, the first status check reads every one, and both lists are
// scrolled to their ends.
//
// BM_AlarmEntriesEdited: the alarm configuration dialog "功能参数配置" on its alarm tab with
// 2,560 linkage entries (160 alarm hosts of 16 inputs, an entry per input) opened from the
// turning loop, one entry added with "添加" and its cells set, one deleted, and OK storing the
// configuration.

#include "alarms/alarm_config_dialog.h"
#include "bench_support.h"
#include "foundation/ui/prompt.h"
#include "extender/extender_window.h"
#include "maps/map_form.h"
#include "maps/picture_map.h"
#include "stall_probe.h"
#include "toolkit_start.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vx;

// Every question the rows' steps ask is answered Yes, as the operator would.
void stallAtTenthAndFullAnsweringYes(benchmark::State& state, int size,
                                     const std::function<std::string(int, bench::StallProbe&)>& measure,
                                     int runs = 2) {
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    bench::stallAtTenthAndFull(state, size, measure, runs);
    setPromptService(previous);
}

// ---- The picture map ------------------------------------------------------------------------

constexpr int kMapPoints = 2000;

QString mapPlanGuid(int i) {
    return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0'));
}

// Plans in groups of ten, as the plan tree shows them.
class SitePlans : public maps::MapPlans {
public:
    explicit SitePlans(int plans) {
        for (int g = 0; g < plans / 10; ++g) {
            maps::MapPlanNode group{QStringLiteral("{G%1}").arg(g), QStringLiteral("Group %1").arg(g),
                                    true, true, {}};
            for (int k = 0; k < 10; ++k) {
                const int i = g * 10 + k;
                group.children.push_back(
                    {mapPlanGuid(i), QStringLiteral("Plan %1").arg(i), false, true, {}});
            }
            tree_.push_back(std::move(group));
        }
    }
    std::vector<maps::MapPlanNode> planTree() const override { return tree_; }
    maps::MapPlanRun runPlan(const QString&, maps::PlanEnded) override { return maps::MapPlanRun::Ran; }

private:
    std::vector<maps::MapPlanNode> tree_;
};

std::string growPictureMap(int points, bench::StallProbe& probe) {
    const int stored = points - points / 10;
    SitePlans plans(points);
    maps::MapMgr map;
    for (int i = 0; i < stored; ++i) {
        maps::MapItem& item = map.maps.add();
        item.project = mapPlanGuid(i);
        item.x = 20 + i % 40 * 90;
        item.y = 20 + i / 40 * 40;
        item.width = 80;
        item.height = 30;
    }
    std::unique_ptr<maps::MapForm> form;
    probe.setPhase("open");
    probe.startTicking();
    QTimer::singleShot(0, [&] {
        form = std::make_unique<maps::MapForm>(map, plans, true);
        form->resize(1200, 760);
        form->show();
        probe.setPhase("shown");
    });
    if (!bench::turnUntil([&] { return form && form->isVisible(); }, 120000))
        return "the map dialog did not open";
    bench::turnFor(200);
    probe.start();
    // The operator drops plans on the map, one drag after another.
    probe.setPhase("drops");
    int dropped = 0;
    for (int i = stored; i < points; ++i) {
        QTimer::singleShot(0, [&, i] {
            if (form->dropPlan(mapPlanGuid(i), QPoint(40 + i % 20 * 30, 40 + i % 15 * 30)))
                ++dropped;
        });
        if (!bench::turnUntil([&] { return dropped == i - stored + 1; }, 60000))
            return "a dropped plan was not placed";
    }
    bench::turnFor(maps::MapForm::kListDelayMs * 2);
    if (form->workingMap().maps.count() != points)
        return "the map does not hold every dropped point";
    probe.setPhase("delete");
    QTimer::singleShot(0, [&] { form->deleteButton(points / 2); });
    bench::turnFor(maps::MapForm::kListDelayMs * 2);
    if (form->workingMap().maps.count() != points - 1)
        return "the deleted point did not go";
    probe.setPhase("list scrolled");
    form->buttonList()->scrollToBottom();
    bench::turnFor(200);
    const bool listed = form->buttonList()->topLevelItemCount() == points - 1;
    probe.setPhase("closed");
    form.reset();
    bench::turnFor(100);
    return listed ? std::string() : "the button list does not show every point";
}

void BM_PictureMapPointsShown(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    stallAtTenthAndFullAnsweringYes(state, kMapPoints, growPictureMap);
    state.counters["points"] = kMapPoints;
}
BENCHMARK(BM_PictureMapPointsShown)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The extender boxes ---------------------------------------------------------------------

constexpr int kBoxes = 2000;

// The extender emulator program with `boxes` boxes (half TX, half RX) on loopback addresses
// from 127.0.8.1, answering discovery at the hub 127.0.7.1 on `port`.
class BoxesProcess {
public:
    ~BoxesProcess() {
        if (p_.state() != QProcess::NotRunning) {
            p_.terminate();
            if (!p_.waitForFinished(5000))
                p_.kill();
            p_.waitForFinished(5000);
        }
    }
    bool start(int boxes, int port, std::string& why) {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/extender-emulator");
        if (!QFileInfo(program).isExecutable()) {
            why = "extender-emulator is not built";
            return false;
        }
        p_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p_.setStandardOutputFile(QProcess::nullDevice());
        p_.start(program, {QStringLiteral("--first"), QStringLiteral("127.0.8.1"),
                           QStringLiteral("--tx"), QString::number(boxes / 2),
                           QStringLiteral("--rx"), QString::number(boxes - boxes / 2),
                           QStringLiteral("--port"), QString::number(port),
                           QStringLiteral("--hub"), QStringLiteral("127.0.7.1"),
                           QStringLiteral("--account"), QStringLiteral("bench:bench-pw"),
                           QStringLiteral("--log"), QStringLiteral("/dev/null")});
        if (!p_.waitForStarted(10000)) {
            why = "extender-emulator did not start";
            return false;
        }
        return true;
    }
    bool running() const { return p_.state() == QProcess::Running; }

private:
    QProcess p_;
};

std::string listBoxes(int boxes, bench::StallProbe& probe) {
    // A port of its own per size, so a box of the last run cannot answer this one.
    static int nextPort = 0;
    const int port = 47000 + (nextPort++ % 50) * 7;
    BoxesProcess emulator;
    std::string why;
    if (!emulator.start(boxes, port, why))
        return why;
    bench::turnFor(boxes / 2 + 500);  // the emulator binds its boxes
    if (!emulator.running())
        return "extender-emulator ended (binding its boxes)";
    extender::ExtenderWindowOptions options;
    extender::ExtenderSettings& s = options.settings;
    s.boxUser = QStringLiteral("bench");
    s.boxPassword = QStringLiteral("bench-pw");
    s.boxPort = port;
    s.localPortBase = port + 1;
    s.broadcastAddresses = {QStringLiteral("127.0.7.1")};
    s.discoveryIntervalMs = 600000;
    s.discoveryAnswerWindowMs = 10000;
    s.statusCycleMs = 600000;
    s.replyTimeoutMs = 10000;
    options.isAdmin = [](QWidget*) { return true; };
    options.storeAccount = [](const QString&, const QString&) { return true; };
    std::unique_ptr<extender::ExtenderWindow> window;
    probe.setPhase("open");
    probe.startTicking();
    QTimer::singleShot(0, [&] {
        window = std::make_unique<extender::ExtenderWindow>(options);
        window->resize(1200, 700);
        window->show();
        probe.setPhase("discovery");
        probe.start();  // before the window's first tick applies what discovery found
    });
    const auto listed = [&] {
        if (!window)
            return false;
        const extender::ExtenderModel& m = window->model();
        return int(m.txRows().size() + m.rxRows().size()) == boxes;
    };
    if (!bench::turnUntil(listed, 120000))
        return "discovery did not list every box";
    probe.setPhase("status check");
    const auto checked = [&] {
        for (const QList<extender::BoxRow>* rows : {&window->model().txRows(), &window->model().rxRows()})
            for (const extender::BoxRow& row : *rows)
                if (!row.box.online)
                    return false;
        return window->model().pendingCount() == 0;
    };
    if (!bench::turnUntil(checked, 180000))
        return "the status check did not read every box";
    probe.setPhase("lists scrolled");
    for (QTreeWidget* list : window->findChildren<QTreeWidget*>()) {
        list->scrollToBottom();
        bench::turnFor(100);
    }
    int shown = 0;
    for (QTreeWidget* list : window->findChildren<QTreeWidget*>())
        shown += list->topLevelItemCount();
    probe.setPhase("closed");
    window.reset();
    bench::turnFor(100);
    return shown == boxes ? std::string() : "the lists do not show every box";
}

void BM_ExtenderBoxesListed(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    stallAtTenthAndFullAnsweringYes(state, kBoxes, listBoxes, 1);
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_ExtenderBoxesListed)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- The alarm entries ----------------------------------------------------------------------

constexpr int kAlarmInputs = 2560;
constexpr int kInputsPerHost = 16;

alarms::AlarmConfig alarmEntries(int entries) {
    alarms::AlarmConfig config;
    for (int h = 0; h < entries / kInputsPerHost; ++h) {
        alarms::HostInfo host;
        host.hostName = QStringLiteral("Host %1").arg(h + 1);
        host.host = QStringLiteral("10.0.%1.%2").arg(h / 250).arg(h % 250 + 1);
        host.alarmInPortNum = kInputsPerHost;
        config.hosts.push_back(host);
    }
    for (int i = 0; i < entries; ++i) {
        alarms::AlarmCfgItem e;
        e.alarmHostName = config.hosts[std::size_t(i / kInputsPerHost)].hostName;
        e.alarmInPortNum = i % kInputsPerHost;
        e.sceneId = 1 + i % 50;
        config.items.push_back(e);
    }
    return config;
}

alarms::AlarmDialogContext alarmContext() {
    alarms::AlarmDialogContext c;
    std::vector<alarms::DeviceCandidate> devices;
    for (int i = 0; i < 64; ++i)
        devices.push_back({true, QStringLiteral("Camera %1").arg(i + 1),
                           QStringLiteral("10.1.0.%1").arg(i + 1), 8000, QStringLiteral("admin"),
                           QString(), 1, QStringLiteral("HKNetSDK")});
    c.devices = alarms::buildDeviceList(devices);
    c.screenCount = 16;
    c.save = [](const alarms::AlarmConfig&, QString*) { return true; };
    return c;
}

std::string editAlarmEntries(int entries, bench::StallProbe& probe) {
    const alarms::AlarmConfig config = alarmEntries(entries);
    std::unique_ptr<alarms::AlarmConfigDialog> dialog;
    probe.setPhase("open");
    probe.startTicking();
    QTimer::singleShot(0, [&] {
        dialog = std::make_unique<alarms::AlarmConfigDialog>(config, alarmContext());
        dialog->tabs()->setCurrentIndex(1);
        dialog->show();
        probe.setPhase("shown");
    });
    if (!bench::turnUntil([&] { return dialog && dialog->isVisible() &&
                                       dialog->linkTree()->topLevelItemCount() == entries; },
                          120000))
        return "the dialog did not open with every entry";
    bench::turnFor(200);
    probe.setPhase("add");
    probe.start();
    bool added = false;
    QTimer::singleShot(0, [&] { added = dialog->addLink(); });
    bench::turnFor(100);
    if (!added || dialog->linkTree()->topLevelItemCount() != entries + 1)
        return "\"添加\" did not add an entry";
    probe.setPhase("cells set");
    QTimer::singleShot(0, [&] {
        dialog->setLinkHost(entries, config.hosts.back().hostName);
        dialog->setLinkInput(entries, 3);
        dialog->setLinkScene(entries, 9);
    });
    bench::turnFor(100);
    probe.setPhase("delete");
    QTimer::singleShot(0, [&] { dialog->deleteLinks({entries / 2}); });
    bench::turnFor(100);
    if (dialog->linkTree()->topLevelItemCount() != entries)
        return "the deleted entry did not go";
    probe.setPhase("scrolled");
    dialog->linkTree()->scrollToBottom();
    bench::turnFor(100);
    probe.setPhase("OK");
    bool stored = false;
    QTimer::singleShot(0, [&] { stored = dialog->commit(); });
    bench::turnFor(200);
    const bool kept = stored && int(dialog->result().items.size()) == entries;
    probe.setPhase("closed");
    dialog.reset();
    bench::turnFor(100);
    return kept ? std::string() : "OK did not keep every entry";
}

void BM_AlarmEntriesEdited(benchmark::State& state) {
    bench::startToolkitAsTheConsoleDoes();
    stallAtTenthAndFullAnsweringYes(state, kAlarmInputs, editAlarmEntries);
    state.counters["entries"] = kAlarmInputs;
}
BENCHMARK(BM_AlarmEntriesEdited)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

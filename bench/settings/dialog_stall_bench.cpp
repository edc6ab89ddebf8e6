// The longest stall of the window's event loop while the controller settings dialogs read the
// controller, as a ratio to one frame (16.7 ms). Each dialog that reads the controller is
// opened against the controller emulator answering normally, answering every frame after 2 s,
// and not answering at all; a dialog whose read has not ended after 3 s is closed mid-read.
// A precise 1 ms timer on the window's thread records the longest gap between its ticks; the
// floor is the same timer's longest gap with no dialog open, measured in the same run. Boxes a
// failed read shows are answered at once. The label names the worst dialog with the phases
// at the two ends of its longest gap (open, read, close, after close). Building a dialog and
// starting its read is one call before the first tick and is not in the gap: open_frames
// gives the longest such call on its own (the first dialog of a process also pays the
// toolkit's first-use costs there).
// Goal: at most 1 with an answering controller, at most 2 with a slow or silent one.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/app/data_root.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/device_info_form.h"
#include "settings/io_setting_form.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/output_map_form.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace vx;

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr int kDialogLimitMs = 3000;

// What the bench is doing, named in the label with the longest gap.
const char* gPhase = "";

// The longest gap between ticks of a 1 ms timer while `run` turns the event loop, and the
// phases at its two ends.
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0 && now - last_ > longestNs_) {
                longestNs_ = now - last_;
                where_ = std::string(phaseAtLast_) + " -> " + gPhase;
            }
            last_ = now;
            phaseAtLast_ = gPhase;
        });
    }
    void start() {
        longestNs_ = 0;
        last_ = -1;
        phaseAtLast_ = gPhase;
        where_.clear();
        clock_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return double(longestNs_) / 1e6;
    }
    const std::string& where() const { return where_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longestNs_ = 0;
    const char* phaseAtLast_ = "";
    std::string where_;
};

// Turns the event loop until `done` or `limitMs`.
// It sleeps until the next event as the window's own loop does: processEvents() with a time
// limit never waits (it drops WaitForMoreEvents), so a loop of it keeps a core busy and,
// on a loaded machine, loses that core to the scheduler for whole time slices, which the
// meter then counted as stalls of the dialogs. A timer wakes the wait at the limit.
void turnUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Dialog {
    const char* name;
    // Opens the dialog; `finished` tells when its read has ended.
    std::function<std::unique_ptr<QDialog>(DeviceMagr&, CtrlLink&, std::shared_ptr<void>&,
                                           std::function<bool()>&)>
        open;
};

const Dialog kDialogs[] = {
    {"combination",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>& keep, std::function<bool()>& done) {
         auto setup = std::make_shared<CombSetup>(getIniSetting(), 2, 64);
         keep = setup;
         auto form = std::make_unique<FrmCombSet>(*setup, link);
         FrmCombSet* f = form.get();
         done = [f, &link] { return f->ready() && !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"led",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>& keep, std::function<bool()>& done) {
         auto setup = std::make_shared<LedSetup>(getIniSetting());
         keep = setup;
         auto form = std::make_unique<FrmYxCombSet>(*setup, link);
         FrmYxCombSet* f = form.get();
         done = [f, &link] { return f->ready() && !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"output map",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>&, std::function<bool()>& done) {
         OutChlCfgForm::Walls walls;
         walls.rows = {2, 0, 0, 0};
         walls.columns = {2, 0, 0, 0};
         auto form = std::make_unique<OutChlCfgForm>(walls, link);
         done = [&link] { return !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"device information",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         auto form = std::make_unique<VXDeviceInfoForm>(magr, &magr, DeviceInfoNames());
         VXDeviceInfoForm* f = form.get();
         form->refresh();
         done = [f] { return !f->refreshing(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"background colour",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         auto form = std::make_unique<FrmSetupBackground>(magr, 1);
         FrmSetupBackground* f = form.get();
         form->readCurrent();
         done = [f] { return !f->reading(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"controller search",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         IOSettingOptions options;
         options.isAdmin = [] { return true; };
         options.serialPorts = [] { return QStringList(); };
         auto form = std::make_unique<FrmIOSet>(magr, getIniSetting(), options);
         FrmIOSet* f = form.get();
         form->search();
         done = [f] { return !f->busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
};

// 0: answering, 1: every answer after 2 s, 2: no answer.
void BM_SettingsDialogStall(benchmark::State& state) {
    const int mode = int(state.range(0));
    // Boxes a dialog shows (a read that failed) are answered at once, as an operator would.
    const std::shared_ptr<PromptService> previous = setPromptService(
        std::make_shared<FunctionPromptService>([](const PromptRequest&) { return PromptButton::Ok; }));
    QTemporaryDir root;
    setDataRoot(root.path());
    emu::ControllerEmulator emulator(emu::defaultState());
    emu::EmulatorOptions o;
    o.udpPort = 0;
    if (!emulator.start(o)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    if (mode == 1)
        emulator.faults().setGlobal(emu::FaultRule::delayed(2000));
    else if (mode == 2)
        emulator.faults().setGlobal(emu::FaultRule::silent());
    CtlSet& ctl = getIniSetting().ctlSet;
    ctl.netSelect = true;
    ctl.netUsetcp = false;
    ctl.netIP = QStringLiteral("127.0.0.1");
    ctl.localPort = 0;
    ctl.remotePort = emulator.udpPort();
    ctl.forwardPort = emulator.forwardPort();
    DeviceMagr::Options mo;
    mo.settings = std::make_shared<ConsoleLinkSettings>();
    mo.deviceSocketBasePort = 0;
    mo.net.broadcastBasePort = 0;
    mo.net.adapters = [] {
        const QHostAddress loopback(QStringLiteral("127.0.0.1"));
        return QList<BroadcastAdapter>{{loopback, loopback}};
    };
    mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
    auto magr = std::make_unique<DeviceMagr>(std::move(mo));
    magr->setActive(true);
    if (!magr->connectNet(0, ctl.remotePort, ctl.forwardPort, ctl.netIP, false)) {
        state.SkipWithError("no link to the emulator");
        return;
    }

    StallMeter meter;
    double floorMs = 0;
    double longestMs = 0;
    const char* worst = "";
    std::string worstWhere;
    // The longest single call that builds a dialog and starts its read (part of the stall).
    double longestOpenMs = 0;
    const char* slowestOpen = "";
    for (auto _ : state) {
        gPhase = "floor";
        meter.start();
        turnUntil([] { return false; }, 300);
        floorMs = meter.stop();
        for (const Dialog& d : kDialogs) {
            CtrlLink link(*magr, magr.get());
            std::shared_ptr<void> keep;
            std::function<bool()> done;
            gPhase = "open";
            meter.start();
            QElapsedTimer opening;
            opening.start();
            std::unique_ptr<QDialog> dialog = d.open(*magr, link, keep, done);
            const double openMs = double(opening.nsecsElapsed()) / 1e6;
            if (openMs > longestOpenMs) {
                longestOpenMs = openMs;
                slowestOpen = d.name;
            }
            gPhase = "read";
            turnUntil(done, kDialogLimitMs);
            gPhase = "close";
            dialog.reset();  // closed, mid-read when the read had not ended
            gPhase = "after close";
            turnUntil([&] { return !magr->exclusive() && !link.busy(); }, kDialogLimitMs);
            const double ms = meter.stop();
            if (ms > longestMs) {
                longestMs = ms;
                worst = d.name;
                worstWhere = meter.where();
            }
        }
    }
    state.counters["stall_frames"] = longestMs / kFrameMs;
    state.counters["floor_frames"] = floorMs / kFrameMs;
    state.counters["open_frames"] = longestOpenMs / kFrameMs;
    state.counters["owner_thread_waits"] = magr->ownerThreadWaits();
    state.SetLabel(std::string(worst) + " (" + worstWhere + "); slowest to open: " + slowestOpen);
    magr.reset();
    freeIniSetting();
    setDataRoot(QString());
    setPromptService(previous);
}

BENCHMARK(BM_SettingsDialogStall)
    ->ArgName("answering0_slow1_silent2")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

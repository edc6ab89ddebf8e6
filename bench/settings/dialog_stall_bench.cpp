// The longest stall of the window's event loop while the controller settings dialogs open and
// read the controller, as a ratio to one frame (16.7 ms). Each dialog that reads the
// controller is opened twice (its first open in the process, then a second once the first
// closed) against the controller emulator answering normally, answering every frame after
// 2 s, and not answering at all; a dialog whose read has not ended after 3 s is closed
// mid-read. A dialog is built and shown (as the console shows it: the LED setup maximised)
// from the event loop, so its building, showing, drawing, filling with what it read and
// saving what it stored all lie inside the measured gaps. A precise 1 ms timer on the window's thread records the
// longest gap between its ticks; the floor is the same timer's longest gap with no dialog
// open, measured in the same run. Boxes a failed read shows are answered at once. The label
// names the worst dialog and open with the phases at the two ends of its longest gap (open,
// read, close, after close); <dialog>_1st and <dialog>_2nd give each dialog's two opens. The
// toolkit's start-up costs that the console's main window pays before any dialog can open
// (the font configuration, the fonts of Chinese texts, the style) are paid before the
// dialogs, so the first dialog does not carry them.
// Goal: at most 1 with an answering controller, at most 2 with a slow or silent one, and no
// open of a dialog above 3.

#include "bench_rig.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/app/data_root.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "settings/controller_dialogs.h"
#include "settings/ctrl_link.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vx;
using bench::kFrameMs;

constexpr int kDialogLimitMs = 3000;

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

    bench::startToolkitAsTheConsoleDoes();
    bench::StallProbe meter;
    double floorMs = 0;
    double longestMs = 0;
    std::string worst;
    std::string worstWhere;
    std::map<std::string, double> opens;  // "<dialog>_1st" / "<dialog>_2nd" -> frames
    for (auto _ : state) {
        meter.setPhase("floor");
        meter.start();
        bench::turnFor(300);
        floorMs = meter.stop();
        for (const bench::ControllerDialog& d : bench::kControllerDialogs) {
            for (const char* open : {"_1st", "_2nd"}) {
                CtrlLink link(*magr, magr.get());
                std::shared_ptr<void> keep;
                std::function<bool()> done;
                std::unique_ptr<QDialog> dialog;
                meter.setPhase("before open");
                meter.start();
                bench::turnFor(20);
                // Built and shown from the event loop, as the console's action does.
                QTimer::singleShot(0, [&] {
                    meter.setPhase("open");
                    dialog = d.open(*magr, link, keep, done);
                    dialog->show();
                    meter.setPhase("read");
                });
                bench::turnUntil([&] { return dialog && done(); }, kDialogLimitMs);
                meter.setPhase("filled");
                // Drawn with what it read, and what it stored (the timings read) saved.
                bench::turnFor(EncryptIniFile::kSaveDelayMs + 150);
                meter.setPhase("close");
                dialog.reset();  // closed, mid-read when the read had not ended
                meter.setPhase("after close");
                bench::turnUntil([&] { return !magr->exclusive() && !link.busy(); }, kDialogLimitMs);
                const double ms = meter.stop();
                std::string key = std::string(d.name) + open;
                std::replace(key.begin(), key.end(), ' ', '_');
                opens[key] = ms / kFrameMs;
                if (ms > longestMs) {
                    longestMs = ms;
                    worst = key;
                    worstWhere = meter.where();
                }
            }
        }
    }
    state.counters["stall_frames"] = longestMs / kFrameMs;
    state.counters["floor_frames"] = floorMs / kFrameMs;
    for (const auto& [key, frames] : opens)
        state.counters[key] = frames;
    state.counters["owner_thread_waits"] = magr->ownerThreadWaits();
    state.SetLabel(worst + " (" + worstWhere + ")");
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

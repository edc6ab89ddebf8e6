// Opening the controller settings dialog of a 16 x 16 wall on a controller with 128 outputs
// (four wall groups), until its pages are built, as a ratio to the controller's own reply
// times for the reads the dialog needs: the same combination, group, rotation and layer reads
// without any widget, measured in the same run. The emulator answers each read after a fixed delay, as
// a controller on a real link would.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/app/data_root.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/ini_setting.h"
#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/ctrl_link.h"

#include "bench_rig.h"
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

using namespace vx;

constexpr int kReplyDelayMs = 5;

void BM_OpenCombSet16x16(benchmark::State& state) {
    QTemporaryDir root;
    setDataRoot(root.path());
    emu::ControllerState cs = emu::defaultState();
    cs.groups = true;
    cs.wallCount = 4;
    for (emu::Wall& w : cs.walls) {
        w.combination.scrLine = 16;
        w.combination.scrColumn = 16;
    }
    cs.outputMap.assign(128, 0);
    for (int i = 0; i < 128; ++i)
        cs.outputMap[size_t(i)] = i + 1;
    bench::ControllerRig rig(std::move(cs));
    if (const QString error = rig.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    rig.emulator.faults().setGlobal(emu::FaultRule::delayed(kReplyDelayMs));
    DeviceMagr& magr = *rig.magr;

    double open = 0;
    double reply = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            CombSetup setup(getIniSetting(), 3, 128);
            CtrlLink link(magr, &magr);
            FrmCombSet form(setup, link);
            if (!bench::spinUntil([&] { return form.ready() && !link.busy(); }) ||
                form.pageCount() != 4) {
                state.SkipWithError("the dialog did not open");
                return;
            }
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        open += seconds;

        state.PauseTiming();
        // The floor: the same controller reads without any widget, on the device manager's
        // worker as the dialog's reads run.
        QElapsedTimer r;
        r.start();
        CombSetup bare(getIniSetting(), 3, 128);
        bare.loadFromSettings();
        auto read = std::make_shared<std::optional<CombSetup>>();
        magr.jobs().run(
            [copy = bare](ControllerChannel& ch) mutable {
                copy.readFromController(ch);
                return copy;
            },
            [read](const CombSetup& done) { read->emplace(done); });
        bench::spinUntil([&] { return read->has_value(); });
        reply += double(r.nsecsElapsed()) / 1e9;
        if (!read->has_value() || !(*read)->combinationRead || (*read)->pageCount() != 4) {
            state.SkipWithError("bare reads failed");
            return;
        }
        state.ResumeTiming();
    }
    if (reply > 0)
        state.counters["ratio_to_reply_time"] = open / reply;
    state.counters["screens"] = 16 * 16;
    freeIniSetting();
    setDataRoot(QString());
}

BENCHMARK(BM_OpenCombSet16x16)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

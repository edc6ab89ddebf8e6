// A whole-wall split layout on a big wall: "Sixteen per screen" on a 16 x 16 wall lays out
// 4,096 windows, each prepared, sent to the controller emulator as a window command and
// recorded, with the status bar's progress on a shown canvas. The shared stall probe (a 1 ms
// timer on the window's thread) measures the window's event loop while the layout runs.
// Printed: the longest stall in ms and as a ratio to one frame (goal: no stall over 100 ms,
// 6 frames) with the time the window's thread ran and waited for a core in it, the idle loop of this machine in the same run (the floor), the time per window
// at 1,024 and at 4,096 windows and their ratio (goal: at most 2, the cost grows with the
// windows and no faster), and the windows laid out.

#include "bench_rig.h"
#include "controller_emulator/state_preset.h"
#include "main/context/operation_log_writer.h"
#include "main/layout/split_layout.h"
#include "main/layout/split_layout_job.h"
#include "main/wallops/window_sender.h"
#include "stall_probe.h"
#include "wall/wnd_mgr.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProgressBar>

namespace {

using namespace vx;

constexpr int kStallGoalMs = 100;
constexpr double kLinearGoal = 2.0;

class CountingLog final : public OperationLogWriter {
public:
    void addOperationLog(const QString&, const QString&) override { ++rows; }
    int rows = 0;
};

struct Run {
    double stallMs = 0;
    double stallRanMs = 0;     // of the stall, on a core
    double stallQueuedMs = 0;  // of the stall, runnable but waiting for a core
    double msPerWindow = 0;
    int windows = 0;
    std::string where;
};

// One split layout of `tag` on a rows x columns wall; false when it did not end.
bool layOut(bench::ControllerRig& rig, int rows, int columns, int tag, Run& run) {
    WndMgr canvas;
    bench::setUpFullHdWall(canvas, rows, columns);
    canvas.resize(1200, 800);
    canvas.show();
    canvas.fitAll();
    QProgressBar bar;
    bar.show();
    // The wall is on the screen before the layout starts, as in the console.
    bench::turnFor(200);
    CountingLog log;
    WindowSender sender(*rig.magr, [&log]() -> OperationLogWriter& { return log; });
    const std::vector<Rect> rects = splitLayoutRects(
        tag, WallGrid{rows, columns, 1920, 1080, 0, 0});
    bool done = false;
    SplitLayoutJob::Steps steps;
    steps.prepare = [](WndObj& wnd) {
        wnd.caption = QStringLiteral("DVI-1");
        wnd.channel = 1;
        wnd.wndType = SignalType::DVI;
    };
    steps.open = [&sender](const WndObj& wnd) { sender.open(1, wnd); };
    steps.progress = [&bar](int percent) { bar.setValue(percent); };
    steps.finished = [&done](int) { done = true; };
    SplitLayoutJob job(canvas, rects, std::move(steps));

    bench::StallProbe probe;
    probe.setPhase("split layout");
    // Ticking before the layout starts: its first slice runs inside start().
    probe.startTicking();
    QElapsedTimer clock;
    clock.start();
    job.start();
    const bool ended = bench::turnUntil([&] { return done; }, 600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    bench::turnFor(50);  // the last paint of the canvas
    run.stallMs = probe.stop();
    run.stallRanMs = probe.longestUse().ranMs;
    run.stallQueuedMs = probe.longestUse().queuedMs;
    run.where = probe.where();
    run.windows = canvas.getWndCount();
    run.msPerWindow = run.windows > 0 ? ms / run.windows : 0;
    // The window commands go out after the layout; the next run starts on an idle link.
    bool idleAgain = false;
    rig.magr->waitIdleLater(120000, [&idleAgain](bool) { idleAgain = true; });
    bench::turnUntil([&] { return idleAgain; }, 130000);
    return ended && run.windows == int(rects.size());
}

void BM_SplitLayoutOnABigWall(benchmark::State& state) {
    for (auto _ : state) {
        emu::ControllerState s = emu::defaultState();
        bench::ControllerRig rig(s);
        if (const QString why = rig.start(); !why.isEmpty()) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        bench::StallProbe idle;
        idle.setPhase("idle");
        idle.start();
        bench::turnFor(300);
        const double idleMs = idle.stop();

        Run small;
        Run big;
        // Sixteen per screen: 1,024 windows on 8 x 8, 4,096 on 16 x 16.
        const bool smallDone = layOut(rig, 8, 8, 4, small);
        const bool bigDone = layOut(rig, 16, 16, 4, big);
        const double growth = small.msPerWindow > 0 ? big.msPerWindow / small.msPerWindow : 0;

        state.SetIterationTime(big.stallMs / 1000.0);
        state.counters["longest_stall_ms"] = big.stallMs;
        state.counters["stall_ratio_to_frame"] = big.stallMs / bench::kFrameMs;
        state.counters["stall_goal_ms"] = kStallGoalMs;
        state.counters["stall_ran_ms"] = big.stallRanMs;
        state.counters["stall_queued_ms"] = big.stallQueuedMs;
        state.counters["idle_longest_gap_ms"] = idleMs;
        state.counters["idle_ratio_to_frame"] = idleMs / bench::kFrameMs;
        state.counters["ms_per_window_1024"] = small.msPerWindow;
        state.counters["ms_per_window_4096"] = big.msPerWindow;
        state.counters["per_window_growth"] = growth;
        state.counters["per_window_growth_goal"] = kLinearGoal;
        state.counters["windows"] = big.windows;
        state.SetLabel(big.where);
        if (!smallDone || !bigDone) {
            state.SkipWithError("a split layout did not end with every window");
            break;
        }
    }
}

BENCHMARK(BM_SplitLayoutOnABigWall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

// Whole-wall split layouts on the running console (running_console.h: the main window with
// every part the program wires into it, shown, connected to the controller emulator), through
// the action the operator chooses ("Batch windows" > "Sixteen per screen" / "Four per
// screen") with the first controller input selected. The split ends when the canvas holds
// every window and the wait cursor is gone; then the controller has been sent every window
// command (the device manager idle and the emulator's wall holding every window).
//
// The shared stall probe (a 1 ms timer on the window's thread) gives the longest stall of the
// split on a 16 x 16 wall and on a 5 x 5 wall (about a tenth of the windows), measured in the
// same run, and their ratio (bench_support.h, stallAtTenthAndFull: goal under 100 ms; a ratio
// over 4 names a cost that grows faster than the windows). Also, for the big wall: how long the
// split took per window ("ms_per_window") and the share of a core the window's thread used in
// the two seconds before the split was chosen ("idle_core_share_before", the empty wall) and
// in the two seconds after it ended ("idle_core_share_after": the window idle again, its
// controller commands out, with every window on the wall).
//
// BM_ConsoleSplitSixteen: 4,096 windows (400 at a tenth). BM_ConsoleSplitFour: 1,024 (100).

#include "bench_support.h"
#include "foundation/device/device_magr.h"
#include "running_console.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace vx;

// CPU time the calling thread ran, in ns (the scheduler's account).
qint64 threadRanNs() {
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(0).toLongLong();
}

struct SplitFigures {
    double msPerWindow = 0;
    double idleShareBefore = 0;
    double idleShareAfter = 0;
};

// The share of a core the window's thread uses while the loop turns for `ms`.
double idleShare(int ms) {
    const qint64 ranBefore = threadRanNs();
    QElapsedTimer clock;
    clock.start();
    bench::turnFor(ms);
    return double(threadRanNs() - ranBefore) / double(clock.nsecsElapsed());
}

// One split of `perScreen` windows per screen on the running console whose wall holds
// windows / perScreen screens (a square wall); why it did not happen, empty when it did.
std::string splitOnTheConsole(const char* action, int perScreen, int windows,
                              bench::StallProbe& probe, SplitFigures& figures) {
    const int side = int(std::lround(std::sqrt(double(windows) / perScreen)));
    const int expected = side * side * perScreen;
    bench::RunningConsole console(side, side);
    if (const std::string why = console.waitConnected(); !why.empty())
        return why;
    MainWindow& window = console.window();
    auto* inputs = window.findChild<QTreeWidget*>(QStringLiteral("tvCin"));
    if (!inputs || inputs->topLevelItemCount() == 0)
        return "the console shows no controller input";
    inputs->setCurrentItem(inputs->topLevelItem(0));
    QAction* split = window.action(QString::fromLatin1(action));
    if (!split)
        return "the console has no split action";
    WndMgr& canvas = *window.canvas(0);
    figures.idleShareBefore = idleShare(2000);

    probe.setPhase("split chosen");
    probe.startTicking();
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, split, [&probe, split] {
        split->trigger();
        probe.setPhase("laying out");
    });
    const bool laidOut = bench::turnUntil(
        [&] {
            return canvas.getWndCount() == expected && !QApplication::overrideCursor() &&
                   clock.elapsed() > 0;
        },
        600000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    probe.setPhase("laid out");
    // The controller commands go out; the window stays live meanwhile.
    bool idle = false;
    console.magr().waitIdleLater(300000, [&idle](bool) { idle = true; });
    bench::turnUntil([&idle] { return idle; }, 310000);
    probe.setPhase("idle after");
    figures.idleShareAfter = idleShare(2000);
    figures.msPerWindow = ms / expected;
    probe.stop();  // the console's end is not the operator's
    if (!laidOut)
        return "the split did not lay out every window";
    if (!idle || int(console.emulator().state().walls[0].windows.size()) != expected)
        return "the controller was not sent every window";
    return {};
}

void splitRow(benchmark::State& state, const char* action, int perScreen, int windows) {
    SplitFigures big;
    bench::stallAtTenthAndFull(state, windows, [&](int size, bench::StallProbe& probe) {
        SplitFigures figures;
        std::string why = splitOnTheConsole(action, perScreen, size, probe, figures);
        if (size == windows)
            big = figures;
        return why;
    });
    state.counters["ms_per_window"] = big.msPerWindow;
    state.counters["idle_core_share_before"] = big.idleShareBefore;
    state.counters["idle_core_share_after"] = big.idleShareAfter;
    state.counters["windows"] = windows;
}

void BM_ConsoleSplitSixteen(benchmark::State& state) {
    splitRow(state, "actSixthWnd", 16, 4096);
}
BENCHMARK(BM_ConsoleSplitSixteen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ConsoleSplitFour(benchmark::State& state) {
    splitRow(state, "actFourWnd", 4, 1024);
}
BENCHMARK(BM_ConsoleSplitFour)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// Small pieces the benchmark programs share: the wire time of serial bytes, a bounded wait on
// the Qt event loop, the CPU time this process used, the loop that times a step against a
// floor measured in the same run and the survey of a list at ten times a site's size.
#pragma once

#include "foundation/ui/prompt.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>
#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vx::bench {

// Time on the wire at the given baud rate: start bit, eight data bits, stop bit per byte.
inline double wireSeconds(qsizetype bytes, int baud) {
    return double(bytes) * 10.0 / baud;
}

// Runs the event loop until the condition holds; false after five seconds.
inline bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// How long `fn` took, in milliseconds.
inline double msOf(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// The fastest of `runs` runs of `timedRun` (each returns the milliseconds it measured): a
// floor that one slow run does not raise.
inline double fastestMsOf(int runs, const std::function<double()>& timedRun) {
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i)
        fastest = std::min(fastest, timedRun());
    return fastest;
}

// One measured run: how long its timed part took, and what was wrong with its outcome (null
// when it was right).
struct TimedRun {
    double ms = 0;
    const char* error = nullptr;
};

// The benchmark's loop: `run` once per iteration, the benchmark skipped at the first wrong
// outcome. Reports the mean of the timed parts as `counter`, the floor as "floor_ms" and their
// ratio as "floor_ratio".
inline void timeAgainstFloor(benchmark::State& state, const char* counter, double floorMs,
                             const std::function<TimedRun()>& run) {
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const TimedRun r = run();
        if (r.error) {
            state.SkipWithError(r.error);
            return;
        }
        total += r.ms;
        ++runs;
    }
    const double each = total / std::max(1, runs);
    state.counters[counter] = each;
    state.counters["floor_ms"] = floorMs;
    state.counters["floor_ratio"] = each / floorMs;
}

// CPU seconds this process has used, all its threads together.
inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The times of a list's steps at one size (name, ms), in the order they are reported.
using StepTimes = std::vector<std::pair<std::string, double>>;

// A list surveyed at a site's size (the floor) and at ten times it: `measure(size, times)`
// fills the steps' times at that size and returns why the work did not happen (empty when it
// did). Both sizes are measured three times and each step keeps its shortest time. Every
// question the steps ask is answered Yes. Reported per step: "<step>_ms_<size>" at
// both sizes and "<step>_ratio", the second over the first, with "ratio_goal" 10 (the sizes'
// ratio: no step grows faster than its rows).
inline void surveyAtTenTimes(benchmark::State& state, int site,
                             const std::function<std::string(int size, StepTimes& times)>& measure) {
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    StepTimes atSite, atTen;
    std::string why;
    // Each size is measured a few times, alternating, and each step keeps its shortest time:
    // a busy machine stretches single runs, never shortens them.
    const auto keepShortest = [](StepTimes& kept, const StepTimes& run) {
        if (kept.size() != run.size()) {
            kept = run;
            return;
        }
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i].second = std::min(kept[i].second, run[i].second);
    };
    constexpr int kRuns = 3;
    for (auto _ : state) {
        for (int run = 0; run < kRuns && why.empty(); ++run) {
            StepTimes small, big;
            why = measure(site, small);
            if (why.empty())
                why = measure(10 * site, big);
            keepShortest(atSite, small);
            keepShortest(atTen, big);
        }
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    setPromptService(previous);
    if (!why.empty() || atSite.size() != atTen.size())
        return;
    for (size_t i = 0; i < atSite.size(); ++i) {
        const auto& [name, floor] = atSite[i];
        const double big = atTen[i].second;
        state.counters[name + "_ms_" + std::to_string(10 * site)] = big;
        state.counters[name + "_ms_" + std::to_string(site)] = floor;
        state.counters[name + "_ratio"] = floor > 0 ? big / floor : 0;
    }
    state.counters["ratio_goal"] = 10;
}

// The window's longest stall for one piece of work as the operator meets it, at a tenth of its
// size and at its size, measured in the same run: `measure(size, probe)` drives the shown
// window (the dialog opened, the list painted) with `probe` started and returns why the work
// did not happen (empty when it did); it stops nothing, the caller reads the probe after it.
// Each size runs `runs` times, alternating, and keeps its shortest stall (a loaded machine
// stretches a run, never shortens it). Reported: "stall_ms_<size>" at both sizes, their ratio
// "stall_ratio" (a stall that grows with the rows and no faster stays under 10; above 4 at ten
// times names a cost that grows faster), the goal "stall_goal_ms" (100: under it, or behind a
// busy state), what the window's thread did in the big size's stall ("stall_ran_ms",
// "stall_queued_ms") and, as the label, the phases at the ends of that stall.
inline void stallAtTenthAndFull(benchmark::State& state, int size,
                                const std::function<std::string(int size, StallProbe& probe)>& measure,
                                int runs = 2) {
    struct Kept {
        double ms = -1;
        StallProbe::GapUse use;
        std::string where;
    };
    const auto keepShortest = [](Kept& kept, StallProbe& probe) {
        const double ms = probe.stop();
        if (kept.ms < 0 || ms < kept.ms)
            kept = {ms, probe.longestUse(), probe.where()};
    };
    Kept tenth, full;
    std::string why;
    for (auto _ : state) {
        for (int run = 0; run < runs && why.empty(); ++run) {
            StallProbe small;
            why = measure(size / 10, small);
            keepShortest(tenth, small);
            if (!why.empty())
                break;
            StallProbe big;
            why = measure(size, big);
            keepShortest(full, big);
        }
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.counters["stall_ms_" + std::to_string(size / 10)] = tenth.ms;
    state.counters["stall_ms_" + std::to_string(size)] = full.ms;
    state.counters["stall_ratio"] = tenth.ms > 0 ? full.ms / tenth.ms : 0;
    state.counters["stall_goal_ms"] = 100;
    state.counters["stall_ran_ms"] = full.use.ranMs;
    state.counters["stall_queued_ms"] = full.use.queuedMs;
    state.SetLabel(full.where);
}

}  // namespace vx::bench

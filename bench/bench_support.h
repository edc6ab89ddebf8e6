// Small pieces the benchmark programs share: the wire time of serial bytes, a bounded wait on
// the Qt event loop, the CPU time this process used and the survey of a list at ten times a
// site's size.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>
#include "foundation/ui/prompt.h"

#include <benchmark/benchmark.h>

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
// did). Every question the steps ask is answered Yes. Reported per step: "<step>_ms_<size>" at
// both sizes and "<step>_ratio", the second over the first, with "ratio_goal" 10 (the sizes'
// ratio: no step grows faster than its rows).
inline void surveyAtTenTimes(benchmark::State& state, int site,
                             const std::function<std::string(int size, StepTimes& times)>& measure) {
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    StepTimes atSite, atTen;
    std::string why;
    for (auto _ : state) {
        why = measure(site, atSite);
        if (why.empty())
            why = measure(10 * site, atTen);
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

}  // namespace vx::bench

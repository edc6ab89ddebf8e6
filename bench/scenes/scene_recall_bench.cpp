// Recalling a scene of 64 windows from the controller emulator onto a wall canvas, as a
// ratio to the controller's own reply time for the same scene: the bare read of the
// scene's window list, measured in the same run. The emulator answers each read after a
// fixed delay, as a controller on a real link would. Both run on the device manager's
// worker, the recall's completion filling the canvas on this thread.
//
// A recall of a scene the controller refuses (it answers "ERR"): the time until the
// refusal is told, in milliseconds (goal: under 1 s) and as a ratio to one answered read
// of an empty scene in the same run.

#include "bench_rig.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "scenes/scene_operations.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace {

using namespace vx;

constexpr int kWindows = 64;
constexpr int kReplyDelayMs = 10;
constexpr int kLimitMs = 30000;  // the longest a recall or a read is waited for

// A recall through the worker; its result once the completion ran.
std::optional<SceneRecallResult> recallOnce(SceneOperations& ops, int id) {
    auto result = std::make_shared<std::optional<SceneRecallResult>>();
    ops.recallScene(id, 0, false, [result](SceneRecallResult r) { *result = r; });
    bench::turnUntil([&] { return result->has_value(); }, kLimitMs);
    return *result;
}

// The bare read of a scene's lines on the worker; the number of lines, -1 on failure.
int readOnce(DeviceMagr& magr, int id) {
    auto lines = std::make_shared<std::optional<int>>();
    magr.jobs().run(
        [id](ControllerChannel& ch) {
            QStringList read;
            return SceneCommands(ch).readSceneFromDevice(0, id, read) == 0 ? int(read.size()) : -1;
        },
        [lines](int n) { *lines = n; });
    bench::turnUntil([&] { return lines->has_value(); }, kLimitMs);
    return lines->value_or(-1);
}

void BM_RecallScene64Windows(benchmark::State& state) {
    QTemporaryDir root;
    emu::ControllerState cs = emu::defaultState();
    bench::addGridScene(cs, 5, kWindows, 8);
    bench::ControllerRig rig(std::move(cs));
    if (const QString error = rig.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    rig.emulator.faults().setFor(QStringLiteral("call"), emu::FaultRule::delayed(kReplyDelayMs));
    DeviceMagr& magr = *rig.magr;
    bench::WallSceneHost host(root.path(), 8, 8);
    UnavailableSceneRouteDevices devices;
    SceneOperations ops(magr, magr.jobs(), host, devices, SceneLayoutFiles(root.path()),
                        LocalSceneFiles(root.path()));

    double recall = 0;
    double reply = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (recallOnce(ops, 5) != SceneRecallResult::Done) {
            state.SkipWithError("recall failed");
            return;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        recall += seconds;
        state.PauseTiming();
        // The layout file the recall left waiting is written here, outside both timings.
        ops.layoutWrites().flush();
        QElapsedTimer r;
        r.start();
        if (readOnce(magr, 5) != kWindows + 1) {
            state.SkipWithError("read failed");
            return;
        }
        reply += double(r.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    if (reply > 0)
        state.counters["ratio_to_reply_time"] = recall / reply;
    state.counters["windows"] = kWindows;
}

BENCHMARK(BM_RecallScene64Windows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

namespace {

void BM_RefusedRecallIsToldAtOnce(benchmark::State& state) {
    QTemporaryDir root;
    emu::ControllerState cs = emu::defaultState();
    cs.scenes.clear();
    cs.scenes[{0, 6}] = emu::Scene{};  // an empty scene: the floor's read
    bench::ControllerRig rig(std::move(cs));
    if (const QString error = rig.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    DeviceMagr& magr = *rig.magr;
    bench::WallSceneHost host(root.path(), 8, 8);
    UnavailableSceneRouteDevices devices;
    SceneOperations ops(magr, magr.jobs(), host, devices, SceneLayoutFiles(root.path()),
                        LocalSceneFiles(root.path()));

    double refused = 0;
    double floor = 0;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Scene 9 is not held: the controller answers "ERR".
        if (recallOnce(ops, 9) != SceneRecallResult::NotHeld) {
            state.SkipWithError("the refusal was not told");
            return;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        refused += seconds;
        worst = std::max(worst, seconds);
        state.PauseTiming();
        QElapsedTimer r;
        r.start();
        if (readOnce(magr, 6) != 1) {
            state.SkipWithError("read failed");
            return;
        }
        floor += double(r.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
    }
    if (floor > 0)
        state.counters["ratio_to_answered_read"] = refused / floor;
    state.counters["worst_ms"] = worst * 1000;
    state.counters["goal_ms"] = 1000;
}

BENCHMARK(BM_RefusedRecallIsToldAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

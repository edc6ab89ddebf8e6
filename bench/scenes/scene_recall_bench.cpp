// Recalling a scene of 64 windows from the controller emulator onto a wall canvas, as a
// ratio to the controller's own reply time for the same scene: the bare read of the
// scene's window list, measured in the same run. The emulator answers each read after a
// fixed delay, as a controller on a real link would. Both run on the device manager's
// worker, the recall's completion filling the canvas on this thread.
//
// A recall of a scene the controller refuses (it answers "ERR"): the time until the
// refusal is told, in milliseconds (goal: under 1 s) and as a ratio to one answered read
// of an empty scene in the same run.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/scene_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/users/user_mgr.h"
#include "scenes/scene_operations.h"
#include "wall/wnd_mgr.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace vx;

constexpr int kWindows = 64;
constexpr int kReplyDelayMs = 10;

class BenchHost : public SceneHost {
public:
    explicit BenchHost(const QString& root) : users_(root + QStringLiteral("/UserData.vdt"), {}) {
        WallSetup s;
        s.rowCount = 8;
        s.colCount = 8;
        s.combWidth = 1920;
        s.combHeight = 1080;
        canvas_.setupWall(s);
    }
    WndMgr* canvas(int group) const override {
        return group == 0 ? const_cast<WndMgr*>(&canvas_) : nullptr;
    }
    int currentGroup() const override { return 0; }
    bool isGroupValid(int group) const override { return group == 0; }
    int deviceGroupNo(int) const override { return 0; }
    bool isBusy() const override { return busy_ > 0; }
    void beginBusy() override { ++busy_; }
    void endBusy() override { --busy_; }
    int controllerGeneration() const override { return 1; }
    std::optional<bool> sceneFormat2() const override { return false; }
    std::optional<SignalType> channelSignalType(int) const override { return SignalType::HDMI; }
    void updateWndCaption(WndObj&) override {}
    void addOperationLog(const QString&, const QString&) override {}
    SceneFingerprint fingerprint(int) const override { return {}; }
    EncryptIniFile* deviceData() const override { return &ini_; }
    const UserMgr& users() const override { return users_; }
    void closeAllWindows(int) override { canvas_.clearWnds(); }
    void sceneListChanged(int, int) override {}
    bool saveSceneAsPlan(int, int, const QString&) override { return false; }
    bool confirmScenePreview(int, int) override { return true; }

private:
    WndMgr canvas_;
    mutable EncryptIniFile ini_{QString(), false};
    UserMgr users_;
    int busy_ = 0;
};

// Turns this thread's event loop until the condition holds (at most 30 s).
bool turnUntil(const std::function<bool()>& condition) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

// A recall through the worker; its result once the completion ran.
std::optional<SceneRecallResult> recallOnce(SceneOperations& ops, int id) {
    auto result = std::make_shared<std::optional<SceneRecallResult>>();
    ops.recallScene(id, 0, false, [result](SceneRecallResult r) { *result = r; });
    turnUntil([&] { return result->has_value(); });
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
    turnUntil([&] { return lines->has_value(); });
    return lines->value_or(-1);
}

void BM_RecallScene64Windows(benchmark::State& state) {
    QTemporaryDir root;
    emu::ControllerState cs = emu::defaultState();
    for (int i = 0; i < kWindows; ++i) {
        emu::Window w;
        w.id = i + 1;
        w.channel = i % 16 + 1;
        w.rect = Rect((i % 8) * 1920, (i / 8) * 1080, (i % 8 + 1) * 1920, (i / 8 + 1) * 1080);
        cs.scenes[{0, 5}].windows.push_back(w);
    }
    emu::ControllerEmulator emulator(std::move(cs));
    emu::EmulatorOptions o;
    o.udpPort = 0;
    if (!emulator.start(o)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    emulator.faults().setFor(QStringLiteral("call"), emu::FaultRule::delayed(kReplyDelayMs));
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.remotePort = emulator.udpPort();
    DeviceMagr::Options mo;
    mo.settings = settings;
    mo.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(mo));
    magr.setActive(true);
    if (!magr.connectNet(0, emulator.udpPort(), 0, QStringLiteral("127.0.0.1"), false)) {
        state.SkipWithError("no link to the emulator");
        return;
    }
    BenchHost host(root.path());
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
    emu::ControllerEmulator emulator(std::move(cs));
    emu::EmulatorOptions o;
    o.udpPort = 0;
    if (!emulator.start(o)) {
        state.SkipWithError("emulator did not start");
        return;
    }
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.remotePort = emulator.udpPort();
    DeviceMagr::Options mo;
    mo.settings = settings;
    mo.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(mo));
    magr.setActive(true);
    if (!magr.connectNet(0, emulator.udpPort(), 0, QStringLiteral("127.0.0.1"), false)) {
        state.SkipWithError("no link to the emulator");
        return;
    }
    BenchHost host(root.path());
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

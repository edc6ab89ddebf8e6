// An operator's session against the emulators, and the longest stall of the window's event
// loop in each of its steps, as a ratio to one frame (16.7 ms). The controller emulator
// answers normally (case 0), answers every frame after 2 s (case 1) or not at all (case 2);
// the codec emulator (reached by HTTP, or through the controller's card slots) and the matrix
// emulator always answer. The steps, in the order an operator meets them:
//   connect       the main window's connection (card lists, device id, walls, features,
//                 statuses) through ControllerConnection, then a reconnect
//   dialog <name> each controller settings dialog that reads the controller: opened, read
//                 (closed mid-read after 3 s), closed
//   decoder ...   the window's decoder source switching (DecoderSourceSwitching) to a
//                 network decoder input, through the controller's pass-through and by HTTP
//                 to the card: switchDecSourceLater on the card worker, what the operator's
//                 drops, scene recalls, plan steps and remote calls run
//   scene recall  recallScene, read on the worker: what the operator, alarm linkages, plan
//                 steps and remote calls run
//   plan          a plan of 16 window steps to the controller and 32 matrix routes
//   alarm storm   10,000 alarm triggers (alarms/alarm_storm.h)
//   tftp burst    1,000 TFTP read requests (extender/tftp_burst.h)
// The shared stall probe (a 1 ms timer on the window's thread) measures each step; a step's
// stall is the longest time the window's own loop did not turn, so a wait inside a local
// event loop (a device wait) counts although the timer ticks there. Every step is bounded in
// time, so a step that still waits shows in its figure rather than hanging the run. Printed
// per step (stderr, one line each): the stall in ms and frames, the goal, how often the device
// manager waited on the window's thread (owner_thread_waits), the longest gap counting ticks
// inside local loops (any_tick, what the older benches print), what the window's thread did
// in the stall (ran_ms on a core, queued_ms runnable but waiting for one: the machine's load;
// the rest it slept or was blocked) and the phases at the two ends of the stall. Counters give each step's frames, the floor (the idle
// loop of this machine in the same run), the memory growth under the storm and the burst
// (goal under 40 MB each) and the goals; the label names the worst step with its phases and
// the steps over their goals.
// The toolkit's start-up costs that the console's main window pays before any dialog can
// open (the font configuration, the fonts of Chinese texts, the style) are paid before the
// steps, as the operator's session starts with the main window up.
// Goals: at most 1 frame with an answering controller, at most 2 with a slow or silent one or
// under a storm (the alarm storm and the TFTP burst).
// With an answering controller the steps' work is checked: every decoder switch was taken by
// the card and the recall brought the scene's windows onto the wall; otherwise the run stops
// with an error naming the step.

#include "alarms/alarm_storm.h"
#include "bench_rig.h"
#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/controller_card_host.h"
#include "codec_emulator/codec_emulator.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "extender/tftp_burst.h"
#include "foundation/app/data_root.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_host.h"
#include "main/connection/controller_connection.h"
#include "main/channels/channel_fixtures.h"  // the channel list entries of the tests
#include "main/channels/channel_list.h"
#include "main/connection/device_data.h"
#include "main/services/catalogue_sources.h"
#include "main/services/decoder_source_switching.h"
#include "matrix_emulator/front_ends.h"
#include "plans/bench_plan_devices.h"
#include "plans/plan_runner.h"
#include "scenes/scene_operations.h"
#include "settings/controller_dialogs.h"
#include "settings/ctrl_link.h"
#include "stall_probe.h"
#include "wall/wnd_mgr.h"

#include <benchmark/benchmark.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtEndian>

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vx;
using bench::kFrameMs;

constexpr int kDialogLimitMs = 3000;    // a dialog's read, then it is closed mid-read
constexpr int kStepLimitMs = 30000;     // any other step
// Turned before a step starts (so that a step blocking at once shows in the gap) and after it
// ended (its later completions).
constexpr int kLeadMs = 20;
constexpr int kSettleMs = 100;
constexpr int kSceneWindows = 16;
constexpr int kSwitches = 4;            // decoder switches per way
constexpr int kPlanWindows = 16;
constexpr int kPlanRoutes = 32;

// One measured step of the session.
struct StepFigure {
    std::string name;
    double ms = 0;          // the longest time the window's own loop did not turn
    std::string where;
    double anyTickMs = 0;   // the longest gap counting ticks inside nested local loops
    bench::StallProbe::GapUse use;  // what the window's thread did in the stall
    int goalFrames = 1;
    int waits = 0;       // owner_thread_waits during the step
    bool ended = true;   // false: cut at its bound
    double frames() const { return ms / kFrameMs; }
    bool overGoal() const { return frames() > goalFrames; }
};

// The main window as the controller connection sees it: four canvases, the two configuration
// files, the busy counter; no dialog is shown (the operator declines them) and each step the
// connection asks of the window names the probe's phase, so a stall names the step it is in.
class SessionConnectionHost final : public ConnectionHost {
public:
    SessionConnectionHost(const QString& mainConfigFile, bench::StallProbe& probe)
        : mainConfig_(mainConfigFile, false), probe_(probe) {
        for (auto& c : canvases_)
            c = std::make_unique<WndMgr>();
    }
    WndMgr* canvas(int group) override {
        return group >= 0 && group < 4 ? canvases_[size_t(group)].get() : nullptr;
    }
    int currentGroup() const override { return 0; }
    EncryptIniFile& mainConfig() override { return mainConfig_; }
    EncryptIniFile* deviceData() override { return deviceData_.get(); }
    EncryptIniFile& reopenDeviceData() override {
        step("reopen device data");
        deviceData_.reset();
        deviceData_ = std::make_unique<EncryptIniFile>(deviceDataFileName(), true);
        return *deviceData_;
    }
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    bool isBusy() const override { return busy > 0; }
    void setStatusText(StatusPanel, const QString&) override {}
    void setWallsRead(bool) override { step("walls read"); }
    void offlineModeChanged(bool offline, bool) override {
        this->offline = offline;
        step(offline ? "offline" : "online");
    }
    bool isAdmin() const override { return true; }
    int userGroupMask() const override { return 15; }
    bool showIOSetting() override { return false; }
    bool showHotStandbyConfig() override { return false; }
    bool showHotStandbySwitch() override { return false; }
    void terminateProcess(int) override {}

    void readCodecCards(ControllerInfo&) override { step("codec cards"); }
    void loadInputSources() override { step("input sources"); }
    void initPlans() override { step("plans"); }
    void reloadDeviceFolderData() override { step("device folder data"); }
    void importSyncTextFiles() override { step("sync text files"); }
    void wallOptionsRead() override { step("wall options"); }
    void loadSceneList(int) override { step("scene lists"); }
    void updateGroupTabs() override { step("group tabs"); }
    void rebuildInputChannels(const ControllerInfo&) override { step("input channels"); }
    void refreshInputPanels() override { step("input panels"); }
    void connectionFinished() override { step("finished"); }

    int busy = 0;
    bool offline = false;
    std::string prefix = "connect";

private:
    void step(const char* name) { probe_.setPhase(prefix + ": " + name); }

    std::array<std::unique_ptr<WndMgr>, 4> canvases_;
    EncryptIniFile mainConfig_;
    std::unique_ptr<EncryptIniFile> deviceData_;
    bench::StallProbe& probe_;
};

// The controller's side of the decoder cards; the device type and network mode are set per
// step. Boxes are counted, not shown.
class SessionCards final : public codecs::ControllerCardHost {
public:
    using ControllerCardHost::ControllerCardHost;
    int type = 2;
    bool network = false;
    int boxes = 0;
    int deviceType() const override { return type; }
    bool useNetOrCom() const override { return network; }
    void commLog(const QString&, const QString&, const QString&) override {}
    void showInformation(const QString&) override { ++boxes; }
    void showError(const QString&) override { ++boxes; }
};

codecs::DecSource camera(int n) {
    codecs::DecSource s(QStringLiteral("{0A0A0A0A-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
    s.ip = QStringLiteral("rtsp://127.0.0.1:8554/camera%1").arg(n);
    return s;
}

// The emulators, the device manager and the process-wide settings of one case.
class Session {
public:
    explicit Session(int mode) : mode_(mode) {
        setDataRoot(root_.path());
        // The console's user accounts exist from its log-in on; made here, their first use (a
        // plan's rights check) would pay the accounts' password hashing inside a step.
        userMgr();
        codecs_ = std::make_unique<codecemu::RunningCodecEmulator>(
            QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.21")),
                                QHostAddress(QStringLiteral("127.0.0.22"))},
            0);
        emu::ControllerState state = emu::defaultState();
        codecemu::CodecEmulator& codecs = codecs_->emulator();
        state.codecForward = [&codecs](int slot, int, const QByteArray& json) {
            return codecs.answer(QStringLiteral("127.0.0.%1").arg(20 + slot), json);
        };
        // Channel 1's card record names codec 127.0.0.21.
        QByteArray record(714, '\0');
        qToLittleEndian<quint16>(272, record.data());
        const quint8 ip[] = {127, 0, 0, 21};
        for (int i = 0; i < 4; ++i)
            record[2 + i] = char(ip[i]);
        state.cardRecords[1] = record;
        bench::addGridScene(state, 5, kSceneWindows, 4);
        controller_ = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        if (!codecs_->started() || !controller_->start(o, &error)) {
            error = QStringLiteral("an emulator did not start: ") + error;
            return;
        }
        matrixCore_ = std::make_unique<matrixemu::MatrixEmulatorCore>(64, kPlanRoutes);
        matrixUdp_ = std::make_unique<matrixemu::UdpFrontEnd>(*matrixCore_);
        if (!matrixUdp_->bind(QHostAddress::LocalHost, 0, &error))
            return;

        links->ctl.netSelect = true;
        links->ctl.netUsetcp = false;
        links->ctl.netIP = QStringLiteral("127.0.0.1");
        links->ctl.localPort = 0;
        links->ctl.remotePort = controller_->udpPort();
        links->ctl.forwardPort = controller_->forwardPort();
        getIniSetting().ctlSet = links->ctl;
        bench::linkVgaMatrix(*links, matrixUdp_->port());

        DeviceMagr::Options mo;
        mo.settings = links;
        mo.deviceSocketBasePort = 0;
        mo.net.broadcastBasePort = 0;
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        if (mode_ == 1)
            controller_->faults().setGlobal(emu::FaultRule::delayed(2000));
        else if (mode_ == 2)
            controller_->faults().setGlobal(emu::FaultRule::silent());
        ok = true;
    }

    ~Session() {
        magr.reset();
        controller_.reset();
        codecs_.reset();
        clearMatrixObjs();
        setCurrentDeviceId(QString());
        freeIniSetting();
        freeLargeConfigs();
        freeHotStandbyConfig();
        freeUserMgr();
        setDataRoot(QString());
    }

    QString rootPath() const { return root_.path(); }
    quint16 codecPort() const { return codecs_->port(); }

    bool ok = false;
    QString error;
    std::shared_ptr<StaticLinkSettings> links = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;

private:
    int mode_;
    QTemporaryDir root_;
    std::unique_ptr<codecemu::RunningCodecEmulator> codecs_;
    std::unique_ptr<emu::ControllerEmulator> controller_;
    std::unique_ptr<matrixemu::MatrixEmulatorCore> matrixCore_;
    std::unique_ptr<matrixemu::UdpFrontEnd> matrixUdp_;
};

// Runs one step under the probe: `begin` starts it, `done` tells when it has ended (bounded
// by `limitMs`), `end` runs after (closing what the step opened, still measured).
StepFigure measure(bench::StallProbe& probe, DeviceMagr& magr, const std::string& name, int goal,
                   const std::function<void()>& begin, const std::function<bool()>& done,
                   int limitMs, const std::function<void()>& end = {}) {
    StepFigure f;
    f.name = name;
    f.goalFrames = goal;
    const int waits = magr.ownerThreadWaits();
    probe.setPhase(name + ": call");  // a gap from here spans the step's own call
    probe.start();
    bench::turnFor(kLeadMs);
    probe.setPhase(name);
    begin();
    f.ended = bench::turnUntil(done, limitMs);
    if (end)
        end();
    probe.setPhase(name + ": settle");
    bench::turnFor(kSettleMs);
    probe.stop();
    f.ms = probe.ownLoopMs();
    f.where = probe.ownLoopWhere();
    f.anyTickMs = probe.longestMs();
    f.use = probe.ownLoopUse();
    f.waits = magr.ownerThreadWaits() - waits;
    return f;
}

void BM_OperatorSession(benchmark::State& state) {
    const int mode = int(state.range(0));
    const int goal = mode == 0 ? 1 : 2;
    const int stormGoal = 2;
    // Boxes a step shows are answered with their default button at once, as an operator would.
    const std::shared_ptr<PromptService> previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest& r) { return r.defaultButton; }));
    std::vector<StepFigure> steps;
    double floorMs = 0, stormRssMb = 0, tftpRssMb = 0;
    for (auto _ : state) {
        steps.clear();
        Session s(mode);
        if (!s.ok) {
            state.SkipWithError(qPrintable(s.error));
            break;
        }
        DeviceMagr& magr = *s.magr;
        // The session starts where the operator starts: the console's main window is up.
        bench::startToolkitAsTheConsoleDoes();
        bench::StallProbe probe;
        probe.setPhase("floor");
        probe.start();
        bench::turnFor(300);
        floorMs = probe.stop();

        // --- Connect and reconnect, as the main window does -------------------------------
        {
            SessionConnectionHost host(s.rootPath() + QStringLiteral("/Config/Config.ini"), probe);
            ConnectionOptions options;
            auto connection = std::make_unique<ControllerConnection>(magr, host, options);
            auto ended = [&] { return !connection->connecting() && host.busy == 0; };
            steps.push_back(measure(probe, magr, "connect", goal,
                                    [&] { connection->connectDevice(false); }, ended, kStepLimitMs));
            host.prefix = "reconnect";
            steps.push_back(measure(probe, magr, "reconnect", goal,
                                    [&] { connection->reconnectDevice(); }, ended, kStepLimitMs,
                                    [&] { connection.reset(); }));  // cut mid-way when unfinished
        }
        magr.setActive(true);
        if (!magr.connected())
            magr.connectNet(0, s.links->ctl.remotePort, s.links->ctl.forwardPort, s.links->ctl.netIP, false);

        // --- The controller settings dialogs ---------------------------------------------
        for (const bench::ControllerDialog& d : bench::kControllerDialogs) {
            const std::string name = std::string("dialog ") + d.name;
            CtrlLink link(magr, &magr);
            std::shared_ptr<void> keep;
            std::function<bool()> done;
            std::unique_ptr<QDialog> dialog;
            StepFigure f = measure(
                probe, magr, name, goal,
                [&] {
                    probe.setPhase(name + ": open");
                    dialog = d.open(magr, link, keep, done);
                    probe.setPhase(name + ": read");
                },
                [&] { return done(); }, kDialogLimitMs,
                [&] {
                    probe.setPhase(name + ": close");
                    dialog.reset();  // closed, mid-read when the read had not ended
                    probe.setPhase(name + ": after close");
                    bench::turnUntil([&] { return !magr.exclusive() && !link.busy(); }, kDialogLimitMs);
                });
            steps.push_back(f);
        }

        // --- Decoder source switching ----------------------------------------------------
        // The window's decoder source switching over a DECODER2 input on channel 1 whose card
        // the controller's card record names, on the card worker, through the controller's
        // pass-through (type 3) and by HTTP to the card (type 2).
        std::string failed;
        {
            SessionCards cards(magr, &magr.jobs());
            codecs::ControllerPassThroughLink passThrough(magr, &magr.jobs());
            CatalogueSources catalogue;
            std::vector<QString> ids;
            for (int i = 0; i < kSwitches; ++i) {
                auto source = std::make_unique<codecs::DecSource>(camera(i + 1));
                source->setDispName(QStringLiteral("Camera %1").arg(i + 1));
                ids.push_back(source->idStr());
                catalogue.catalogue().localSources.add(std::move(source));
            }
            ChannelList channels;
            test::addEntry(channels, {1, 0, SignalType::DECODER2, 1});
            auto addresses = std::make_shared<codecs::CardAddressCache>();
            DecoderSourceSwitching switching(nullptr, catalogue, cards, channels);
            for (const bool http : {false, true}) {
                cards.type = http ? 2 : 3;
                const std::string way = http ? ", http" : ", via controller";
                auto worker = std::make_shared<codecs::CardWorker>(cards, &passThrough, addresses);
                worker->setCardHttpPort(s.codecPort());
                worker->setTimeouts(1000, 400);
                switching.setWorker(worker);
                addresses->clear();  // each way looks its card up once
                int finished = 0;
                int taken = 0;
                const std::string name = "decoder switch (switchDecSourceLater)" + way;
                steps.push_back(measure(
                    probe, magr, name, goal,
                    [&] {
                        for (const QString& id : ids)
                            switching.switchDecSourceLater(id, 1, false, 0, [&](bool ok) {
                                ++finished;
                                taken += ok ? 1 : 0;
                            });
                    },
                    [&] { return finished == kSwitches; }, kStepLimitMs,
                    [&] { worker.reset(); }));  // cancels what is unfinished
                if (mode == 0 && taken != kSwitches && failed.empty())
                    failed = name + ": " + std::to_string(taken) + " of " +
                             std::to_string(kSwitches) + " switches taken by the card";
            }
        }

        // --- Scene recalls ---------------------------------------------------------------
        {
            bench::WallSceneHost host(s.rootPath(), 4, 4);
            UnavailableSceneRouteDevices devices;
            SceneOperations ops(magr, magr.jobs(), host, devices, SceneLayoutFiles(s.rootPath()),
                                LocalSceneFiles(s.rootPath()));
            std::optional<SceneRecallResult> recalled;
            const std::string name = "scene recall (recallScene, on worker)";
            steps.push_back(measure(
                probe, magr, name, goal,
                [&] {
                    ops.recallScene(5, 0, false, [&](SceneRecallResult r) { recalled = r; });
                },
                [&] { return recalled && !host.isBusy(); }, kStepLimitMs));
            const int shown = host.canvas(0)->getWndCount();
            if (mode == 0 && (recalled != SceneRecallResult::Done || shown != kSceneWindows) &&
                failed.empty())
                failed = name + ": " + std::to_string(shown) + " of " +
                         std::to_string(kSceneWindows) + " windows on the wall";
            ops.layoutWrites().flush();
        }
        if (!failed.empty()) {
            state.SkipWithError(failed.c_str());
            break;
        }

        // --- A plan ----------------------------------------------------------------------
        {
            bench::BenchPlanDevices devices(magr, *s.links);
            plantest::FakePlanClock clock;
            plans::ProjectHelper helper(devices, clock);
            plans::Project& plan = helper.root().add<plans::Project>();
            bench::addWindowSteps(plan, kPlanWindows, 4);
            bench::addRouteStep(plan, kPlanRoutes);
            helper.rebuildProjectList();
            bool called = false;
            steps.push_back(measure(
                probe, magr, "plan", goal,
                [&] { called = helper.callProjectAt(0) == plans::CallResult::Ran; },
                [&] { return !called || !helper.isBusy(); }, kStepLimitMs));
        }

        // --- An alarm storm --------------------------------------------------------------
        {
            bench::installSimulatedAlarmHost(s.rootPath());
            const int waits = magr.ownerThreadWaits();
            const bench::StormOutcome out = bench::runAlarmStorm(probe, true);
            StepFigure f;
            f.name = "alarm storm";
            f.goalFrames = stormGoal;
            f.ms = out.ownLoopMs;
            f.anyTickMs = out.stallMs;
            f.use = out.ownLoopUse;
            f.where = out.armed ? out.ownLoopWhere : std::string("(alarm host not armed)");
            f.ended = out.armed && out.drained;
            f.waits = magr.ownerThreadWaits() - waits;
            steps.push_back(f);
            stormRssMb = out.rssGrowthMb;
            state.counters["storm_linkage_runs"] = out.linkageRuns;
            state.counters["storm_merged"] = out.mergedTriggers;
        }

        // --- A TFTP burst ----------------------------------------------------------------
        {
            QTemporaryDir firmware;
            const int waits = magr.ownerThreadWaits();
            StepFigure f;
            f.name = "tftp burst";
            f.goalFrames = stormGoal;
            if (bench::writeBurstFirmware(firmware.path())) {
                const bench::TftpBurstOutcome out = bench::runTftpBurst(probe, firmware.path());
                f.ms = out.ownLoopMs;
                f.anyTickMs = out.stallMs;
                f.use = out.ownLoopUse;
                f.where = out.started ? out.ownLoopWhere : out.error.toStdString();
                f.ended = out.started && out.lost == 0;
                tftpRssMb = out.rssGrowthMb;
                state.counters["tftp_served"] = out.served;
                state.counters["tftp_refused"] = out.refused;
                state.counters["tftp_lost"] = out.lost;
            } else {
                f.where = "(firmware file not written)";
                f.ended = false;
            }
            f.waits = magr.ownerThreadWaits() - waits;
            steps.push_back(f);
        }
    }

    // The figures: a line per step, counters, and the label.
    static const char* const kModes[] = {"answering", "slow 2 s", "silent"};
    std::fprintf(stderr, "\n-- operator session, controller %s (floor %.1f ms = %.2f frames) --\n",
                 kModes[mode], floorMs, floorMs / kFrameMs);
    std::fprintf(stderr, "%-62s %9s %8s %5s %6s %9s %9s %9s %s\n", "step", "stall_ms", "frames",
                 "goal", "waits", "any_tick", "ran_ms", "queued_ms", "longest gap between");
    const StepFigure* worst = nullptr;
    std::string over;
    for (const StepFigure& f : steps) {
        std::fprintf(stderr, "%-62s %9.1f %8.2f %5d %6d %9.1f %9.1f %9.1f %s%s%s\n", f.name.c_str(),
                     f.ms, f.frames(), f.goalFrames, f.waits, f.anyTickMs, f.use.ranMs,
                     f.use.queuedMs, f.overGoal() ? "OVER GOAL " : "", f.ended ? "" : "(cut at its bound) ",
                     f.where.c_str());
        std::string key;
        for (const char c : f.name)
            key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        state.counters[key + "_frames"] = f.frames();
        if (!worst || f.frames() - f.goalFrames > worst->frames() - worst->goalFrames)
            worst = &f;
        if (f.overGoal())
            over += (over.empty() ? "" : ", ") + f.name;
    }
    state.counters["floor_frames"] = floorMs / kFrameMs;
    state.counters["goal_frames"] = goal;
    state.counters["storm_goal_frames"] = stormGoal;
    state.counters["storm_rss_mb"] = stormRssMb;
    state.counters["tftp_rss_mb"] = tftpRssMb;
    state.counters["rss_goal_mb"] = 40;
    if (worst)
        state.SetLabel(worst->name + " (" + worst->where + "); over goal: " + (over.empty() ? "none" : over));
    setPromptService(previous);
}

BENCHMARK(BM_OperatorSession)
    ->ArgName("answering0_slow1_silent2")
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

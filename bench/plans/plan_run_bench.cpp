// Running a plan of 64 window steps (command lines to the wall controller) and one step of
// 128 matrix routes, through the device manager over UDP to the controller and matrix
// emulators, as a ratio to the sum of the devices' reply times: the same command frames
// sent one by one on a bare socket to the same emulators, each waited for, measured in the
// same run. Both emulators answer after a fixed delay, as devices on a real link would.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "matrix_emulator/front_ends.h"
#include "plans/plan_runner.h"

#include "bench_support.h"
#include "plans/bench_plan_devices.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

using namespace vx;
using namespace vx::plans;

constexpr int kWindowSteps = 64;
constexpr int kRoutes = 128;
constexpr int kReplyDelayMs = 5;

// One frame on a bare socket, until its answer came; the seconds it took.
double bareExchange(QUdpSocket& socket, const QByteArray& frame, quint16 port, bool* answered) {
    while (socket.hasPendingDatagrams())
        socket.receiveDatagram();
    QElapsedTimer t;
    t.start();
    socket.writeDatagram(frame, QHostAddress::LocalHost, port);
    *answered = bench::spinUntil([&] { return socket.hasPendingDatagrams(); });
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_PlanOf64WindowsAnd128Routes(benchmark::State& state) {
    emu::ControllerEmulator controller(emu::defaultState());
    emu::EmulatorOptions o;
    o.udpPort = 0;
    if (!controller.start(o)) {
        state.SkipWithError("controller emulator did not start");
        return;
    }
    controller.faults().setFor(QStringLiteral("open"), emu::FaultRule::delayed(kReplyDelayMs));
    matrixemu::MatrixEmulatorCore matrixCore(64, kRoutes);
    matrixCore.faults.delayMs = kReplyDelayMs;
    matrixemu::UdpFrontEnd matrixUdp(matrixCore);
    if (!matrixUdp.bind(QHostAddress::LocalHost, 0, nullptr)) {
        state.SkipWithError("matrix emulator did not start");
        return;
    }

    auto links = std::make_shared<StaticLinkSettings>();
    links->ctl.netIP = QStringLiteral("127.0.0.1");
    links->ctl.remotePort = controller.udpPort();
    bench::linkVgaMatrix(*links, matrixUdp.port());
    DeviceMagr::Options mo;
    mo.settings = links;
    mo.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(mo));
    magr.setActive(true);
    if (!magr.connectNet(0, controller.udpPort(), 0, QStringLiteral("127.0.0.1"), false)) {
        state.SkipWithError("no link to the controller emulator");
        clearMatrixObjs();
        return;
    }

    bench::BenchPlanDevices devices(magr, *links);
    plantest::FakePlanClock clock;
    ProjectHelper helper(devices, clock);
    Project& plan = helper.root().add<Project>();
    bench::addWindowSteps(plan, kWindowSteps, 8);
    bench::addRouteStep(plan, kRoutes);
    helper.rebuildProjectList();

    double planSeconds = 0;
    double replySeconds = 0;
    qsizetype commands = 0;
    QUdpSocket bare;
    bare.bind(QHostAddress::LocalHost, 0);
    for (auto _ : state) {
        devices.sent.clear();
        QElapsedTimer t;
        t.start();
        // The plan's steps complete through queued exchanges: it ran once the runner is idle.
        if (helper.callProjectAt(0) != CallResult::Ran ||
            !bench::spinUntil([&helper] { return !helper.isBusy(); })) {
            state.SkipWithError("the plan did not run");
            break;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        planSeconds += seconds;

        state.PauseTiming();
        commands = qsizetype(devices.sent.size());
        for (const auto& [kind, bytes] : devices.sent) {
            const quint16 port = kind == ComType::ctCtrl ? controller.udpPort() : matrixUdp.port();
            bool answered = false;
            replySeconds += bareExchange(bare, bytes, port, &answered);
            if (!answered) {
                state.SkipWithError("a device did not answer");
                break;
            }
        }
        state.ResumeTiming();
    }
    clearMatrixObjs();
    if (matrixCore.routeOf(kRoutes) != (kRoutes * 5) % 64 + 1)
        state.SkipWithError("the routes did not reach the matrix");
    if (replySeconds > 0)
        state.counters["ratio_to_reply_time"] = planSeconds / replySeconds;
    state.counters["commands"] = double(commands);
}

BENCHMARK(BM_PlanOf64WindowsAnd128Routes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

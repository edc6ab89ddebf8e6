// The remote-control web service over loopback HTTP, as ratios to a bare HTTP exchange on
// the same server measured in the same run (the operations list page, answered on the
// server's thread without the hop to the window's thread):
//  - calls per second of a read-only operation (GetWindowCount);
//  - latency of CreateWindow until the controller emulator holds the window (the window
//    command goes out through the device manager's send queue, as the console sends it).

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/window_commands.h"
#include "remote/fake_console.h"
#include "remote/remote_servers.h"
#include "soap_client/soap_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

using namespace vx;

constexpr int kBatch = 20;

// Runs `work` on a worker thread while this thread turns its event loop (it is the
// window's thread of the server); false after ten seconds.
bool runOffThread(const std::function<void()>& work) {
    QFutureWatcher<void> watcher;
    bool finished = false;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, [&] { finished = true; });
    watcher.setFuture(QtConcurrent::run(work));
    QElapsedTimer t;
    t.start();
    while (!finished && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return finished;
}

tools::HttpCall bareExchange(quint16 port) {
    tools::HttpCall call;
    call.port = port;
    call.method = "GET";
    call.path = "/";
    return call;
}

// Seconds per exchange of a batch; negative when one failed.
double timeBatch(const std::function<bool()>& exchange) {
    double seconds = -1;
    runOffThread([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBatch; ++i) {
            if (!exchange())
                return;
        }
        seconds = double(t.nsecsElapsed()) / 1e9 / kBatch;
    });
    return seconds;
}

// Starts the service over the console on loopback; false (with the benchmark skipped) when
// it does not start.
bool startService(remote::SoapServer& server, remote::Console& console, benchmark::State& state) {
    remote::AccessSettings s;
    s.servicePort = 0;
    server.setConsole(&console);
    if (server.start(s).ok)
        return true;
    state.SkipWithError("the service did not start");
    return false;
}

void BM_ReadOnlyCallsPerSecond(benchmark::State& state) {
    remote::test::FakeConsole console;
    remote::SoapServer server;
    if (!startService(server, console, state))
        return;
    const quint16 port = server.port();
    const QByteArray envelope = remote::encodeRequest(
        remote::operationSpec(remote::Op::GetWindowCount), {});
    double call = 0;
    double bare = 0;
    for (auto _ : state) {
        const double c = timeBatch(
            [&] { return tools::soapCall(QStringLiteral("127.0.0.1"), port, envelope).status == 200; });
        const double b = timeBatch([&] { return tools::httpExchange(bareExchange(port)).status == 200; });
        if (c < 0 || b < 0) {
            state.SkipWithError("an exchange failed");
            return;
        }
        state.SetIterationTime(c);
        call += c;
        bare += b;
    }
    state.counters["calls_per_second"] = double(state.iterations()) / call;
    state.counters["ratio_to_bare_exchange"] = call / bare;
}
BENCHMARK(BM_ReadOnlyCallsPerSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Opens windows on the controller emulator through the device manager.
class EmulatorConsole : public remote::test::FakeConsole {
public:
    explicit EmulatorConsole(DeviceMagr& magr) : magr_(magr) {}
    int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                   int height) override {
        WindowPlacement p;
        p.wndId = wndId;
        p.channel = channel;
        p.subChannel = subChannel;
        p.wndRect = Rect::fromSize(left, top, width, height);
        return WindowCommands(magr_).openWindow(0, p) >= 0 ? wndId : -1;
    }

private:
    DeviceMagr& magr_;
};

void BM_CreateWindowLatency(benchmark::State& state) {
    emu::ControllerEmulator emulator(emu::defaultState());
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
    EmulatorConsole console(magr);
    remote::SoapServer server;
    if (!startService(server, console, state))
        return;
    const quint16 port = server.port();
    double latency = 0;
    double bare = 0;
    int left = 0;
    for (auto _ : state) {
        left = left == 0 ? 1920 : 0;  // each call moves window 5, so the emulator's state changes
        const QByteArray envelope = remote::encodeRequest(
            remote::operationSpec(remote::Op::CreateWindow),
            {remote::SoapValue::ofInt(5), remote::SoapValue::ofInt(1), remote::SoapValue::ofInt(0),
             remote::SoapValue::ofInt(left), remote::SoapValue::ofInt(0),
             remote::SoapValue::ofInt(1920), remote::SoapValue::ofInt(1080)});
        QElapsedTimer t;
        t.start();
        int status = 0;
        QFutureWatcher<void> watcher;
        watcher.setFuture(QtConcurrent::run(
            [&] { status = tools::soapCall(QStringLiteral("127.0.0.1"), port, envelope).status; }));
        const auto held = [&] {
            const emu::Window* w = emulator.state().walls[0].findWindow(5);
            return w && w->rect.left == left;
        };
        QElapsedTimer limit;
        limit.start();
        while ((!held() || !watcher.isFinished()) && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (status != 200 || !held()) {
            state.SkipWithError("the window did not reach the emulator");
            return;
        }
        state.SetIterationTime(seconds);
        latency += seconds;
        const double b = timeBatch([&] { return tools::httpExchange(bareExchange(port)).status == 200; });
        if (b < 0) {
            state.SkipWithError("a bare exchange failed");
            return;
        }
        bare += b;
    }
    state.counters["ratio_to_bare_exchange"] = latency / bare;
}
BENCHMARK(BM_CreateWindowLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

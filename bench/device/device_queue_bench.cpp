// The controller's send queue against the controller emulator: frames per second with one
// frame in flight, and the time from queuing a frame to its bytes reaching the controller.
// Over UDP loopback the time is given as a ratio to the queue's 10 ms tick; over a
// pseudo-terminal at 115200 baud as a ratio to the wire time of the frame's bytes.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using namespace vx;

constexpr int kBaud = 115200;
const QByteArray kFrame = "<open,1,1,0,0,0,1920,1080>";

enum class Link { Udp, Serial };

struct Rig {
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    int finished = 0;
    bool ok = false;

    explicit Rig(Link link) {
        emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.pty = link == Link::Serial;
        if (!emulator->start(o))
            return;
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.remotePort = emulator->udpPort();
        settings->ctl.netSelect = link == Link::Udp;
        settings->ctl.comSelect = link == Link::Serial;
        settings->ctl.comName = emulator->ptyPath();
        settings->ctl.comBaund = kBaud;
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                         [this](const QueuedFrameResult&) { ++finished; });
        ok = link == Link::Udp
                 ? magr->connectNet(0, emulator->udpPort(), 0, QStringLiteral("127.0.0.1"), false)
                 : magr->openComPorts(nullptr);
    }
};

// The bytes of the confirming reply "<OPEN,OK>".
constexpr int kReplySize = 9;

void queueThroughput(benchmark::State& state, Link link) {
    Rig rig(link);
    if (!rig.ok) {
        state.SkipWithError("no link to the emulator");
        return;
    }
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        const int before = rig.finished;
        rig.magr->queueCommand(kFrame, 2000);
        if (!bench::spinUntil([&] { return rig.finished > before; })) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The time one confirmed frame takes, against the same yardsticks as the latency.
    const double perFrame =
        state.iterations() ? double(t.nsecsElapsed()) / 1e9 / double(state.iterations()) : 0;
    if (link == Link::Udp)
        state.counters["ratio_to_10ms_tick"] = perFrame / (DeviceMagr::kQueueTickMs / 1000.0);
    else
        state.counters["ratio_to_wire_time"] =
            perFrame / bench::wireSeconds(kFrame.size() + kReplySize, kBaud);
}

void enqueueToController(benchmark::State& state, Link link) {
    Rig rig(link);
    if (!rig.ok) {
        state.SkipWithError("no link to the emulator");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const int before = rig.emulator->totalFrames();
        QElapsedTimer t;
        t.start();
        rig.magr->queueCommand(kFrame, 2000);
        if (!bench::spinUntil([&] { return rig.emulator->totalFrames() > before; })) {
            state.SkipWithError("frame never arrived");
            return;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        state.PauseTiming();
        // One frame in flight at a time: the loop turns until the link is idle.
        QElapsedTimer idle;
        idle.start();
        while (rig.magr->isBusy() && idle.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    if (link == Link::Udp) {
        state.counters["ratio_to_10ms_tick"] = mean / (DeviceMagr::kQueueTickMs / 1000.0);
    } else {
        state.counters["ratio_to_wire_time"] = mean / bench::wireSeconds(kFrame.size(), kBaud);
    }
}

void BM_QueueThroughputUdp(benchmark::State& s) {
    queueThroughput(s, Link::Udp);
}
void BM_QueueThroughputSerial115200(benchmark::State& s) {
    queueThroughput(s, Link::Serial);
}
void BM_EnqueueToSocketUdp(benchmark::State& s) {
    enqueueToController(s, Link::Udp);
}
void BM_EnqueueToWireSerial115200(benchmark::State& s) {
    enqueueToController(s, Link::Serial);
}

BENCHMARK(BM_QueueThroughputUdp)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueueThroughputSerial115200)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnqueueToSocketUdp)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnqueueToWireSerial115200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

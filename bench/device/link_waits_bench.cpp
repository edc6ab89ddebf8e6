// The window's longest stall while the device links send, in frames of 16.7 ms, with the
// longest stall of the idle loop for the same time measured in the same run as the floor
// (ratio_to_floor). Goal: at most one frame while answering, two under faults.
//
//   - BM_SerialPageAt9600: a 270-byte logo page written to a serial port at 9,600 baud whose
//     far side (a pseudo-terminal) reads at the line's pace, ten bytes each 10.4 ms, until
//     every byte arrived; then the same with the far side gone (a fault), until the port
//     reported the failed write or the lost line.
//   - BM_FramesToAHostName: 200 controller frames to a host name whose look-up takes 500 ms
//     (the window's loop turns meanwhile), until every frame reached a loopback peer; then
//     the same against a look-up that fails after 500 ms (a fault): every frame is failed.
#include "foundation/device/com_port_pool.h"
#include "foundation/device/controller_net_link.h"
#include "foundation/device/monotonic_clock.h"
#include "stall_probe.h"
#include "emulator_links/emulator_links.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {

constexpr int kIdleFloorMs = 1000;

double idleFloorMs() {
    bench::StallProbe probe;
    probe.setPhase("idle");
    probe.start();
    bench::turnFor(kIdleFloorMs);
    return probe.stop();
}

// The far side of a serial line reading at 9,600 baud on a thread of its own.
class PacedLine {
public:
    PacedLine() {
        const std::optional<emulinks::RawPty> pty = emulinks::openRawPty();
        if (!pty)
            return;
        master_ = pty->master;
        path_ = pty->slavePath;
        ::close(pty->slave);  // the port under test holds the only other end
        reader_ = std::thread([this] { read(); });
    }
    ~PacedLine() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        if (master_ >= 0)
            ::close(master_);
    }
    QString path() const { return path_; }
    qsizetype received() const { return received_.load(); }
    // The far side goes away: the port's line is gone.
    void cut() {
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        ::close(master_);
        master_ = -1;
    }

private:
    void read() {
        char buf[10];
        while (!stop_) {
            const ssize_t n = ::read(master_, buf, sizeof buf);  // ten bytes: 10.4 ms of line
            if (n > 0)
                received_ += n;
            std::this_thread::sleep_for(std::chrono::microseconds(10417));
        }
    }
    int master_ = -1;
    QString path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<qsizetype> received_{0};
};

void BM_SerialPageAt9600(benchmark::State& state) {
    const bool fault = state.range(0) != 0;
    const QByteArray page = QByteArray("<LOGO,1,") + QByteArray(270 - 10, 'L') + ">\r";
    bench::StallSums sums;
    double wire = 0;
    int arrived = 0, failures = 0;
    for (auto _ : state) {
        const double floor = idleFloorMs();
        PacedLine line;
        ComPortPool pool(steadyClock());
        SerialLineSettings s;
        s.portName = line.path();
        s.baudRate = 9600;
        if (line.path().isEmpty() || !pool.addComPort(0, s)) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        int failed = 0;
        // A cut line is reported as a failed write or, once the port sees its line gone, as
        // the port's loss.
        QObject::connect(&pool, &ComPortPool::writeFailed, [&] { ++failed; });
        QObject::connect(&pool, &ComPortPool::portLost, [&] { ++failed; });
        ComObject* port = pool.ports().first();
        bench::StallProbe probe;
        probe.setPhase("send");
        probe.start();
        QElapsedTimer t;
        t.start();
        if (fault)
            line.cut();  // the device unplugged before the page
        const bool queued = port->write(page);
        if (fault) {
            bench::turnUntil([&] { return failed > 0; }, 5000);
            bench::turnFor(300);  // the page's wire time: the loop goes on after the failure
        } else {
            bench::turnUntil([&] { return line.received() >= page.size(); }, 5000);
        }
        wire += double(t.elapsed());
        sums.add(floor, probe);
        arrived += (queued && line.received() >= page.size()) ? 1 : 0;
        failures += failed > 0 ? 1 : 0;
    }
    if (sums.runs == 0)
        return;
    if (!fault && arrived != sums.runs)
        state.SkipWithError("the page did not arrive whole");
    if (fault && failures != sums.runs)
        state.SkipWithError("the cut line was not reported");
    sums.report(state);
    state.counters["send_ms"] = wire / sums.runs;
}
BENCHMARK(BM_SerialPageAt9600)->ArgName("fault")->Arg(0)->Arg(1)->Iterations(3)->Unit(
    benchmark::kMillisecond);

void BM_FramesToAHostName(benchmark::State& state) {
    const bool fault = state.range(0) != 0;
    constexpr int kFrames = 200;
    bench::StallSums sums;
    int complete = 0;
    for (auto _ : state) {
        const double floor = idleFloorMs();
        QUdpSocket peer;
        peer.bind(QHostAddress::LocalHost, 0);
        int got = 0;
        QObject::connect(&peer, &QUdpSocket::readyRead, [&] {
            while (peer.hasPendingDatagrams()) {
                peer.receiveDatagram(1024);
                ++got;
            }
        });
        ControllerNetLink::Options options;
        options.adapters = [] { return QList<BroadcastAdapter>{}; };
        options.lookup = [fault](const QString&, QObject* context, HostResolver::Answer answer) {
            QTimer::singleShot(500, context, [answer = std::move(answer), fault] {
                if (fault)
                    answer({}, QStringLiteral("Host not found"));
                else
                    answer({QHostAddress::LocalHost}, {});
            });
        };
        ControllerNetLink link(steadyClock(), options);
        link.bindCtrlSocket(0);
        int failed = 0;
        QObject::connect(&link, &ControllerNetLink::sendFailed, [&] { ++failed; });
        bench::StallProbe probe;
        probe.setPhase("send");
        probe.start();
        for (int i = 0; i < kFrames; ++i) {
            NetSendRequest r;
            r.frame = "<RWIN," + QByteArray::number(i) + ">";
            r.monitorData = r.frame;
            r.kindText = QStringLiteral("->");
            r.ctl.netIP = QStringLiteral("wall-controller.lan");
            r.ctl.remotePort = peer.localPort();
            link.send(r);
            if (i % 20 == 19)
                bench::turnFor(10);  // an operator's pace: the loop turns between frames
        }
        bench::turnUntil([&] { return (fault ? failed : got) >= kFrames; }, 10000);
        sums.add(floor, probe);
        complete += (fault ? failed : got) >= kFrames ? 1 : 0;
    }
    if (sums.runs == 0)
        return;
    if (complete != sums.runs)
        state.SkipWithError(fault ? "not every frame was failed" : "not every frame arrived");
    sums.report(state);
}
BENCHMARK(BM_FramesToAHostName)->ArgName("fault")->Arg(0)->Arg(1)->Iterations(3)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace vx

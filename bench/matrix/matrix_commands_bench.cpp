// Matrix commands: how many 64-output multi-switch commands the widest protocol (TRICOLOR
// HEX, 64 switches per frame) builds per second, as a ratio to copying the same bytes into
// a fresh byte string (the floor, measured in the same run); and the time from a switch
// request, made as the console makes it (a queued exchange), to the last byte reaching the
// matrix emulator over a pseudo-terminal paced at 9600 baud, as a ratio to the time the same
// bytes written straight into that pseudo-terminal take to reach the emulator (the floor,
// measured in the same run). The switch checks that its frame reached the emulator, that the
// emulator's answer came back to the console, and that no device exchange was answered as
// failed without waiting.

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/monitor/monitor_data_list.h"
#include "matrix_emulator/front_ends.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <numeric>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace vx;

constexpr int kBaud = 9600;
constexpr int kOutputs = 64;

struct Routes {
    std::vector<int> inputs;
    std::vector<int> outputs;
    Routes() : inputs(kOutputs), outputs(kOutputs) {
        std::iota(outputs.begin(), outputs.end(), 1);
        for (int i = 0; i < kOutputs; ++i)
            inputs[size_t(i)] = (i * 7) % 64 + 1;
    }
};

// The floor: the same number of bytes appended one by one, without any check.
double floorSecondsPerCommand(qsizetype bytes) {
    constexpr int kRounds = 20000;
    QElapsedTimer t;
    t.start();
    qsizetype sink = 0;
    for (int r = 0; r < kRounds; ++r) {
        QByteArray b;
        for (qsizetype i = 0; i < bytes; ++i)
            b.append(char(i + r));
        sink += b.size();
        benchmark::DoNotOptimize(b);
    }
    benchmark::DoNotOptimize(sink);
    return double(t.nsecsElapsed()) / 1e9 / kRounds;
}

void BM_MultiSwitch64Commands(benchmark::State& state) {
    const auto driver = matrix::matrixRegistry().create(QStringLiteral("TRICOLORHEX"));
    const Routes r;
    qsizetype size = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        const MatrixCmd cmd =
            driver->getMultiSwitchCmd(1, 0xA0, r.inputs, r.outputs, 0, kOutputs - 1);
        size = cmd.bytes.size();
        benchmark::DoNotOptimize(cmd);
    }
    const double perCommand =
        state.iterations() ? double(t.nsecsElapsed()) / 1e9 / double(state.iterations()) : 0;
    state.counters["commands_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio_to_copy_floor"] = perCommand / floorSecondsPerCommand(size);
}

// A pseudo-terminal paced at a baud rate: what is written to its slave side reaches the
// emulator byte by byte, each byte no earlier than its wire time (ten bits) after the one
// before, as a serial line at that rate carries it. The emulator's answers go back at once.
class PacedPty : public QObject {
public:
    PacedPty(matrixemu::MatrixEmulatorCore& core, int baud) : core_(core), byteNs_(10e9 / baud) {
        port_.received = [this](const QByteArray& bytes) {
            const qint64 now = clock_.nsecsElapsed();
            for (char b : bytes) {
                due_ = qMax(due_, double(now)) + byteNs_;
                pending_.push_back({b, qint64(due_)});
            }
            release();
        };
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { release(); });
        clock_.start();
    }
    bool open(QString* error) { return port_.open(error); }
    QString slavePath() const { return port_.slavePath(); }
    // Bytes handed to the emulator since the start.
    qint64 released() const { return released_; }

private:
    struct Byte {
        char value;
        qint64 dueNs;
    };
    void release() {
        const qint64 now = clock_.nsecsElapsed();
        QByteArray ready;
        while (!pending_.empty() && pending_.front().dueNs <= now) {
            ready.append(pending_.front().value);
            pending_.pop_front();
        }
        if (!ready.isEmpty()) {
            released_ += ready.size();
            matrixemu::answerBytes(
                core_, framer_, ready, QStringLiteral("paced pty"),
                [this](const QByteArray& answer) { port_.write(answer); }, this);
        }
        if (!pending_.empty()) {
            const qint64 waitNs = pending_.front().dueNs - clock_.nsecsElapsed();
            timer_.start(int(qMax<qint64>(0, (waitNs + 999999) / 1000000)));
        }
    }

    matrixemu::MatrixEmulatorCore& core_;
    matrixemu::Framer framer_;
    emulinks::PtyPort port_;
    QElapsedTimer clock_;
    QTimer timer_;
    std::deque<Byte> pending_;
    double byteNs_;
    double due_ = 0;
    qint64 released_ = 0;
};

// Counts the warnings of device exchanges asked for on the window's thread and answered as
// failed without waiting, while it exists.
class FailedWaitWatch {
public:
    FailedWaitWatch() {
        count() = 0;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (text.contains(QStringLiteral("answered as failed without waiting")))
                    ++count();
                if (previousHandler())
                    previousHandler()(type, context, text);
            });
        previousHandler() = previous_;
    }
    ~FailedWaitWatch() { qInstallMessageHandler(previous_); }
    static int& count() {
        static int n = 0;
        return n;
    }

private:
    static QtMessageHandler& previousHandler() {
        static QtMessageHandler h = nullptr;
        return h;
    }
    QtMessageHandler previous_ = nullptr;
};

// Answers read by the console from the VGA matrix's link so far.
int answersRead() {
    int n = 0;
    for (const MonitorRecord& r : monitorDataList().records()) {
        if (r.kindText.startsWith(QStringLiteral("<-")))
            ++n;
    }
    return n;
}

void BM_SwitchToLastByteSerial9600(benchmark::State& state) {
    FailedWaitWatch watch;
    matrixemu::MatrixEmulatorCore core(64, 64);
    PacedPty pty(core, kBaud);
    QString error;
    if (!pty.open(&error)) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    auto settings = std::make_shared<StaticLinkSettings>();
    MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
    vga.valid = true;
    vga.devAddr = 1;
    vga.comSet.comType = link_kind::kSerial;
    vga.comSet.comName = pty.slavePath();
    vga.comSet.comBaund = kBaud;
    vga.comSet.delay = 200;  // the wait for the answer, not measured
    setMatrixObj(ComType::ctMatrixVga,
                 matrix::matrixRegistry().create(QStringLiteral("Korvane")));
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    if (!magr.openComPorts(nullptr)) {
        clearMatrixObjs();
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    // The floor's writer: a second handle on the same slave side.
    const int floorFd = ::open(pty.slavePath().toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
    if (floorFd < 0) {
        clearMatrixObjs();
        state.SkipWithError("cannot open the pseudo-terminal for the floor");
        return;
    }
    double total = 0;
    double floorTotal = 0;
    int n = 0;
    const char* failure = nullptr;
    for (auto _ : state) {
        const int output = n % 64 + 1;
        const int input = (n * 5) % 64 + 1;
        ++n;
        const int framesBefore = core.framesReceived();
        const qint64 releasedBefore = pty.released();
        const int answersBefore = answersRead();
        std::optional<int> result;
        QElapsedTimer t;
        t.start();
        if (!magr.switchMatrixLater(ComType::ctMatrixVga, 0xA0, MatrixRoute{input, 0, output, 1},
                                    nullptr, [&result](int r) { result = r; })) {
            failure = "the switch was refused";
            break;
        }
        if (!bench::spinUntil([&] { return core.framesReceived() > framesBefore; })) {
            failure = "the switch never reached the emulator";
            break;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        const QByteArray frame = QByteArray::number(input) + ',' + QByteArray::number(output) +
                                 ",1,D,V";
        if (pty.released() - releasedBefore != frame.size() || core.routeOf(output) != input) {
            failure = "the emulator got another frame than the switch";
            break;
        }
        if (!bench::spinUntil([&] { return result.has_value(); }) || *result != 0 ||
            answersRead() <= answersBefore) {
            failure = "the emulator's answer did not come back";
            break;
        }
        if (FailedWaitWatch::count() > 0 || magr.ownerThreadWaits() > 0) {
            failure = "a device exchange was answered as failed without waiting";
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;

        // The floor: the same bytes written straight into the paced pseudo-terminal.
        const qint64 floorBefore = pty.released();
        QElapsedTimer f;
        f.start();
        if (::write(floorFd, frame.constData(), size_t(frame.size())) != frame.size() ||
            !bench::spinUntil([&] { return pty.released() - floorBefore >= frame.size(); })) {
            failure = "the floor's bytes never reached the emulator";
            break;
        }
        floorTotal += double(f.nsecsElapsed()) / 1e9;
        // Its answer is not the console's: it goes before the next switch.
        bench::spinUntil([&] { return !magr.isBusy(); });
    }
    ::close(floorFd);
    clearMatrixObjs();
    if (failure) {
        state.SkipWithError(failure);
        return;
    }
    if (n > 0 && floorTotal > 0)
        state.counters["ratio_to_paced_wire_floor"] = total / floorTotal;
}

BENCHMARK(BM_MultiSwitch64Commands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchToLastByteSerial9600)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Matrix commands: how many 64-output multi-switch commands the widest protocol (TRICOLOR
// HEX, 64 switches per frame) builds per second, as a ratio to copying the same bytes into
// a fresh byte string (the floor, measured in the same run); and the time from a switch
// request to the last byte reaching the matrix emulator on a 9600-baud pseudo-terminal, as
// a ratio to the wire time of those bytes.

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "matrix_emulator/front_ends.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <numeric>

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

void BM_SwitchToLastByteSerial9600(benchmark::State& state) {
    matrixemu::MatrixEmulatorCore core(64, 64);
    matrixemu::PtyFrontEnd pty(core);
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
    vga.comSet.delay = 1;  // the reply wait is not what is measured
    setMatrixObj(ComType::ctMatrixVga,
                 matrix::matrixRegistry().create(QStringLiteral("TRICOLOR3")));
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    if (!magr.openComPorts(nullptr)) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    double total = 0;
    qsizetype bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const int output = n % 64 + 1;
        const int input = (n * 5) % 64 + 1;
        ++n;
        const int before = core.framesReceived();
        QElapsedTimer t;
        t.start();
        magr.switchMatrix(ComType::ctMatrixVga, 0xA0, MatrixRoute{input, 0, output, 1});
        if (!bench::spinUntil([&] { return core.framesReceived() > before; })) {
            state.SkipWithError("switch never arrived");
            break;
        }
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        bytes = QByteArray("<" + QByteArray::number(input) + "," + QByteArray::number(output) +
                           ",1,D,V>")
                    .size();
    }
    clearMatrixObjs();
    const double mean = state.iterations() ? total / double(state.iterations()) : 0;
    state.counters["ratio_to_wire_time"] = mean / bench::wireSeconds(bytes, kBaud);
}

BENCHMARK(BM_MultiSwitch64Commands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchToLastByteSerial9600)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

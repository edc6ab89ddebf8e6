// The codec client against the codec emulator: commands per second over HTTP, as a ratio to a
// bare HTTP/1.0 exchange with the same emulator measured in the same run; and the spread of
// arrival times of one apply sent to 16 cards at once (the synchronous switch), as a ratio to
// the time of one command.

#include "codec_emulator/codec_emulator.h"
#include "codec_emulator/codec_forward.h"
#include "codecs/decoder_helper.h"
#include "codecs/send_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>

namespace {

using namespace vx;

constexpr int kCards = 16;

QList<QHostAddress> cardAddresses() {
    QList<QHostAddress> out;
    for (int i = 0; i < kCards; ++i)
        out << QHostAddress(QStringLiteral("127.0.0.%1").arg(31 + i));
    return out;
}

// Seconds per bare exchange (connect, POST, read to close) with the emulator.
double bareExchangeSeconds(codecemu::RunningCodecEmulator& run, int rounds) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        codecemu::postToCodec(QStringLiteral("127.0.0.31"), run.port(), R"({"MsgType":102})");
    return double(t.nsecsElapsed()) / 1e9 / rounds;
}

void BM_CodecCommandsPerSecond(benchmark::State& state) {
    codecemu::RunningCodecEmulator run(cardAddresses(), 0);
    if (!run.started()) {
        state.SkipWithError("no emulator");
        return;
    }
    const double floor = bareExchangeSeconds(run, 50);
    codecs::DecoderHelper d;
    d.baseUrl = codecs::codecBaseUrl(QStringLiteral("127.0.0.31"), run.port());
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        if (d.reboot() != 0) {
            state.SkipWithError("command failed");
            return;
        }
    }
    const double perCommand = double(t.nsecsElapsed()) / 1e9 / double(state.iterations());
    state.counters["commands_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ratio_to_bare_exchange"] = perCommand / floor;
}

void BM_SynchronousApplySpread(benchmark::State& state) {
    codecemu::RunningCodecEmulator run(cardAddresses(), 0);
    if (!run.started()) {
        state.SkipWithError("no emulator");
        return;
    }
    const double oneCommand = bareExchangeSeconds(run, 20);
    double worstSpread = 0;
    double totalSpread = 0;
    for (auto _ : state) {
        run.emulator().clearRequests();
        {
            codecs::SendBatch batch;
            for (const QHostAddress& a : cardAddresses()) {
                codecs::SendJob j;
                j.url = codecs::codecBaseUrl(a.toString(), run.port());
                j.mode = codecs::SendMode::Apply;
                batch.start(j);
            }
            batch.waitAll(5000);
        }
        const auto log = run.emulator().requests();
        if (log.size() != kCards) {
            state.SkipWithError("an apply did not arrive");
            return;
        }
        const auto [lo, hi] = std::minmax_element(
            log.begin(), log.end(),
            [](const auto& a, const auto& b) { return a.arrivalNs < b.arrivalNs; });
        const double spread = double(hi->arrivalNs - lo->arrivalNs) / 1e9;
        worstSpread = std::max(worstSpread, spread);
        totalSpread += spread;
    }
    state.counters["spread_ms"] = totalSpread / double(state.iterations()) * 1000.0;
    state.counters["worst_spread_ms"] = worstSpread * 1000.0;
    state.counters["spread_ratio_to_one_command"] =
        totalSpread / double(state.iterations()) / oneCommand;
}

BENCHMARK(BM_CodecCommandsPerSecond)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynchronousApplySpread)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

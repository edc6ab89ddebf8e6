// The codec client against the codec emulator: commands per second over HTTP, as a ratio to a
// bare HTTP/1.0 exchange with the same emulator measured in the same run; and the spread of
// arrival times of one apply sent to 16 cards at once (the synchronous switch of the scene
// tour), against a frame and against the least spread of requests written in one row.

#include "codec_emulator/codec_emulator.h"
#include "codec_emulator/codec_forward.h"
#include "codecs/decoder_helper.h"
#include "codecs/codec_http.h"
#include "codecs/scene_tour.h"
#include "codecs/send_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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

// Busy threads on every core while they live, as a parallel build would keep them.
class CoreLoad {
public:
    explicit CoreLoad(bool on) {
        if (!on)
            return;
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            threads_.emplace_back([this] {
                std::uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(x = x * 6364136223846793005ULL + 1);
            });
        }
    }
    ~CoreLoad() {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Spread of the arrival times in the emulator's log (first to last), in seconds; -1 when not
// every card got its request. By default when each card's socket received it; with `handled`
// when the emulator's one thread came to it.
double arrivalSpread(codecemu::CodecEmulator& emulator, bool handled = false) {
    const auto log = emulator.requests();
    if (log.size() != kCards)
        return -1;
    const auto at = [handled](const codecemu::LoggedRequest& r) {
        return handled ? r.handledNs : r.arrivalNs;
    };
    qint64 lo = at(log.front()), hi = lo;
    for (const auto& r : log) {
        lo = std::min(lo, at(r));
        hi = std::max(hi, at(r));
    }
    return double(hi - lo) / 1e9;
}

// The floor: the same 16 applies written in one row from one thread over connections opened
// beforehand, the least spread any sender gets from this emulator (median of 10 rounds).
double floorSpread(codecemu::RunningCodecEmulator& run) {
    std::vector<double> spreads;
    for (int round = 0; round < 10; ++round) {
        run.emulator().clearRequests();
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<QByteArray> requests;
        for (const QHostAddress& a : cardAddresses()) {
            auto s = std::make_unique<QTcpSocket>();
            s->connectToHost(a, run.port());
            if (!s->waitForConnected(3000))
                return -1;
            requests.push_back(codecs::httpPostRequest(
                codecs::codecBaseUrl(a.toString(), run.port()), R"({"MsgType":134})", 0));
            sockets.push_back(std::move(s));
        }
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            sockets[i]->write(requests[i]);
            sockets[i]->flush();
        }
        QElapsedTimer t;
        t.start();
        while (run.emulator().requests().size() < kCards && t.elapsed() < 5000)
            QThread::msleep(1);
        const double spread = arrivalSpread(run.emulator());
        if (spread < 0)
            return -1;
        spreads.push_back(spread);
    }
    std::sort(spreads.begin(), spreads.end());
    return spreads[spreads.size() / 2];
}

// The scene tour's apply to 16 cards at once, as the tour sends it: ratio of the median
// spread to one 60 Hz frame (goal under 1) and of the worst spread to two frames (goal under
// 1); with range(0) = 1 while busy threads load every core.
void BM_SynchronousApplySpread(benchmark::State& state) {
    codecemu::RunningCodecEmulator run(cardAddresses(), 0);
    if (!run.started()) {
        state.SkipWithError("no emulator");
        return;
    }
    const double oneCommand = bareExchangeSeconds(run, 20);
    const double floor = floorSpread(run);
    std::vector<double> spreads;
    std::vector<double> handled;
    {
        CoreLoad load(state.range(0) != 0);
        for (auto _ : state) {
            run.emulator().clearRequests();
            std::vector<codecs::SendJob> jobs;
            for (const QHostAddress& a : cardAddresses()) {
                codecs::SendJob j;
                j.url = codecs::codecBaseUrl(a.toString(), run.port());
                j.mode = codecs::SendMode::Apply;
                jobs.push_back(j);
            }
            codecs::ThreadedTourSender sender;
            sender.runBatch(jobs, 5000);
            const double spread = arrivalSpread(run.emulator());
            if (spread < 0) {
                state.SkipWithError("an apply did not arrive");
                return;
            }
            spreads.push_back(spread);
            handled.push_back(arrivalSpread(run.emulator(), true));
        }
    }
    std::sort(spreads.begin(), spreads.end());
    std::sort(handled.begin(), handled.end());
    const double median = spreads[spreads.size() / 2];
    const double worst = spreads.back();
    constexpr double kFrame = 1.0 / 60.0;
    state.counters["spread_ms"] = median * 1000.0;
    state.counters["worst_spread_ms"] = worst * 1000.0;
    state.counters["frame_ratio"] = median / kFrame;
    state.counters["worst_two_frame_ratio"] = worst / (2 * kFrame);
    state.counters["floor_spread_ms"] = floor * 1000.0;
    state.counters["emulator_handled_spread_ms"] = handled[handled.size() / 2] * 1000.0;
    state.counters["spread_ratio_to_one_command"] = median / oneCommand;
}

BENCHMARK(BM_CodecCommandsPerSecond)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynchronousApplySpread)
    ->ArgName("load")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

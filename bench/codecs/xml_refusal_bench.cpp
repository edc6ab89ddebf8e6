// Refusing hostile XML from outside: a platform's device list nested 200,000 levels deep
// (about 6 MB of text) and a camera's ONVIF answer nested 200,000 levels deep must be refused
// at once, long before the size of the text would take to read. Each reports the time of the
// refusal ("refusal_ms", goal under 50 ms) and its ratio to reading a sound reply of the same
// size (a flat list or answer of as many elements), measured in the same run.

#include "codecs/platforms/platform_getters.h"
#include "codecs/sources/onvif_search.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

namespace {

using namespace vx;
using namespace vx::codecs;

constexpr int kLevels = 200000;

template <typename Fn>
double millis(Fn fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_DeepDeviceListRefused(benchmark::State& state) {
    const QString open = QStringLiteral("<device svrname=\"d\">");
    const QString close = QStringLiteral("</device>");
    const QString deep = QStringLiteral("<Root>") + open.repeated(kLevels) +
                         close.repeated(kLevels) + QStringLiteral("</Root>");
    // As many devices side by side: the same size, read whole.
    const QString flat = QStringLiteral("<Root>") +
                         QString(QStringLiteral("<device svrname=\"d\"/>") + QString(8, u' ')).repeated(kLevels) +
                         QStringLiteral("</Root>");
    PlatformLimits limits;
    limits.maxReplyBytes = 64 << 20;  // the size bound is not what refuses here
    double refusal = 0, floor = 0;
    int refused = 0;
    for (auto _ : state) {
        refusal += millis([&] {
            refused += parsePellanText(deep, {}, {}, limits, {}).code != kFetchOk;
        });
        floor += millis([&] { benchmark::DoNotOptimize(parsePellanText(flat, {}, {}, limits, {})); });
    }
    if (refused != int(state.iterations()))
        state.SkipWithError("a deep list was not refused");
    state.counters["refusal_ms"] = refusal / double(state.iterations());
    state.counters["ratio_to_reading_a_sound_list"] = refusal / floor;
}

void BM_DeepOnvifAnswerRefused(benchmark::State& state) {
    const QByteArray head = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
    const QByteArray tail = "</s:Body></s:Envelope>";
    const QByteArray deep = head + QByteArray("<a>").repeated(kLevels) +
                            QByteArray("</a>").repeated(kLevels) + tail;
    // Elements side by side with some text, the same size (fifteen bytes each, within the
    // answer's element bound).
    const QByteArray flat = head + QByteArray("<a>        </a>").repeated(kLevels * 7 / 15) + tail;
    double refusal = 0, floor = 0;
    int refused = 0;
    for (auto _ : state) {
        refusal += millis([&] { refused += !onvifReadReply(deep).ok; });
        floor += millis([&] { benchmark::DoNotOptimize(onvifReadReply(flat).ok); });
    }
    if (refused != int(state.iterations()))
        state.SkipWithError("a deep answer was not refused");
    state.counters["refusal_ms"] = refusal / double(state.iterations());
    state.counters["ratio_to_reading_a_sound_answer"] = refusal / floor;
}

}  // namespace

BENCHMARK(BM_DeepDeviceListRefused)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeepOnvifAnswerRefused)->Unit(benchmark::kMillisecond)->Iterations(5);

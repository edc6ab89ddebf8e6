// Decoder source import and platform fetch at catalogue scale: 10,000 sources imported from a
// CSV file and from an exchange file, and 10,000 cameras fetched from the camera-list
// platform of the platform emulator. Each reports its time as a ratio to reading and parsing
// the same bytes alone (file read and CSV split; file read and INI decode; HTTP GET and XML
// parse), measured in the same run.

#include "codecs/platforms/platform_proxies.h"
#include "codecs/sources/source_exchange.h"
#include "foundation/app/file_io.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "platform_emulator/platform_emulator.h"

#include <benchmark/benchmark.h>

#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <algorithm>
#include <future>

namespace {

using namespace vx;
using namespace vx::codecs;

constexpr int kRows = 10000;

void fillCatalogue(DecSourceMgr& c) {
    for (int i = 0; i < kRows; ++i) {
        auto s = std::make_unique<DecSource>();
        s->ip = QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
        s->port = 554;
        s->userName = QStringLiteral("admin");
        s->setDispName(QStringLiteral("摄像机 %1").arg(i));
        c.localNode.sources.push_back(c.localSources.add(std::move(s)));
    }
}

template <typename Fn>
double seconds(Fn fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e9;
}

void importBench(benchmark::State& state, const char* ext,
                 const std::function<void(const QByteArray&)>& floorParse) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sources.") + QString::fromLatin1(ext));
    DecSourceMgr source;
    fillCatalogue(source);
    if (!exportSources(file, source, {true})) {
        state.SkipWithError("export failed");
        return;
    }
    double floor = 0;
    double import = 0;
    for (auto _ : state) {
        floor += seconds([&] {
            const auto bytes = readWholeFile(file);
            floorParse(*bytes);
        });
        import += seconds([&] {
            DecSourceMgr into;
            const ImportReport r = importSources(file, into, nullptr, {});
            if (!r.ok || into.localSources.count() != kRows)
                state.SkipWithError("import failed");
        });
    }
    state.counters["rows"] = kRows;
    state.counters["ratio_to_read_and_parse"] = import / floor;
}

void BM_CsvImport10k(benchmark::State& state) {
    importBench(state, "csv", [](const QByteArray& bytes) {
        benchmark::DoNotOptimize(parseCsv(csvFileText(bytes)).size());
    });
}

void BM_DsdatImport10k(benchmark::State& state) {
    importBench(state, "dsdat", [](const QByteArray& bytes) {
        EncryptIniFile ini(QString(), false);
        benchmark::DoNotOptimize(ini.loadFromStream(bytes));
    });
}

// A blocking call on a thread of its own while this thread serves the emulator.
template <typename Fn>
double secondsOnWorker(Fn fn) {
    QElapsedTimer t;
    t.start();
    auto done = std::async(std::launch::async, std::move(fn));
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    done.get();
    return double(t.nsecsElapsed()) / 1e9;
}

// The floor of the platform benchmarks: getting the camera-list page and parsing its XML.
double getAndParseListSeconds(const PlatformLink& link, bool& ok) {
    return secondsOnWorker([&] {
        const HttpTextResult page = httpGetText(harrowfenListUrl(link), {}, nullptr);
        QDomDocument doc;
        ok = page.ok && doc.setContent(page.text);
    });
}

void BM_PlatformFetch10k(benchmark::State& state) {
    platformemu::PlatformEmulator emu;
    emu.cameras = kRows;
    if (!emu.listen(QHostAddress::LocalHost, 0, 0, 0)) {
        state.SkipWithError("no emulator");
        return;
    }
    ServerFetchRequest request;
    request.proxyName = QStringLiteral("Harrowfen");
    request.serverUrl = QStringLiteral("http://127.0.0.1:%1/").arg(emu.httpPort());
    request.userName = QStringLiteral("admin");
    request.password = QStringLiteral("583920");
    PlatformLink link;
    link.host = request.serverUrl;
    link.userName = request.userName;
    link.password = request.password;
    double floor = 0;
    double fetch = 0;
    for (auto _ : state) {
        bool ok = true;
        floor += getAndParseListSeconds(link, ok);
        fetch += secondsOnWorker([&] {
            ServerFetchOutcome out = fetchServerSources(request);
            ok = ok && out.code == kFetchOk && out.fetched->serverSources.count() == kRows;
        });
        if (!ok) {
            state.SkipWithError("fetch failed");
            return;
        }
    }
    state.counters["cameras"] = kRows;
    state.counters["ratio_to_get_and_parse"] = fetch / floor;
}

// The fetch of a large platform: 20,000 fetched cameras merged into a local list that holds
// 20,000 sources, as a ratio to getting and parsing the platform's list of 20,000 cameras
// (the whole merge must cost no more than about the fetch itself), and the part of it that
// runs on the window's thread (copying the identifiers, then taking the merged result) as a
// ratio to one frame (16.7 ms); the rest runs on a worker. Argument 0: the local sources are
// others, so every fetched camera is appended (a first fetch); 1: they are the copies an
// earlier fetch made, so every camera replaces its copy (the fetches after it).
void BM_MergeFetched20k(benchmark::State& state) {
    constexpr int kMany = 20000;
    constexpr double kFrameSeconds = 0.0167;
    const bool refetch = state.range(0) == 1;
    platformemu::PlatformEmulator emu;
    emu.cameras = kMany;
    if (!emu.listen(QHostAddress::LocalHost, 0, 0, 0)) {
        state.SkipWithError("no emulator");
        return;
    }
    PlatformLink link;
    link.host = QStringLiteral("http://127.0.0.1:%1/").arg(emu.httpPort());
    link.userName = QStringLiteral("admin");
    link.password = QStringLiteral("583920");
    const auto sources = [](DecSourceList& list, DecSourceNode& node, const char* prefix) {
        for (int i = 0; i < kMany; ++i) {
            auto s = std::make_unique<DecSource>(QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i));
            s->ip = QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
            s->setDispName(QStringLiteral("Cam %1").arg(i));
            node.sources.push_back(list.add(std::move(s)));
        }
    };
    double floor = 0;
    double window = 0;
    double worker = 0;
    double longestWindow = 0;
    for (auto _ : state) {
        bool ok = true;
        floor += getAndParseListSeconds(link, ok);
        DecSourceMgr catalogue;
        sources(catalogue.localSources, catalogue.localNode, refetch ? "fetched" : "local");
        ServerFetchOutcome out;
        out.code = kFetchOk;
        out.fetched = std::make_unique<DecSourceMgr>();
        sources(out.fetched->localSources, out.fetched->localNode, "fetched");
        sources(out.fetched->serverSources, out.fetched->serverNode, "fetched");
        LocalListCopy copy;
        const double copying = seconds([&] { copy = copyLocalList(catalogue); });
        MergedFetch merged;
        worker += secondsOnWorker([&] { merged = mergeServerFetch(copy, *out.fetched); });
        const double taking = seconds([&] { ok = ok && applyMergedFetch(catalogue, merged, out); });
        window += copying + taking;
        longestWindow = std::max({longestWindow, copying, taking});
        if (!ok || catalogue.localSources.count() != (refetch ? 1 : 2) * kMany) {
            state.SkipWithError("merge failed");
            return;
        }
        // What was replaced is freed on the worker, as the fetcher does.
        secondsOnWorker([&] {
            merged = MergedFetch();
            out.fetched.reset();
        });
    }
    const double runs = double(state.iterations());
    state.counters["sources"] = kMany;
    state.counters["ratio_to_get_and_parse"] = (window + worker) / floor;
    state.counters["window_ms"] = 1000 * window / runs;
    state.counters["worker_ms"] = 1000 * worker / runs;
    state.counters["window_ratio_to_frame"] = window / runs / kFrameSeconds;
    state.counters["longest_window_step_ratio_to_frame"] = longestWindow / kFrameSeconds;
}

BENCHMARK(BM_CsvImport10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DsdatImport10k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlatformFetch10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MergeFetched20k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

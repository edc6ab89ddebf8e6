// The decoder source editor at catalogue scale: a range of 65,024 sources (10.0.0.1-254,
// channels 0-255) added to a list of 10,000. "floor_ratio" compares the editor's add (rows,
// tree items, numbers and the selection of the added rows) with adding the same rows to the
// editor's rows alone, without widgets, measured in the same run.

#include "codecs/source_editor/decoder_source_form.h"
#include "foundation/ini/encrypt_ini_file.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>

namespace {

using namespace vx;
using bench::msOf;
using namespace vx::codecs;

constexpr int kSources = 10000;
constexpr int kRangeRows = 254 * 256;

void fillCatalogue(DecSourceMgr& c) {
    for (int i = 0; i < kSources; ++i) {
        auto s = std::make_unique<DecSource>();
        s->ip = QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
        s->setDispName(QStringLiteral("摄像机 %1").arg(i));
        c.localNode.sources.push_back(c.localSources.add(std::move(s)));
    }
}

BatchAddRequest range() {
    BatchAddRequest q;
    q.ipStart = QStringLiteral("10.0.0.1");
    q.ipEnd = QStringLiteral("10.0.0.254");
    q.channelStart = 0;
    q.channelEnd = 255;
    return q;
}

void BM_SourceEditorAddsARange(benchmark::State& state) {
    QTemporaryDir dir;
    DecSrcFactoryMgr profiles;
    DecSourceMgr catalogue;
    catalogue.factories = &profiles;
    fillCatalogue(catalogue);
    StrmMediaSrvMgr servers;
    EncryptIniFile ini(dir.filePath(QStringLiteral("Config.ini")), false);
    const double floor = bench::fastestMsOf(3, [&] {
        SourceRowTree rows;
        rows.fromCatalogue(catalogue);
        return msOf([&] { rows.batchAdd(nullptr, range()); });
    });
    bench::timeAgainstFloor(state, "add_ms", floor, [&] {
        state.PauseTiming();
        DecoderSourceForm form(catalogue, &profiles, servers, &ini, dir.path());
        form.hooks.batchAdd = [](const DecSrcFactoryMgr*) { return std::optional(range()); };
        state.ResumeTiming();
        bench::TimedRun r{msOf([&] { form.batchAdd(); })};
        if (form.lstList->topLevelItemCount() != kSources + kRangeRows ||
            form.lstList->selectedItems().size() != kRangeRows)
            r.error = "the range was not added and selected";
        return r;
    });
    state.counters["rows"] = kRangeRows;
}
BENCHMARK(BM_SourceEditorAddsARange)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

// The operation-log viewer over a log of 1,000,000 rows (one site's years of operations).
//
// BM_LogViewerOpens: the viewer opens on its latest page (the row count, the page list of
// 50,000 pages and the last page's rows). "floor_ratio" compares that with the count of the
// rows alone, the least an opening must do, measured in the same run.
//
// BM_LogExportKeepsTheWindowLive: "导出到文件" writes every row while the window's loop turns;
// the longest time the loop did not turn is given in frames and as a ratio to the longest gap
// of the same loop turning idle for as long, measured in the same run.

#include "foundation/db/encrypted_database.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/oplog/loginfo_view.h"
#include "foundation/ui/prompt.h"
#include "stall_probe.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

namespace {

using namespace vx;
using bench::msOf;

constexpr int kLogRows = 1000000;
constexpr int kPageRows = 20;

// The log database with kLogRows rows, made once per program.
const QString& logDatabase() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("LogInfo.dat"));
        // Under the console's own key, as the viewer opens it.
        const QByteArray key = LogInfoDBHelper(file).key();
        EncryptedDatabase db;
        QString error;
        if (!db.open(file, key, false, &error) ||
            !db.exec(QStringLiteral(
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                         "INSERT INTO OptActTbl (User, IP, Action, Content, CreateTime, DeleteTime) "
                         "SELECT 'Admin', '10.0.0.' || (i % 200), 'Login', 'SubChannel:' || (i % 64), "
                         "'2026-05-01 10:00:00', '2099-12-31' FROM n"),
                     {kLogRows}, &error))
            return QString();
        return file;
    }();
    return path;
}

void BM_LogViewerOpens(benchmark::State& state) {
    const QString& path = logDatabase();
    if (path.isEmpty()) {
        state.SkipWithError("the log database could not be made");
        return;
    }
    LogInfoDBHelper counter(path);
    int counted = 0;
    const double floor =
        bench::fastestMsOf(3, [&] { return msOf([&] { counted = counter.getRecordCount({}); }); });
    if (counted != kLogRows) {
        state.SkipWithError("the log does not hold its rows");
        return;
    }
    bench::timeAgainstFloor(state, "open_ms", floor, [&] {
        LoginfoView view({QStringLiteral("Admin")}, nullptr, path);
        bench::TimedRun r{msOf([&] { view.showLatest(); })};
        if (view.pageCount() != kLogRows / kPageRows || view.CBoxPageNums->count() != view.pageCount() ||
            view.lstSrvList->topLevelItemCount() != kPageRows)
            r.error = "the viewer did not open on its last page";
        return r;
    });
    state.counters["pages"] = kLogRows / kPageRows;
}
BENCHMARK(BM_LogViewerOpens)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LogExportKeepsTheWindowLive(benchmark::State& state) {
    const QString& path = logDatabase();
    if (path.isEmpty()) {
        state.SkipWithError("the log database could not be made");
        return;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.csv"));
    // The end of the export is told in a box: answered at once.
    const std::shared_ptr<PromptService> previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest& r) { return r.defaultButton; }));
    bench::StallSums sums;
    bench::StallProbe probe;
    for (auto _ : state) {
        LoginfoView view({QStringLiteral("Admin")}, nullptr, path);
        view.setFileChooser([&] { return std::make_optional(std::make_pair(file, 2)); });
        bool ended = false;
        bool ok = false;
        QObject::connect(&view, &LoginfoView::exported, [&](bool result) {
            ended = true;
            ok = result;
        });
        QFile::remove(file);
        QElapsedTimer took;
        took.start();
        probe.start();
        const bool started = view.exportAll();
        const bool done = started && bench::turnUntil([&] { return ended; }, 300000);
        const double stall = probe.stop();
        const int exportMs = int(took.elapsed());
        // The same loop idle for as long: what the machine's load alone costs it.
        probe.start();
        bench::turnFor(std::min(exportMs, 5000));
        const double floor = probe.stop();
        sums.stallMs += stall;
        sums.floorMs += floor;
        ++sums.runs;
        QFile f(file);
        qsizetype lines = 0;
        if (f.open(QIODevice::ReadOnly))
            lines = f.readAll().count('\n');
        if (!done || !ok || lines != kLogRows) {
            setPromptService(previous);
            state.SkipWithError("the export did not write every row");
            return;
        }
        state.counters["export_ms"] = exportMs;
    }
    setPromptService(previous);
    sums.report(state);
}
BENCHMARK(BM_LogExportKeepsTheWindowLive)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

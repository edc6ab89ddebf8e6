// The operation-log viewer over a log of 1,000,000 rows (one site's years of operations).
//
// BM_LogViewerOpens: the viewer opens shown on its latest page, as "日志" opens it (the row
// count, the page list of 50,000 pages, the last page's rows painted, the page list dropped
// down once), over 100,000 rows and over 1,000,000: the window's longest stall at each size
// and their ratio (goal: under 100 ms, or behind a busy state, at both).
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
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vx;

constexpr int kLogRows = 1000000;
constexpr int kPageRows = 20;

// A log database of `rows` rows, made once per size and program.
QString logDatabase(int rows = kLogRows) {
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(rows); it != made.end())
        return it->second;
    const QString file = dir.filePath(QStringLiteral("LogInfo-%1.dat").arg(rows));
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
                 {rows}, &error))
        return made[rows] = QString();
    return made[rows] = file;
}

// The viewer opened shown on a log of `rows` rows, as the ribbon's "日志" opens it: made,
// asked for its latest page and shown from the turning loop; then its page list dropped down
// and closed. Empty when it showed the last page with its rows.
std::string openShown(int rows, bench::StallProbe& probe) {
    const QString path = logDatabase(rows);
    if (path.isEmpty())
        return "the log database could not be made";
    const int pages = rows / kPageRows;
    std::unique_ptr<LoginfoView> view;
    probe.setPhase("open");
    probe.startTicking();
    QTimer::singleShot(0, [&] {
        view = std::make_unique<LoginfoView>(QStringList{QStringLiteral("Admin")}, nullptr, path);
        view->showLatest();
        view->show();
    });
    const bool shown = bench::turnUntil(
        [&] {
            return view && view->isVisible() && view->currentPage() == pages &&
                   view->lstSrvList->topLevelItemCount() == kPageRows;
        },
        300000);
    probe.setPhase("painted");
    bench::turnFor(100);
    if (!shown || view->pageCount() != pages || view->CBoxPageNums->count() != pages)
        return "the viewer did not open on its last page";
    probe.setPhase("page list");
    view->CBoxPageNums->showPopup();
    bench::turnFor(100);
    view->CBoxPageNums->hidePopup();
    probe.setPhase("closed");
    bench::turnFor(50);
    return {};
}

void BM_LogViewerOpens(benchmark::State& state) {
    bench::stallAtTenthAndFull(state, kLogRows, openShown);
    state.counters["pages"] = kLogRows / kPageRows;
}
BENCHMARK(BM_LogViewerOpens)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LogExportKeepsTheWindowLive(benchmark::State& state) {
    const QString path = logDatabase();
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

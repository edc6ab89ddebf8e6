// The decoder source editor at catalogue scale: a range of 65,024 sources (10.0.0.1-254,
// channels 0-255) added to a shown list of 10,000, pressed from the event loop as the button
// does: the rows are made over several turns of the loop and go into the list in one step.
// "add_ms" runs from the press to the list repainted with the range; "floor_ratio" compares it
// with adding the same rows to the editor's rows alone, without widgets, in one go, measured
// in the same run; "longest_stall_frames" is the longest time the window's loop did not turn
// meanwhile, in frames (goal: the add under one second, no stall over 100 ms,
// "stall_goal_frames").
// Single edits at ten times a large site: one source added to and one deleted from a list of
// 100,000, each with the list's repaint, against the same edits on a list of 10,000 in the
// same run (the floor), their ratio as "size_ratio". The list's model tells the view of the
// touched row only, places and numbers are read from the rows' order without a walk, and the
// list's row header changes only its count. What still grows in an add is the row header's
// pass over its rows' start positions after its count grew (a few hundredths of a millisecond
// at 100,000). Goal: an edit costs about the same at both sizes ("size_ratio_goal").
// A range of 4,064 sources added to lists of 10,000 and 100,000, their ratio as "size_ratio".
// Imports through the shown editor ("导入", a CSV file of this system's layout), pressed from
// the turning loop until the list shows the file's sources or the operator was told why not:
// BM_SourceEditorImportsAtTheLimit a file of 131,072 sources (the most a catalogue keeps)
// against 13,107; BM_SourceEditorRefusesPastTheLimit a file of 140,000 (refused: one past the
// limit is too many) against 14,000 (imported). The window's longest stall at each size and
// their ratio (goal: under 100 ms at both).

#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_exchange.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"

#include "bench_support.h"
#include "stall_probe.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTableView>
#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vx;
using bench::msOf;
using namespace vx::codecs;

constexpr int kSources = 10000;
constexpr int kRangeRows = 254 * 256;

void fillCatalogue(DecSourceMgr& c, int count = kSources) {
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<DecSource>();
        s->ip = QStringLiteral("10.1.%1.%2").arg(i / 256).arg(i % 256);
        s->setDispName(QStringLiteral("摄像机 %1").arg(i));
        c.localNode.sources.push_back(c.localSources.add(std::move(s)));
    }
}

BatchAddRequest range(int channels = 256) {
    BatchAddRequest q;
    q.ipStart = QStringLiteral("10.0.0.1");
    q.ipEnd = QStringLiteral("10.0.0.254");
    q.channelStart = 0;
    q.channelEnd = channels - 1;
    return q;
}

// The editor shown on a catalogue of `count` sources.
struct ShownEditor {
    explicit ShownEditor(int count) {
        catalogue.factories = &profiles;
        fillCatalogue(catalogue, count);
        form = std::make_unique<DecoderSourceForm>(catalogue, &profiles, servers, &ini, dir.path());
        form->show();
    }
    QTemporaryDir dir;
    DecSrcFactoryMgr profiles;
    DecSourceMgr catalogue;
    StrmMediaSrvMgr servers;
    EncryptIniFile ini{dir.filePath(QStringLiteral("Config.ini")), false};
    std::unique_ptr<DecoderSourceForm> form;
};

// Whether the range was added after a list of `count` sources and is the whole selection.
bool rangeShown(DecoderSourceForm& form, int count, int rows) {
    return form.model().rowCount() == count + rows &&
           form.lstList->selectionModel()->selectedRows().size() == rows;
}

void BM_SourceEditorAddsARange(benchmark::State& state) {
    DecSourceMgr catalogue;
    fillCatalogue(catalogue);
    const double floor = bench::fastestMsOf(3, [&] {
        SourceRowTree rows;
        rows.fromCatalogue(catalogue);
        return msOf([&] { rows.batchAdd(nullptr, range()); });
    });
    bench::StallProbe probe;
    double longestMs = 0;
    bench::timeAgainstFloor(state, "add_ms", floor, [&] {
        ShownEditor shown(kSources);
        DecoderSourceForm& form = *shown.form;
        form.hooks.batchAdd = [](const DecSrcFactoryMgr*) { return std::optional(range()); };
        QTableView& list = *form.lstList;
        list.setCurrentIndex(form.model().index(kSources / 2, 0));
        list.viewport()->repaint();
        probe.startTicking();
        bench::TimedRun r;
        bool pressed = false;
        QElapsedTimer clock;
        QTimer::singleShot(0, [&] {
            clock.start();
            form.batchAdd();
            pressed = true;
        });
        bench::turnUntil([&] { return pressed && !form.searching(); }, 10000);
        list.viewport()->repaint();
        r.ms = double(clock.nsecsElapsed()) / 1e6;
        bench::turnFor(200);  // the view's later passes and paints
        longestMs = std::max(longestMs, probe.stop());
        if (!rangeShown(form, kSources, kRangeRows))
            r.error = "the range was not added and selected";
        return r;
    });
    state.counters["rows"] = kRangeRows;
    state.counters["longest_stall_frames"] = longestMs / bench::kFrameMs;
    state.counters["stall_goal_frames"] = 100 / bench::kFrameMs;
}
BENCHMARK(BM_SourceEditorAddsARange)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// The average time of one add and of one delete (each with the list's repaint) in the
// middle of a list of `count` sources; false when an edit did not happen.
bool timeSingleEdits(int count, int edits, double& addMs, double& deleteMs) {
    ShownEditor shown(count);
    DecoderSourceForm& form = *shown.form;
    QTableView& list = *form.lstList;
    const QAbstractItemModel& model = form.model();
    list.scrollTo(model.index(count / 2, 0));
    list.viewport()->repaint();
    addMs = deleteMs = 0;
    for (int i = 0; i < edits; ++i) {
        list.setCurrentIndex(model.index(count / 2, 0));
        addMs += msOf([&] {
            form.addSource();
            list.viewport()->repaint();
        });
        const QModelIndex added = list.currentIndex();
        if (model.rowCount() != count + 1 || !form.rowOf(added) ||
            !form.rowOf(added)->idStr.isEmpty())
            return false;
        list.selectionModel()->setCurrentIndex(
            added, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        deleteMs += msOf([&] {
            form.deleteSelected();
            list.viewport()->repaint();
        });
        if (model.rowCount() != count || form.rows().sourceCount() != count)
            return false;
    }
    addMs /= edits;
    deleteMs /= edits;
    return true;
}

// The time of adding a range of `channels` channels on 254 addresses, with the list's
// repaint, at the end of a shown list of `count` sources; false when the range was not added
// and selected.
bool timeRangeAdd(int count, int channels, double& addMs) {
    ShownEditor shown(count);
    DecoderSourceForm& form = *shown.form;
    form.hooks.batchAdd = [channels](const DecSrcFactoryMgr*) {
        return std::optional(range(channels));
    };
    QTableView& list = *form.lstList;
    list.setCurrentIndex(form.model().index(count / 2, 0));
    list.viewport()->repaint();
    addMs = msOf([&] {
        form.batchAdd();
        bench::turnUntil([&] { return !form.searching(); }, 10000);  // a range made in steps
        list.viewport()->repaint();
    });
    return rangeShown(form, count, 254 * channels);
}

// A range of 4,064 sources (10.0.0.1-254, channels 0-15) added to a list of 100,000 against
// the same range added to a list of 10,000 in the same run (the floor): the view hears of the
// range's rows alone, so the two differ by what grows with the list, "size_ratio".
void BM_SourceEditorRangeAddAtTenTimesASite(benchmark::State& state) {
    constexpr int kChannels = 16;
    double floor = 0, add = 0;
    for (auto _ : state) {
        if (!timeRangeAdd(kSources, kChannels, floor) ||
            !timeRangeAdd(10 * kSources, kChannels, add)) {
            state.SkipWithError("the range was not added and selected");
            break;
        }
    }
    state.counters["rows"] = 254 * kChannels;
    state.counters["add_ms_100000"] = add;
    state.counters["add_ms_10000"] = floor;
    state.counters["size_ratio"] = floor > 0 ? add / floor : 0;
}
BENCHMARK(BM_SourceEditorRangeAddAtTenTimesASite)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A CSV file of this system's layout with `sources` sources, made once per size and program.
QString importFile(int sources) {
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(sources); it != made.end())
        return it->second;
    DecSourceList list;
    for (int i = 0; i < sources; ++i) {
        auto s = std::make_unique<DecSource>();
        s->ip = QStringLiteral("10.%1.%2.%3").arg(i / 62500).arg(i / 250 % 250).arg(i % 250 + 1);
        s->setDispName(QStringLiteral("摄像机 %1").arg(i));
        list.add(std::move(s));
    }
    const QString file = dir.filePath(QStringLiteral("sources-%1.csv").arg(sources));
    QFile out(file);
    const QByteArray bytes = exportCsv(list);
    return made[sources] = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()
                               ? file
                               : QString();
}

// "导入" of a file of `sources` sources in the shown editor over a catalogue of 10,000; empty
// when the list then shows the file's sources (or, past the limit, still its own and the
// operator was told).
std::string importShown(int sources, bench::StallProbe& probe) {
    const QString file = importFile(sources);
    if (file.isEmpty())
        return "the import file could not be made";
    int told = 0;
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [&told](const PromptRequest& r) {
            ++told;
            return r.defaultButton;
        }));
    ShownEditor shown(kSources);
    DecoderSourceForm& form = *shown.form;
    form.hooks.importChoice = [] { return std::optional(ImportChoice{}); };
    form.hooks.openFile = [&file] { return file; };
    form.lstList->viewport()->repaint();
    probe.setPhase("import");
    probe.startTicking();
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        form.importSources();
        pressed = true;
    });
    bench::turnUntil([&] { return pressed && !form.searching(); }, 120000);
    probe.setPhase("shown");
    form.lstList->viewport()->repaint();
    bench::turnFor(100);
    setPromptService(previous);
    const bool refused = sources > kMaxLocalSources;
    if (refused ? form.rows().sourceCount() != kSources || told != 1
                : form.rows().sourceCount() != sources || told != 0)
        return "the import did not end as the file's size says";
    return {};
}

void BM_SourceEditorImportsAtTheLimit(benchmark::State& state) {
    bench::stallAtTenthAndFull(state, kMaxLocalSources, importShown);
}
BENCHMARK(BM_SourceEditorImportsAtTheLimit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SourceEditorRefusesPastTheLimit(benchmark::State& state) {
    bench::stallAtTenthAndFull(state, 140000, importShown);
}
BENCHMARK(BM_SourceEditorRefusesPastTheLimit)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SourceEditorSingleEditsAtTenTimesASite(benchmark::State& state) {
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    constexpr int kSite = kSources;
    constexpr int kTenTimes = 10 * kSources;
    constexpr int kEdits = 50;
    double addFloor = 0, deleteFloor = 0, add = 0, del = 0;
    for (auto _ : state) {
        if (!timeSingleEdits(kSite, kEdits, addFloor, deleteFloor) ||
            !timeSingleEdits(kTenTimes, kEdits, add, del)) {
            state.SkipWithError("an add or a delete did not change the list by one row");
            break;
        }
    }
    setPromptService(previous);
    state.counters["add_ms_100000"] = add;
    state.counters["add_ms_10000"] = addFloor;
    state.counters["add_size_ratio"] = addFloor > 0 ? add / addFloor : 0;
    state.counters["delete_ms_100000"] = del;
    state.counters["delete_ms_10000"] = deleteFloor;
    state.counters["delete_size_ratio"] = deleteFloor > 0 ? del / deleteFloor : 0;
    state.counters["edit_goal_ms"] = 100;
    state.counters["size_ratio_goal"] = 2;
}
BENCHMARK(BM_SourceEditorSingleEditsAtTenTimesASite)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

// The decoder source editor at catalogue scale: a range of 65,024 sources (10.0.0.1-254,
// channels 0-255) added to a list of 10,000. "floor_ratio" compares the editor's add (rows,
// tree items, numbers and the selection of the added rows) with adding the same rows to the
// editor's rows alone, without widgets, measured in the same run.
// Single edits at ten times a large site: one source added to and one deleted from a list of
// 100,000, each with the list's repaint, against the same edits on a list of 10,000 in the
// same run (the floor), their ratio as "size_ratio". An edit makes or drops its own item only;
// what still grows with the list is the tree view's own layout of its rows after a change and
// the numbers' one walk. Goal: one edit at 100,000 keeps the window under 100 ms.
// A range of 4,064 sources added to lists of 10,000 and 100,000, their ratio as "size_ratio".

#include "codecs/source_editor/decoder_source_form.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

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

// The average time of one add and of one delete (each with the list's repaint) in the
// middle of a list of `count` sources; false when an edit did not happen.
bool timeSingleEdits(int count, int edits, double& addMs, double& deleteMs) {
    ShownEditor shown(count);
    DecoderSourceForm& form = *shown.form;
    QTreeWidget& list = *form.lstList;
    list.scrollToItem(list.topLevelItem(count / 2));
    list.viewport()->repaint();
    addMs = deleteMs = 0;
    for (int i = 0; i < edits; ++i) {
        list.setCurrentItem(list.topLevelItem(count / 2));
        addMs += msOf([&] {
            form.addSource();
            list.viewport()->repaint();
        });
        QTreeWidgetItem* added = list.currentItem();
        if (list.topLevelItemCount() != count + 1 || !added || !form.rowOf(added) ||
            !form.rowOf(added)->idStr.isEmpty())
            return false;
        list.setCurrentItem(added, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        deleteMs += msOf([&] {
            form.deleteSelected();
            list.viewport()->repaint();
        });
        if (list.topLevelItemCount() != count || form.rows().sourceCount() != count)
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
    QTreeWidget& list = *form.lstList;
    list.setCurrentItem(list.topLevelItem(count / 2));
    list.viewport()->repaint();
    addMs = msOf([&] {
        form.batchAdd();
        list.viewport()->repaint();
    });
    const int rows = 254 * channels;
    return list.topLevelItemCount() == count + rows && list.selectedItems().size() == rows;
}

// A range of 4,064 sources (10.0.0.1-254, channels 0-15) added to a list of 100,000 against
// the same range added to a list of 10,000 in the same run (the floor): an add makes the
// range's own items, so the two differ by what still grows with the list (the tree view's
// layout of its rows and the numbers' one walk), "size_ratio".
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

void BM_SourceEditorSingleEditsAtTenTimesASite(benchmark::State& state) {
    const auto previous = setPromptService(std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Yes; }));
    constexpr int kSite = kSources;
    constexpr int kTenTimes = 10 * kSources;
    constexpr int kEdits = 5;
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
}
BENCHMARK(BM_SourceEditorSingleEditsAtTenTimesASite)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

// The longest stall of the window's event loop while the live-view map window opens with the
// embedded browser, as a ratio to one frame (16.7 ms), for the first open of the process and a
// second open after the first window closed. The toolkit is started first as the console's
// main window, which the map opens from, starts it (its fonts, menu bar, tabs and lists). The
// window is opened from the event loop as the console's action opens it (showMapGisForm), so
// building and showing it lie inside the measured gaps; an open ends when the map page has
// loaded and its event elements are connected (the work has happened), then the loop turns
// another 300 ms. What the console does at idle after its own start-up (warmUpMapEngine: the
// engine's start and a browser made ahead, its page's contents created) is measured on its
// own before the first open; the first open shows that browser, the second the browser the
// first window left. The floor is the same timer's longest gap with no window open, measured
// in the same run. The label names the phases at the two ends of the longest gap of the
// warm-up and of each open, with the time the window's thread ran and waited for a core in it.
// Goal: at most 3 frames for each open on an idle machine. The warm-up runs while the operator
// leaves the console alone; its longest step is the engine's own start (its first profile) or
// the creation of the page's contents, each one call that cannot be split; without the sandbox
// (as root) the engine does not wait for a zygote process, with the sandbox it does.

#include "foundation/app/data_root.h"
#include "maps/web/map_gis_form.h"
#include "maps/web/map_scheme.h"
#include "maps/web_map_bench_root.h"
#include "maps/web/web_map_view.h"
#include "stall_probe.h"
#include "toolkit_start.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

namespace {

using namespace vx;
using namespace vx::maps;
using bench::kFrameMs;

constexpr int kPageLimitMs = 60000;

const bool webEnginePreparedForOpenBench = [] {
    prepareWebEngine();
    return true;
}();

MapGisForm* openMapWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<MapGisForm*>(w); f && f->isVisible())
            return f;
    }
    return nullptr;
}

struct OpenResult {
    bool loaded = false;
    double frames = 0;
    std::string where;
};

// Opens the window from the event loop, waits for its page and closes it.
OpenResult openOnce(bench::StallProbe& meter) {
    OpenResult out;
    meter.setPhase("before open");
    meter.start();
    bench::turnFor(50);
    QTimer::singleShot(0, [&meter] {
        meter.setPhase("open");
        showMapGisForm(0, MapGisForm::Context{});
        meter.setPhase("opened");
    });
    QPointer<MapGisForm> form;
    out.loaded = bench::turnUntil(
        [&] {
            if (!form) {
                form = openMapWindow();
                if (!form)
                    return false;
                QObject::connect(form->page(), &MapPageHost::loadStarted, form,
                                 [&meter] { meter.setPhase("page loading"); });
                QObject::connect(form->page(), &MapPageHost::loadFinished, form,
                                 [&meter] { meter.setPhase("page loaded"); });
            }
            const auto* view = qobject_cast<WebMapView*>(form->page());
            if (view && view->browserReady() && meter.phase() == "opened")
                meter.setPhase("browser shown");
            return form->hooked();
        },
        kPageLimitMs);
    meter.setPhase("loaded");
    bench::turnFor(300);
    out.frames = meter.stop() / kFrameMs;
    const bench::StallProbe::GapUse use = meter.longestUse();
    out.where = meter.where() + QStringLiteral(", ran %1 ms, queued %2 ms")
                                    .arg(use.ranMs, 0, 'f', 0)
                                    .arg(use.queuedMs, 0, 'f', 0)
                                    .toStdString();
    if (form)
        form->close();  // deletes itself
    bench::turnFor(300);
    return out;
}

void BM_WebMapOpenStall(benchmark::State& state) {
    QTemporaryDir dir;
    setDataRoot(dir.path());
    if (!bench::prepareWebMapRoot(dir.path())) {
        state.SkipWithError("the map's data root could not be written");
        return;
    }
    // The map opens from the console's main window, which has started the toolkit.
    bench::startToolkitAsTheConsoleDoes();
    bench::StallProbe meter;
    for (auto _ : state) {
        meter.setPhase("floor");
        meter.start();
        bench::turnFor(300);
        const double floorFrames = meter.stop() / kFrameMs;

        meter.setPhase("warm-up");
        meter.start();
        bench::turnFor(50);
        bool warmed = false;
        warmUpMapEngine([&] { warmed = true; });
        bench::turnUntil([&] { return warmed; }, kPageLimitMs);
        meter.setPhase("warmed");
        bench::turnFor(300);
        const double warmFrames = meter.stop() / kFrameMs;
        const bench::StallProbe::GapUse warmUse = meter.longestUse();
        const std::string warmWhere = meter.where() + QStringLiteral(", ran %1 ms, queued %2 ms")
                                                          .arg(warmUse.ranMs, 0, 'f', 0)
                                                          .arg(warmUse.queuedMs, 0, 'f', 0)
                                                          .toStdString();

        const OpenResult first = openOnce(meter);
        const OpenResult second = openOnce(meter);
        if (!warmed || !first.loaded || !second.loaded) {
            state.SkipWithError("the engine did not start or the map page did not load");
            break;
        }
        state.counters["floor_frames"] = floorFrames;
        state.counters["warmup_frames"] = warmFrames;
        state.counters["first_open_frames"] = first.frames;
        state.counters["second_open_frames"] = second.frames;
        state.SetLabel("warm-up (" + warmWhere + "); first (" + first.where + "); second (" + second.where +
                       ")");
    }
    setDataRoot({});
}

}  // namespace

BENCHMARK(BM_WebMapOpenStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall canvas speed on a large wall: 16 x 16 screens of 1920 x 1080, 256 windows and six
// monitor groups, in a 1920 x 1080 control; and the layout of a 255 x 255 wall. The hover hit test
// runs on every mouse move and a full repaint on every change, so both are reported against
// the 16.7 ms frame of a 60 Hz display ("frame_budget_ratio": 1.0 uses the whole frame).

#include "foundation/ini/ini_file.h"
#include "wall/wall_layout.h"
#include "wall/wnd_mgr.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vx;

constexpr double kFrameSeconds = 1.0 / 60.0;

// Runs the loop body and reports the mean wall-clock time of one iteration as a share of
// the frame.
template <typename Body>
void runAgainstFrame(benchmark::State& state, Body body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perIteration = elapsed.count() / std::max<double>(1.0, state.iterations());
    state.counters["frame_budget_ratio"] = perIteration / kFrameSeconds;
}

std::unique_ptr<WndMgr> makeBigWall() {
    auto canvas = std::make_unique<WndMgr>();
    canvas->resize(1920, 1080);
    WallSetup setup;
    setup.rowCount = 16;
    setup.colCount = 16;
    setup.combWidth = 1920;
    setup.combHeight = 1080;
    canvas->setupWall(setup);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            WndObj* w = canvas->addWnd();
            const int x = c * 1920 + (r % 3) * 200;
            const int y = r * 1080 + (c % 3) * 100;
            w->wndRect = Rect(x, y, x + 2400, y + 1400);  // overlapping neighbours
            w->caption = QStringLiteral("HDMI-%1").arg(w->wndId);
            w->mode = (r + c) % 5 == 0 ? WndMode::wmSub4 : WndMode::wmSingle;
            w->locked = (r * 16 + c) % 17 == 0;
            w->wndGroup = static_cast<std::uint8_t>((r * 16 + c) % 23 == 0 ? 1 : 0);
        }
    }
    IniFile monitors;
    const struct {
        const char* prefix;
        int rows, cols;
    } groups[] = {{"L.", 4, 1}, {"R.", 4, 1}, {"T.", 1, 8},
                  {"B.", 1, 8}, {"U.", 1, 4}, {"C.", 1, 4}};
    for (const auto& g : groups) {
        const QString section = QStringLiteral("SmallScr.") + QLatin1String(g.prefix);
        monitors.writeBool(section, QStringLiteral("Active"), true);
        monitors.writeInteger(section, QStringLiteral("RowCount"), g.rows);
        monitors.writeInteger(section, QStringLiteral("ColCount"), g.cols);
    }
    canvas->loadSmallScrs(monitors);
    for (int g = 4; g < 6; ++g) {
        for (int i = 0; i < canvas->getSmallScrCount(g); ++i) {
            const int x = 32000 + i * 2000;
            canvas->getSmallScr(g, i)->freeRect = Rect(x, g * 3000, x + 1800, g * 3000 + 1000);
        }
    }
    canvas->setSmallScrVisible(true);
    canvas->fitAll();
    canvas->setSelected(canvas->getWnd(100));
    return canvas;
}

void BM_HoverHitTest(benchmark::State& state) {
    auto canvas = makeBigWall();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xs(0, 1919), ys(0, 1079);
    std::vector<QPoint> points(4096);
    for (auto& p : points)
        p = QPoint(xs(rng), ys(rng));
    std::size_t i = 0;
    runAgainstFrame(state, [&] {
        const QPoint p = points[i++ % points.size()];
        benchmark::DoNotOptimize(canvas->hitTest(p.x(), p.y(), true));
    });
}
BENCHMARK(BM_HoverHitTest)->UseRealTime();

// A point that only the last step finds: every screen, window and monitor is tried first.
void BM_HitTestWorstCase(benchmark::State& state) {
    auto canvas = makeBigWall();
    const Rect r = canvas->getSmallScr(0, 0)->scrRect;
    const QPoint p(r.left + 1, r.top + 1);
    runAgainstFrame(state, [&] { benchmark::DoNotOptimize(canvas->hitTest(p.x(), p.y(), true)); });
}
BENCHMARK(BM_HitTestWorstCase)->UseRealTime();

void BM_FullRepaint(benchmark::State& state) {
    auto canvas = makeBigWall();
    // The first picture loads the font and fills the glyph caches; a running console has
    // done that long before, so it is left out of the measurement.
    canvas->renderToImage();
    runAgainstFrame(state, [&] {
        const QImage frame = canvas->renderToImage();
        benchmark::DoNotOptimize(frame.constBits());
    });
}
BENCHMARK(BM_FullRepaint)->UseRealTime()->Unit(benchmark::kMillisecond);

// The least a repaint of the control does: one copy of a whole frame (best of several).
double frameCopySeconds(QSize view) {
    QImage from(view, QImage::Format_RGB32);
    from.fill(Qt::gray);
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        QImage to = from.copy();
        benchmark::DoNotOptimize(to.bits());
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        best = std::min(best, d.count());
    }
    return best;
}

// A window in the middle of the stack dragged across the wall: it moves before every
// repaint. The wall with the windows below it and the pictures of each window are kept, so
// the frame is recomposed rather than drawn. Goal: frame_budget_ratio under 0.25; the floor
// is one copy of the frame, and cache_mb the memory the kept pictures take.
void BM_RepaintWhileDragging(benchmark::State& state) {
    auto canvas = makeBigWall();
    canvas->renderToImage();
    canvas->renderToImage();
    WndObj* dragged = canvas->getWnd(canvas->getWndCount() / 2);
    const Rect start = dragged->wndRect;
    int step = 0;
    const double floor = frameCopySeconds(canvas->size());
    qint64 cacheBytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    runAgainstFrame(state, [&] {
        const int d = 40 * (step++ % 50);
        dragged->wndRect =
            Rect(start.left + d, start.top + d / 2, start.right + d, start.bottom + d / 2);
        const QImage frame = canvas->renderToImage();
        benchmark::DoNotOptimize(frame.constBits());
        cacheBytes = std::max(cacheBytes, canvas->layerCacheBytes());
    });
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    const double each = elapsed.count() / std::max<double>(1.0, state.iterations());
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_ratio"] = each / std::max(floor, 1e-9);
    state.counters["cache_mb"] = double(cacheBytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_RepaintWhileDragging)->UseRealTime()->Unit(benchmark::kMillisecond);

// A controller that reports a 255 x 255 wall: setupWall builds the grid guides. Reported
// against the frame and against the floor of copying guide lists of the same length.
void BM_SetupHugeWall(benchmark::State& state) {
    const int sub = static_cast<int>(state.range(0));
    WallSetup setup;
    setup.rowCount = 255;
    setup.colCount = 255;
    setup.combWidth = 1920;
    setup.combHeight = 1080;
    setup.subRowCount = sub;
    setup.subColCount = sub;
    WallModel model;
    setupWall(model, setup);
    const std::vector<int> xs = model.gridGuidesX;
    const std::vector<int> ys = model.gridGuidesY;
    // The floor: writing the same number of guides.
    double floor = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<int> gx, gy;
        for (int v : xs)
            gx.push_back(v);
        for (int v : ys)
            gy.push_back(v);
        benchmark::DoNotOptimize(gx.data());
        benchmark::DoNotOptimize(gy.data());
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        floor = std::min(floor, d.count());
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        setupWall(model, setup);
        benchmark::DoNotOptimize(model.gridGuidesX.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double each = elapsed.count() / std::max<double>(1.0, state.iterations());
    state.counters["frame_budget_ratio"] = each / kFrameSeconds;
    state.counters["floor_ratio"] = each / std::max(floor, 1e-9);
    state.counters["guides"] = static_cast<double>(xs.size() + ys.size());
}
BENCHMARK(BM_SetupHugeWall)
    ->Arg(1)
    ->Arg(16)
    ->Arg(255)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

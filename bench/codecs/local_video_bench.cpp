// Four local video panes playing 1080p camera streams at their own 25 pictures a second: the
// cores the console uses (decoding on the players' threads, conversion, drawing the panes of
// a shown window) as a ratio to the cores four ffmpeg programs use decoding the same streams
// alone at the same rate, measured in the same run.

#include "bench_support.h"
#include "codecs/camera_stream.h"
#include "codecs/localvideo/stream_player.h"
#include "codecs/localvideo/video_pane.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <sys/resource.h>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace vx;

constexpr int kPanes = 4;
constexpr int kFrames = 100;  // four seconds at 25 pictures a second
constexpr int kMeasureMs = 4000;

QString cameraFile() {
    return bench::cameraStreamFile(QStringLiteral("camera.h264"), 1920, 1080, kFrames, 25);
}

double childrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// Cores four ffmpeg programs use decoding the file at its own rate ("-re"), one thread each.
double ffmpegCores(const QString& file) {
    const double cpu0 = childrenCpuSeconds();
    QElapsedTimer t;
    t.start();
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kPanes; ++i)
        runs.push_back(bench::startFfmpegDecode(file, true));
    for (auto& p : runs) {
        if (!bench::ffmpegDecodeSucceeded(*p))
            return 0;
    }
    return (childrenCpuSeconds() - cpu0) / (double(t.nsecsElapsed()) / 1e9);
}

void BM_FourLocalPanes1080p(benchmark::State& state) {
    const QString file = cameraFile();
    if (file.isEmpty()) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const double floor = ffmpegCores(file);
    double cores = 0;
    int pictures = 0;
    for (auto _ : state) {
        QWidget window;
        window.resize(1600, 900);
        auto* grid = new QGridLayout(&window);
        std::vector<std::unique_ptr<codecs::StreamPlayer>> players;
        std::vector<codecs::VideoPane*> panes;
        for (int i = 0; i < kPanes; ++i) {
            auto* pane = new codecs::VideoPane(i, &window);
            grid->addWidget(pane, i / 2, i % 2);
            panes.push_back(pane);
        }
        window.show();
        for (codecs::VideoPane* pane : panes) {
            players.push_back(std::make_unique<codecs::StreamPlayer>(pane));
            players.back()->start(file);
        }
        spin(1000);  // started and steady
        int before = 0;
        for (codecs::VideoPane* p : panes)
            before += p->pictureCount();
        const double cpu0 = bench::processCpuSeconds();
        QElapsedTimer t;
        t.start();
        spin(kMeasureMs);
        cores = (bench::processCpuSeconds() - cpu0) / (double(t.nsecsElapsed()) / 1e9);
        pictures = -before;
        for (codecs::VideoPane* p : panes)
            pictures += p->pictureCount();
        players.clear();
    }
    state.counters["cores_used"] = cores;
    state.counters["ffmpeg_cores"] = floor;
    state.counters["pictures_per_s"] = pictures / (kMeasureMs / 1000.0);
    state.counters["ratio_to_ffmpeg"] = floor > 0 ? cores / floor : 0;
}

BENCHMARK(BM_FourLocalPanes1080p)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// Input previews on a 1080p mosaic made with the ffmpeg program: pictures decoded per second
// by the preview decoder (decode and conversion to a 24-bit picture on its own thread) as a
// ratio to the ffmpeg program's own single-threaded decode rate of the same file measured in
// the same run; and the cores used while a mosaic manager decodes and cuts 16 tiles from a
// stream at its own 25 pictures a second (goal: under one core).

#include "bench_support.h"
#include "codecs/camera_stream.h"
#include "codecs/preview/input_preview_mgr.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <ctime>

namespace {

using namespace vx;

constexpr int kFrames = 100;

// The 1080p mosaic, made once.
QString mosaic() {
    return bench::cameraStreamFile(QStringLiteral("mosaic.h264"), 1920, 1088, kFrames,
                                   vx::tools::MosaicSpec{}.fps);
}

// Pictures a second the ffmpeg program decodes the file at, on one thread.
double ffmpegRate(const QString& file) {
    QElapsedTimer t;
    t.start();
    const auto p = bench::startFfmpegDecode(file, false);
    if (!bench::ffmpegDecodeSucceeded(*p))
        return 0;
    return kFrames / (double(t.nsecsElapsed()) / 1e9);
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return done();
}

void BM_PreviewDecodeRate(benchmark::State& state) {
    const QString file = mosaic();
    if (file.isEmpty()) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const double floor = ffmpegRate(file);
    double rate = 0;
    for (auto _ : state) {
        codecs::FfmpegPreviewDecoder::Options o;
        o.paceFiles = false;
        codecs::FfmpegPreviewDecoder decoder(o);
        decoder.decodeFlag = true;
        int frames = 0;
        QObject::connect(&decoder, &codecs::PreviewDecoder::frame,
                         [&](const QImage&, int) { ++frames; });
        QElapsedTimer t;
        t.start();
        decoder.open(file);
        // Every picture of one pass; the decoder drops none while delivery keeps up.
        waitFor([&] { return decoder.frameCount() >= kFrames; }, 60000);
        rate = decoder.frameCount() / (double(t.nsecsElapsed()) / 1e9);
        decoder.close();
    }
    state.counters["pictures_per_s"] = rate;
    state.counters["ffmpeg_pictures_per_s"] = floor;
    state.counters["ratio_to_ffmpeg"] = floor > 0 ? rate / floor : 0;
}

void BM_MosaicTilingCores(benchmark::State& state) {
    const QString file = mosaic();
    if (file.isEmpty()) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    double cores = 0;
    int tiles = 0;
    for (auto _ : state) {
        codecs::InputPreviewMgr mgr;
        mgr.setUrl(file);
        int pictures = 0;
        QObject::connect(&mgr, &codecs::InputPreviewMgr::preview,
                         [&](const QList<codecs::InputPreviewItem*>& t) {
                             ++pictures;
                             tiles = int(t.size());
                         });
        mgr.setActive(true);
        waitFor([&] { return pictures > 0; }, 10000);
        const double cpu0 = bench::processCpuSeconds();
        QElapsedTimer t;
        t.start();
        waitFor([] { return false; }, 3000);  // three seconds of a 25-picture stream
        cores = (bench::processCpuSeconds() - cpu0) / (double(t.nsecsElapsed()) / 1e9);
        mgr.setActive(false);
    }
    state.counters["cores_used"] = cores;
    state.counters["tiles"] = tiles;
    state.counters["ratio_to_one_core"] = cores;
}

BENCHMARK(BM_PreviewDecodeRate)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MosaicTilingCores)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

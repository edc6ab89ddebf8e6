// Powering a 16 x 16 wall of the maker's LCD boards cell by cell over loopback UDP. The
// floor is the sum of the command gaps the runtime must keep (one per cell); the counter
// "ratio" is the measured time over that floor (1.0 = no overhead beyond the gaps).

#include "drivers/panels/large_runtime.h"
#include "foundation/app/data_root.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "panel_emulator/panel_emulator.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

namespace {

constexpr int kSide = 16;
constexpr int kGapMs = 4;

void BM_PowerWallCellByCell(benchmark::State& state) {
    QTemporaryDir root;
    vx::setDataRoot(root.path());
    vx::setCurrentDeviceId(QStringLiteral("1-2-3-4"));
    vx::freeLargeConfigs();

    vx::emu::PanelEmulator::Options eo;
    eo.rows = kSide;
    eo.cols = kSide;
    eo.tcp = false;
    vx::emu::PanelEmulator emulator(eo);
    QString error;
    if (!emulator.start(&error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    vx::LargeConfig* cfg = vx::getLargeConfig(0, 0);
    cfg->factory = QStringLiteral("Korvane");
    cfg->connMode = vx::ConnMode::cmUDP;
    cfg->remoteIP = QStringLiteral("127.0.0.2");
    cfg->remotePort = emulator.udpPort();
    cfg->localPort = 0;
    cfg->useCmdDelay = true;
    cfg->cmdDelay = kGapMs;
    cfg->allowOpenCloseCell = true;

    vx::LargeRuntime::Options o;
    o.relayBasePort = 0;
    vx::LargeRuntime rt(0, 0, o);
    rt.setRows(kSide);
    rt.setCols(kSide);
    rt.updateProtocol();
    rt.updateConnection();

    const vx::Rect wall(1, 1, kSide, kSide);
    double totalMs = 0;
    double floorMs = 0;
    bool open = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The operation runs on the event loop until it reports its end.
        QEventLoop loop;
        vx::CellCommandResult r;
        const vx::CellCommandDone done = [&](const vx::CellCommandResult& result) {
            r = result;
            loop.quit();
        };
        const bool started =
            open ? rt.openScreen(wall, false, done) : rt.closeScreen(wall, false, done);
        if (started && rt.isBusy())
            loop.exec();
        totalMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        floorMs += kSide * kSide * kGapMs;
        benchmark::DoNotOptimize(r.ok);
        open = !open;
    }
    state.counters["floor_ms"] = floorMs / static_cast<double>(state.iterations());
    state.counters["ratio"] = floorMs > 0 ? totalMs / floorMs : 0;
    vx::freeLargeConfigs();
    vx::setCurrentDeviceId(QString());
    vx::setDataRoot(QString());
}
BENCHMARK(BM_PowerWallCellByCell)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

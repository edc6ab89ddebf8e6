// CPU the live-view map window costs while it sits open: the console process together with
// its browser processes, in cores (CPU seconds per second), over kSeconds each:
//   idle      the window shown, the pointer elsewhere (the page is read only when pointed at);
//   pointed   the pointer over the map (the page read every MapPoller::kIntervalMs);
//   busy20ms  the floor the window is measured against, in the same run: the same window
//             with the page read every 20 ms whatever the pointer does, as a busy poll would.
// Reported: the three figures and idle / busy20ms, pointed / busy20ms.

#include "foundation/app/data_root.h"
#include "maps/web/map_gis_form.h"
#include "maps/web/map_poller.h"
#include "maps/web/map_scheme.h"
#include "maps/web_map_bench_root.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

namespace {

using namespace vx;
using namespace vx::maps;

constexpr int kSeconds = 3;

const bool webEnginePreparedForBench = [] {
    prepareWebEngine();
    return true;
}();

// CPU seconds of this process and every process it started (the browser's), from /proc.
double treeCpuSeconds() {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const QString self = QString::number(::getpid());
    double total = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool isPid = false;
        pid.toInt(&isPid);
        if (!isPid)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // After the name: state, ppid, ..., utime (field 14 of the line), stime (15).
        if (fields.size() < 13)
            continue;
        if (pid != self && QString::fromLatin1(fields[1]) != self)
            continue;
        total += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(ticks);
    }
    return total;
}

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double coresOver(int seconds) {
    const double before = treeCpuSeconds();
    QElapsedTimer t;
    t.start();
    runFor(seconds * 1000);
    return (treeCpuSeconds() - before) / (double(t.elapsed()) / 1000.0);
}

void BM_WebMapPollCores(benchmark::State& state) {
    QTemporaryDir dir;
    setDataRoot(dir.path());
    if (!bench::prepareWebMapRoot(dir.path())) {
        state.SkipWithError("the map's data root could not be written");
        return;
    }
    for (auto _ : state) {
        MapGisForm::Context context;
        MapGisForm form(context);
        form.show();
        QElapsedTimer wait;
        wait.start();
        while (!form.hooked() && wait.elapsed() < 60000)
            runFor(50);
        if (!form.hooked()) {
            state.SkipWithError("the map page did not load");
            break;
        }
        runFor(1000);  // the page settles
        bool pointed = false;
        form.poller()->setPointerCheck([&] { return pointed; });
        const double idle = coresOver(kSeconds);
        pointed = true;
        const double pointedCores = coresOver(kSeconds);
        pointed = false;
        QTimer busy;
        busy.setInterval(20);
        bool out = false;
        QObject::connect(&busy, &QTimer::timeout, [&] {
            if (out)
                return;
            out = true;
            form.page()->readElements(mapValueElementIds(), [&](const QHash<QString, QString>&) { out = false; });
        });
        busy.start();
        const double busyCores = coresOver(kSeconds);
        busy.stop();
        state.counters["idle_cores"] = idle;
        state.counters["pointed_cores"] = pointedCores;
        state.counters["busy20ms_cores"] = busyCores;
        state.counters["idle_to_busy20ms"] = busyCores > 0 ? idle / busyCores : 0;
        state.counters["pointed_to_busy20ms"] = busyCores > 0 ? pointedCores / busyCores : 0;
        form.close();
    }
    setDataRoot({});
}

}  // namespace

BENCHMARK(BM_WebMapPollCores)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Backup and restore of a data root with 1,000 scene layout files and 100 MB of scene
// pictures (1,000 pictures of 100 KB). One iteration writes the package of the user data and
// restores it. "floor_ratio" compares that with copying the same files to another folder and
// back and letting them reach the disk (as the backup and the restore do with what they
// write), measured in the same run.

#include "backup/backup_utils.h"
#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/settings/device_paths.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr int kScenes = 1000;
constexpr int kPictureBytes = 100 * 1024;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The data root with its scene layouts and pictures; the list of their paths.
QStringList makeDataRoot(const QString& root) {
    setDataRoot(root);
    setCurrentDeviceId(QString());
    const QString sights = getDeviceConfigPath() + QStringLiteral("/Sights");
    QDir().mkpath(sights);
    QStringList files;
    QByteArray picture(kPictureBytes, 0);
    for (int i = 0; i < kScenes; ++i) {
        const QString base = sights + QStringLiteral("/%1.%2").arg(i % 4).arg(i / 4 + 1);
        QByteArray layout = QStringLiteral("[Wall]\r\nWindows=4\r\n[Window%1]\r\nRect=0,0,1920,1080\r\n")
                                .arg(i)
                                .toLatin1();
        picture[i % kPictureBytes] = char(i);
        if (!writeFile(base + QStringLiteral(".dat"), layout) ||
            !writeFile(base + QStringLiteral(".png"), picture))
            return {};
        files << base + QStringLiteral(".dat") << base + QStringLiteral(".png");
    }
    return files;
}

// The floor: each file read whole and written to another folder, then back; then what was
// written reaches the disk.
bool copyThereAndBack(const QStringList& files, const QString& elsewhere) {
    for (const QString& f : files) {
        QFile in(f);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        const QString copy = elsewhere + u'/' + QFileInfo(f).fileName();
        if (!writeFile(copy, bytes))
            return false;
    }
    for (const QString& f : files) {
        QFile in(elsewhere + u'/' + QFileInfo(f).fileName());
        if (!in.open(QIODevice::ReadOnly) || !writeFile(f, in.readAll()))
            return false;
    }
    return syncFileSystemOf(elsewhere);
}

void BM_BackupAndRestore(benchmark::State& state) {
    QTemporaryDir root, elsewhere, packages;
    const QStringList files = makeDataRoot(root.path());
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the data root");
        return;
    }
    const QString package = packages.filePath(QStringLiteral("bench.daved"));
    auto once = [&] {
        // Without the controller snapshot both finish before they return.
        backup::BackupUtils utils(backup::BackupFolders::current(), {});
        bool ok = false;
        utils.backupToFile(backup::content::kUserData, package,
                           [&ok](const backup::BackupResult& r) { ok = r.ok; });
        if (!ok)
            return false;
        ok = false;
        utils.restoreFromFile(backup::content::kUserData, package,
                              [&ok](const backup::RestoreResult& r) { ok = r.ok; });
        return ok;
    };
    if (!once()) {
        state.SkipWithError("backup or restore failed");
        return;
    }
    // Before each timed run the written files reach the disk (not timed), as on a console
    // whose files were written long before: replacing or removing a file that is still being
    // written back waits for that, which would time the previous run's writing.
    double floor = 1e9;
    for (int i = 0; i < 3; ++i) {
        ::sync();
        const auto start = Clock::now();
        if (!copyThereAndBack(files, elsewhere.path())) {
            state.SkipWithError("copy failed");
            return;
        }
        floor = std::min(floor, std::chrono::duration<double>(Clock::now() - start).count());
    }
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        const auto start = Clock::now();
        benchmark::DoNotOptimize(once());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double each = total / std::max<double>(1.0, state.iterations());
    state.counters["floor_ms"] = floor * 1000;
    state.counters["floor_ratio"] = each / floor;
    state.counters["files"] = files.size();
    setDataRoot(QString());
}
BENCHMARK(BM_BackupAndRestore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

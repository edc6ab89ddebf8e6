// The window's longest stall while the data sync fetches a 96 MB package from a loopback
// peer (the sync service of this process, on its own thread), in frames of 16.7 ms, with the
// longest stall of the idle loop for the same time as the floor (ratio_to_floor). Goal: at
// most one frame. The fetched file is compared with the offered one; "fetch_s" is the whole
// fetch, check and file write included.
#include "backup/tcp_sync.h"
#include "stall_probe.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace vx::backup {
namespace {

constexpr qsizetype kPackageBytes = 96 * 1024 * 1024;

bool writePackage(const QString& path, QByteArray* digest) {
    QByteArray bytes(kPackageBytes, Qt::Uninitialized);
    quint64 x = 0x2545F4914F6CDD1Dull;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = char(x >> 24);
    }
    *digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray digestOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

void BM_TcpSyncFetch96MB(benchmark::State& state) {
    QTemporaryDir dir;
    const QString offered = dir.filePath(QStringLiteral("syncdata.dat"));
    const QString target = dir.filePath(QStringLiteral("fetched.dat"));
    QByteArray digest;
    if (!writePackage(offered, &digest)) {
        state.SkipWithError("cannot write the package");
        return;
    }
    const QString secret = QStringLiteral("bench-secret");
    TcpSyncServer server;
    server.port = 0;
    server.secret = secret;
    server.onGetFile = [&] { return offered; };
    if (!server.setActive(true)) {
        state.SkipWithError("the sync service did not open");
        return;
    }
    bench::StallSums sums;
    double fetchS = 0;
    int whole = 0;
    for (auto _ : state) {
        QFile::remove(target);
        double floor = 0;
        {
            bench::StallProbe idle;
            idle.setPhase("idle");
            idle.start();
            bench::turnFor(1000);
            floor = idle.stop();
        }
        TcpSyncClient client;
        client.port = server.serverPort();
        client.secret = secret;
        bool done = false, ok = false;
        QObject::connect(&client, &TcpSyncClient::finished, [&](bool good, const QString&) {
            done = true;
            ok = good;
        });
        bench::StallProbe probe;
        probe.setPhase("fetch");
        probe.start();
        QElapsedTimer t;
        t.start();
        client.fetchFile(target);
        bench::turnUntil([&] { return done; }, 120000);
        fetchS += double(t.elapsed()) / 1000.0;
        sums.add(floor, probe);
        whole += (ok && digestOf(target) == digest) ? 1 : 0;
    }
    if (sums.runs == 0)
        return;
    if (whole != sums.runs)
        state.SkipWithError("the fetched package differs or the fetch failed");
    sums.report(state);
    state.counters["fetch_s"] = fetchS / sums.runs;
}
BENCHMARK(BM_TcpSyncFetch96MB)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vx::backup

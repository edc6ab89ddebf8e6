// Two measures of the extender tool.
//
// Discovery and the first status check of 200 emulated extender boxes (100 TX, 100 RX) until
// the window's list model holds every box with its status applied. Reported as ratios:
//   - to the floor: 200 bare request/answer exchanges on one socket, one box after the
//     other, measured in the same run;
//   - to the protocol's stated ticks: one 200 ms tick per applied record, 400 records (a
//     discovery record and a status record per box), the time the window's timer needs to
//     apply them. The model is applied here as fast as records arrive, so this ratio says how
//     much of the stated time the exchanges themselves take.
//
// A burst of 1,000 TFTP read requests for a 393 KB firmware file from 1,000 box-like peers (50
// addresses, 20 ports each; each acknowledges every block and sends again after a second of
// silence) while the window's thread owns the TFTP service and turns its event loop with a
// 1 ms timer. Reported: the longest gap between two turns of that loop as a ratio to one
// frame (16.7 ms; goal at most 1) and to the longest gap of the same loop without a burst,
// measured in the same run (the floor), the growth of the resident memory (goal under 40 MB)
// and how many peers were served or refused.

#include "extender/box_discovery.h"
#include "extender/box_protocol.h"
#include "extender/box_tasks.h"
#include "extender/extender_model.h"
#include "extender/tftp_server.h"
#include "extender_emulator/box_emulator.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace vx;
using namespace vx::extender;

constexpr int kTx = 100, kRx = 100;
constexpr double kTickSeconds = 0.2;

// Turns the event loop until the condition holds or `ms` passed.
bool spinFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double floorSeconds(tools::BoxEmulator& emulator) {
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < emulator.count(); ++i) {
        socket.writeDatagram(discoveryRequest(), QHostAddress(emulator.box(i).address),
                             quint16(emulator.port()));
        if (!spinFor([&socket] { return socket.hasPendingDatagrams(); }, 2000))
            return -1;
        socket.receiveDatagram();
    }
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_DiscoveryAndStatusOf200Boxes(benchmark::State& state) {
    tools::EmulatorOptions o;
    o.firstAddress = QStringLiteral("127.0.2.1");
    o.txCount = kTx;
    o.rxCount = kRx;
    o.port = 0;
    o.hubAddress = QStringLiteral("127.0.3.1");
    o.user = QStringLiteral("bench");
    o.password = QStringLiteral("bench-pw");
    tools::BoxEmulator emulator(o);
    if (!emulator.start()) {
        state.SkipWithError(qPrintable(emulator.errorText()));
        return;
    }
    ExtenderSettings settings;
    settings.boxUser = o.user;
    settings.boxPassword = o.password;
    settings.boxPort = emulator.port();
    settings.replyTimeoutMs = 3000;
    double floor = 0, measured = 0;
    int runs = 0;
    for (auto _ : state) {
        const double f = floorSeconds(emulator);
        if (f <= 0) {
            state.SkipWithError("a box did not answer the floor exchange");
            return;
        }
        ExtenderModel model;
        BoxTaskPool pool(settings);
        QObject::connect(&pool, &BoxTaskPool::boxStatus, &model, &ExtenderModel::boxStatus);
        QObject::connect(&pool, &BoxTaskPool::boxOffline, &model, &ExtenderModel::boxOffline);
        int done = 0;
        QObject::connect(&pool, &BoxTaskPool::taskDone, [&done](int) { ++done; });
        BoxDiscovery::Options d;
        d.boxPort = emulator.port();
        d.broadcastAddresses = {o.hubAddress};
        d.intervalMs = 600000;
        d.answerWindowMs = 60000;
        BoxDiscovery discovery(d);
        QObject::connect(&discovery, &BoxDiscovery::boxFound, &model, &ExtenderModel::boxDiscovered);

        QElapsedTimer t;
        t.start();
        discovery.start();
        const int total = kTx + kRx;
        const bool listed = spinFor(
            [&model, total] {
                while (model.applyNext()) {
                }
                return model.txRows().size() + model.rxRows().size() == total;
            },
            20000);
        for (const BoxTaskData& task : model.startStatusCycle(1000000))
            pool.add(task);
        const bool checked = spinFor(
            [&] {
                while (model.applyNext()) {
                }
                return done == total && model.pendingCount() == 0;
            },
            60000);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (!listed || !checked ||
            model.txRows().size() + model.rxRows().size() != size_t(total)) {
            state.SkipWithError("the list did not become complete");
            return;
        }
        state.SetIterationTime(seconds);
        floor += f;
        measured += seconds;
        ++runs;
    }
    if (runs > 0) {
        state.counters["floor_s"] = floor / runs;
        state.counters["list_s"] = measured / runs;
        state.counters["ratio_to_floor"] = measured / floor;
        state.counters["ratio_to_ticks"] = (measured / runs) / (2 * (kTx + kRx) * kTickSeconds);
    }
}
BENCHMARK(BM_DiscoveryAndStatusOf200Boxes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- TFTP burst ---------------------------------------------------------------------------

constexpr int kBurstPeers = 1000;
constexpr int kPeersPerAddress = 20;
constexpr qsizetype kFirmwareBytes = 393 * 1024;
constexpr double kFrameMs = 1000.0 / 60.0;

qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct BurstOutcome {
    std::atomic<int> served{0}, refused{0}, lost{0};
    std::atomic<bool> finished{false};
};

// The peers, on a thread of their own with plain sockets: each sends its request, takes the
// blocks in order and acknowledges them; a second of silence sends the last datagram again
// (at most 10 times). Ends when every peer got its file, an error or gave up.
void runPeers(quint16 serverPort, BurstOutcome* out) {
    struct Peer {
        int fd = -1;
        quint16 expected = 1, from = 0;
        QByteArray last;
        qint64 lastMs = 0;
        int silences = 0;
        bool done = false;
    };
    std::vector<Peer> peers(kBurstPeers);
    QElapsedTimer clock;
    clock.start();
    const QByteArray request = QByteArray("\0\1", 2) + "fw.bin" + '\0' + "octet" + '\0';
    auto sendTo = [](int fd, const QByteArray& bytes, quint16 port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&to),
                 sizeof to);
    };
    for (int i = 0; i < kBurstPeers; ++i) {
        Peer& p = peers[size_t(i)];
        p.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl((127u << 24) | (4u << 16) | quint32(1 + i / kPeersPerAddress));
        if (p.fd < 0 || ::bind(p.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            p.done = true;
            ++out->lost;
            continue;
        }
        p.last = request;
        p.from = serverPort;
        p.lastMs = clock.elapsed();
        sendTo(p.fd, p.last, serverPort);
    }
    std::vector<pollfd> fds;
    char buffer[1024];
    while (clock.elapsed() < 120000) {
        fds.clear();
        for (const Peer& p : peers) {
            if (!p.done)
                fds.push_back({p.fd, POLLIN, 0});
        }
        if (fds.empty())
            break;
        ::poll(fds.data(), nfds_t(fds.size()), 20);
        for (Peer& p : peers) {
            if (p.done)
                continue;
            while (true) {
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = ::recvfrom(p.fd, buffer, sizeof buffer, 0,
                                             reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n < 0)
                    break;
                if (n < 4)
                    continue;
                if (buffer[1] == 5) {
                    p.done = true;
                    ++out->refused;
                    break;
                }
                const quint16 block = qFromBigEndian<quint16>(buffer + 2);
                p.from = ntohs(from.sin_port);
                p.last = QByteArray("\0\4", 2) + QByteArray(buffer + 2, 2);
                p.lastMs = clock.elapsed();
                p.silences = 0;
                sendTo(p.fd, p.last, p.from);
                if (block == p.expected) {
                    ++p.expected;
                    if (n - 4 < 512) {
                        p.done = true;
                        ++out->served;
                        break;
                    }
                }
            }
            if (!p.done && clock.elapsed() - p.lastMs > 1000) {
                if (++p.silences > 10) {
                    p.done = true;
                    ++out->lost;
                    continue;
                }
                p.lastMs = clock.elapsed();
                sendTo(p.fd, p.last, p.from);
            }
        }
    }
    for (Peer& p : peers) {
        if (!p.done)
            ++out->lost;
        if (p.fd >= 0)
            ::close(p.fd);
    }
    out->finished = true;
}

// Turns the event loop with a 1 ms timer until `done` holds or `ms` passed; the longest gap
// between two ticks, in ms; `sample` runs every 50 ms.
double longestGapMs(const std::function<bool()>& done, int ms, const std::function<void()>& sample) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0, sampled = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (now - sampled > 50'000'000) {
            sampled = now;
            sample();
        }
    });
    tick.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(longest) / 1e6;
}

void BM_TftpBurstOf1000Requests(benchmark::State& state) {
    // A thousand peers need a thousand descriptors beside the service's.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096 && files.rlim_max >= 4096) {
        files.rlim_cur = 4096;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("fw.bin")));
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(kFirmwareBytes, '\x5a')) != kFirmwareBytes) {
            state.SkipWithError("cannot write the firmware file");
            return;
        }
    }
    double stall = 0, floorStall = 0, growth = 0;
    int served = 0, refused = 0, lost = 0, runs = 0;
    for (auto _ : state) {
        floorStall += longestGapMs([] { return false; }, 1000, [] {});
        TftpServer::Options o;
        o.port = 0;
        o.folder = dir.path();
        TftpServer server(o);
        if (!server.start()) {
            state.SkipWithError(qPrintable(server.errorText()));
            return;
        }
        const qint64 before = residentBytes();
        qint64 peak = before;
        BurstOutcome out;
        std::thread peers(runPeers, quint16(server.port()), &out);
        stall += longestGapMs([&out] { return out.finished.load(); }, 150000,
                              [&peak] { peak = qMax(peak, residentBytes()); });
        peers.join();
        server.stop();
        growth += double(peak - before) / (1024.0 * 1024.0);
        served += out.served;
        refused += out.refused;
        lost += out.lost;
        ++runs;
    }
    if (runs > 0) {
        state.counters["stall_ms"] = stall / runs;
        state.counters["stall_frames"] = stall / runs / kFrameMs;
        state.counters["floor_stall_ms"] = floorStall / runs;
        state.counters["ratio_to_floor"] = floorStall > 0 ? stall / floorStall : 0;
        state.counters["rss_growth_mb"] = growth / runs;
        state.counters["served"] = double(served) / runs;
        state.counters["refused"] = double(refused) / runs;
        state.counters["lost"] = double(lost) / runs;
    }
}
BENCHMARK(BM_TftpBurstOf1000Requests)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

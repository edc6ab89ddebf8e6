// The TFTP burst the benchmarks play: 1,000 read requests for a 393 KB firmware file from
// 1,000 box-like peers (50 addresses, 20 ports each; each acknowledges every block and sends
// again after a second of silence) at the console's TFTP service, while the window's thread
// turns its event loop under the shared stall probe. Given: the longest gap of that loop, the
// highest growth of the resident memory and how many peers were served, refused or lost.
#pragma once

#include "extender/tftp_server.h"
#include "stall_probe.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vx::bench {

inline constexpr int kBurstPeers = 1000;
inline constexpr int kPeersPerAddress = 20;
inline constexpr qsizetype kFirmwareBytes = 393 * 1024;

struct TftpPeersOutcome {
    std::atomic<int> served{0}, refused{0}, lost{0};
    std::atomic<bool> finished{false};
};

// The peers, on a thread of their own with plain sockets: each sends its request, takes the
// blocks in order and acknowledges them; a second of silence sends the last datagram again
// (at most 10 times). Ends when every peer got its file, an error or gave up.
inline void runTftpPeers(quint16 serverPort, TftpPeersOutcome* out) {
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

struct TftpBurstOutcome {
    bool started = false;
    QString error;
    double stallMs = 0;
    std::string where;  // the probe's phases at the ends of the longest gap
    double ownLoopMs = 0;  // the same, ticks inside nested local loops not counting
    std::string ownLoopWhere;
    StallProbe::GapUse ownLoopUse;  // what the window's thread did in that gap
    double rssGrowthMb = 0;
    int served = 0, refused = 0, lost = 0;
};

// Writes the firmware file "fw.bin" into `folder`; false when it cannot.
inline bool writeBurstFirmware(const QString& folder) {
    QFile f(folder + QStringLiteral("/fw.bin"));
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray(kFirmwareBytes, '\x5a')) == kFirmwareBytes;
}

// Plays the burst against a TFTP service serving `folder` (with writeBurstFirmware's file),
// under `probe` (phase "tftp burst"), bounded by `limitMs`.
inline TftpBurstOutcome runTftpBurst(StallProbe& probe, const QString& folder, int limitMs = 150000) {
    TftpBurstOutcome result;
    // A thousand peers need a thousand descriptors beside the service's.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 4096 && files.rlim_max >= 4096) {
        files.rlim_cur = 4096;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    extender::TftpServer::Options o;
    o.port = 0;
    o.folder = folder;
    o.boxes = kBurstPeers;  // an installation of as many boxes as the burst has peers
    extender::TftpServer server(o);
    if (!server.start()) {
        result.error = server.errorText();
        return result;
    }
    result.started = true;
    MemoryPeak memory;
    memory.start();
    TftpPeersOutcome out;
    probe.setSampler([&memory] { memory.sample(); }, 50);
    probe.setPhase("tftp burst");
    probe.start();
    std::thread peers(runTftpPeers, quint16(server.port()), &out);
    turnUntil([&out] { return out.finished.load(); }, limitMs);
    memory.sample();
    result.stallMs = probe.stop();
    result.where = probe.where();
    result.ownLoopMs = probe.ownLoopMs();
    result.ownLoopWhere = probe.ownLoopWhere();
    result.ownLoopUse = probe.ownLoopUse();
    probe.setSampler({}, 0);
    peers.join();
    server.stop();
    result.rssGrowthMb = memory.growthMb();
    result.served = out.served;
    result.refused = out.refused;
    result.lost = out.lost;
    return result;
}

}  // namespace vx::bench

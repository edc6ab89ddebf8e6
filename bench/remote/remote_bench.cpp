// The remote-control web service over loopback HTTP, as ratios to a bare HTTP exchange on
// the same server measured in the same run (the operations list page, answered on the
// server's thread without the hop to the window's thread):
//  - calls per second of a read-only operation (GetWindowCount);
//  - latency of CreateWindow until the controller emulator holds the window (the window
//    command goes out through the device manager's send queue, as the console sends it);
//  - 1,000 concurrent read calls together with 200 concurrent recalls while every recall holds
//    the window's thread 2 s (as a controller answering in 2 s does), from six loopback
//    addresses (200 connections each): connections reset (goal 0), reads answered, the read
//    calls' worst latency (goal under 50 ms) and its ratio to one idle read call measured in
//    the same run;
//  - the growth of this process's resident memory while 100 clients each send a 100 MB body
//    (goal under 20 MB), against the growth for 100 clients that send only their heads.

#include "bench_rig.h"
#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/window_commands.h"
#include "remote/fake_console.h"
#include "remote/remote_servers.h"
#include "soap_client/soap_client.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QMap>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <thread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using namespace vx;

constexpr int kBatch = 20;

// Runs `work` on a worker thread while this thread turns its event loop (it is the
// window's thread of the server); false after ten seconds.
bool runOffThread(const std::function<void()>& work) {
    QFutureWatcher<void> watcher;
    bool finished = false;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, [&] { finished = true; });
    watcher.setFuture(QtConcurrent::run(work));
    QElapsedTimer t;
    t.start();
    while (!finished && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return finished;
}

tools::HttpCall bareExchange(quint16 port) {
    tools::HttpCall call;
    call.port = port;
    call.method = "GET";
    call.path = "/";
    return call;
}

// Seconds per exchange of a batch; negative when one failed.
double timeBatch(const std::function<bool()>& exchange) {
    double seconds = -1;
    runOffThread([&] {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kBatch; ++i) {
            if (!exchange())
                return;
        }
        seconds = double(t.nsecsElapsed()) / 1e9 / kBatch;
    });
    return seconds;
}

// Starts the service over the console on loopback; false (with the benchmark skipped) when
// it does not start.
bool startService(remote::SoapServer& server, remote::Console& console, benchmark::State& state) {
    remote::AccessSettings s;
    s.servicePort = 0;
    server.setConsole(&console);
    if (server.start(s).ok)
        return true;
    state.SkipWithError("the service did not start");
    return false;
}

void BM_ReadOnlyCallsPerSecond(benchmark::State& state) {
    remote::test::FakeConsole console;
    remote::SoapServer server;
    if (!startService(server, console, state))
        return;
    const quint16 port = server.port();
    const QByteArray envelope = remote::encodeRequest(
        remote::operationSpec(remote::Op::GetWindowCount), {});
    double call = 0;
    double bare = 0;
    for (auto _ : state) {
        const double c = timeBatch(
            [&] { return tools::soapCall(QStringLiteral("127.0.0.1"), port, envelope).status == 200; });
        const double b = timeBatch([&] { return tools::httpExchange(bareExchange(port)).status == 200; });
        if (c < 0 || b < 0) {
            state.SkipWithError("an exchange failed");
            return;
        }
        state.SetIterationTime(c);
        call += c;
        bare += b;
    }
    state.counters["calls_per_second"] = double(state.iterations()) / call;
    state.counters["ratio_to_bare_exchange"] = call / bare;
}
BENCHMARK(BM_ReadOnlyCallsPerSecond)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Opens windows on the controller emulator through the device manager.
class EmulatorConsole : public remote::test::FakeConsole {
public:
    explicit EmulatorConsole(DeviceMagr& magr) : magr_(magr) {}
    int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                   int height) override {
        WindowPlacement p;
        p.wndId = wndId;
        p.channel = channel;
        p.subChannel = subChannel;
        p.wndRect = Rect::fromSize(left, top, width, height);
        return WindowCommands(magr_).openWindow(0, p) >= 0 ? wndId : -1;
    }

private:
    DeviceMagr& magr_;
};

void BM_CreateWindowLatency(benchmark::State& state) {
    bench::ControllerRig rig(emu::defaultState());
    if (const QString error = rig.start(); !error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    emu::ControllerEmulator& emulator = rig.emulator;
    EmulatorConsole console(*rig.magr);
    remote::SoapServer server;
    if (!startService(server, console, state))
        return;
    const quint16 port = server.port();
    double latency = 0;
    double bare = 0;
    int left = 0;
    for (auto _ : state) {
        left = left == 0 ? 1920 : 0;  // each call moves window 5, so the emulator's state changes
        const QByteArray envelope = remote::encodeRequest(
            remote::operationSpec(remote::Op::CreateWindow),
            {remote::SoapValue::ofInt(5), remote::SoapValue::ofInt(1), remote::SoapValue::ofInt(0),
             remote::SoapValue::ofInt(left), remote::SoapValue::ofInt(0),
             remote::SoapValue::ofInt(1920), remote::SoapValue::ofInt(1080)});
        QElapsedTimer t;
        t.start();
        int status = 0;
        QFutureWatcher<void> watcher;
        watcher.setFuture(QtConcurrent::run(
            [&] { status = tools::soapCall(QStringLiteral("127.0.0.1"), port, envelope).status; }));
        const auto held = [&] {
            const emu::Window* w = emulator.state().walls[0].findWindow(5);
            return w && w->rect.left == left;
        };
        QElapsedTimer limit;
        limit.start();
        while ((!held() || !watcher.isFinished()) && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        if (status != 200 || !held()) {
            state.SkipWithError("the window did not reach the emulator");
            return;
        }
        state.SetIterationTime(seconds);
        latency += seconds;
        const double b = timeBatch([&] { return tools::httpExchange(bareExchange(port)).status == 200; });
        if (b < 0) {
            state.SkipWithError("a bare exchange failed");
            return;
        }
        bare += b;
    }
    state.counters["ratio_to_bare_exchange"] = latency / bare;
}
BENCHMARK(BM_CreateWindowLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// --- Many clients at once --------------------------------------------------------------------

// One client of a crowd: a connection from its own loopback address that sends a head (and
// `bodyBytes` of body, as fast as the server takes them) and reads until the server closes.
struct CrowdClient {
    QByteArray source;       // "127.0.0.x"
    QByteArray head;         // request line and headers
    QByteArray body;         // sent whole
    qint64 streamBytes = 0;  // then this many bytes more, sent from one shared block
    // Results.
    int status = 0;
    bool reset = false;
    bool failed = false;     // no connection
    int error = 0;           // errno of a failed receive
    double seconds = -1;     // from the request's last byte written to the answer's first byte
                             // arriving at the client's socket (from the first byte written when
                             // the answer comes before the request is whole), or to the close
};

struct CrowdRun {
    int resets = 0;
    int failed = 0;
    int unanswered = 0;
    QMap<int, int> statuses;
};

// The system clock in seconds: the clock the kernel stamps arriving bytes with.
double crowdWallSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs `clients` at once on this thread with poll(); bounded by `limitMs`. An answer's time is
// when its first byte reached the socket (the kernel's stamp), so that the time this thread
// spends on the other connections does not count as the server's.
CrowdRun runCrowdShare(const std::vector<CrowdClient*>& clients, quint16 port, int limitMs) {
    static const QByteArray block(64 * 1024, 'x');
    struct Live {
        int fd = -1;
        qsizetype headSent = 0;
        qint64 streamed = 0;
        QByteArray in;
        bool connected = false;
        bool writing = true;
        double firstSent = -1;  // wall seconds
        double lastSent = -1;
    };
    std::vector<Live> live(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
        Live& l = live[i];
        l.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        ::setsockopt(l.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, clients[i]->source.constData(), &from.sin_addr);
        ::bind(l.fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        ::connect(l.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        clients[i]->head += clients[i]->body;
    }
    QElapsedTimer total;
    total.start();
    size_t open = live.size();
    std::vector<pollfd> fds;
    std::vector<size_t> index;
    char buf[65536];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec)) * 4];
    while (open > 0 && total.elapsed() < limitMs) {
        fds.clear();
        index.clear();
        for (size_t i = 0; i < live.size(); ++i) {
            if (live[i].fd < 0)
                continue;
            short ev = POLLIN;
            if (live[i].writing)
                ev |= POLLOUT;
            fds.push_back({live[i].fd, ev, 0});
            index.push_back(i);
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 50) <= 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            const size_t i = index[k];
            Live& l = live[i];
            CrowdClient& c = *clients[i];
            // From the request's last byte (its first while the request is not whole).
            const auto since = [&] { return l.lastSent >= 0 ? l.lastSent : l.firstSent; };
            const auto finish = [&](bool reset) {
                c.reset = reset && c.status == 0;
                if (c.seconds < 0 && since() >= 0)
                    c.seconds = crowdWallSeconds() - since();
                ::close(l.fd);
                l.fd = -1;
                --open;
            };
            if (fds[k].revents & POLLOUT && l.writing) {
                // Taken before the send: on loopback the answer can arrive before it returns.
                const double sending = crowdWallSeconds();
                if (l.headSent < c.head.size()) {
                    if (l.headSent == 0)
                        l.firstSent = sending;  // not the connection's setup
                    const ssize_t n = ::send(l.fd, c.head.constData() + l.headSent,
                                             size_t(c.head.size() - l.headSent), MSG_NOSIGNAL);
                    if (n > 0)
                        l.headSent += n;
                } else if (l.streamed < c.streamBytes) {
                    const ssize_t n = ::send(l.fd, block.constData(),
                                             size_t(std::min<qint64>(block.size(), c.streamBytes - l.streamed)),
                                             MSG_NOSIGNAL);
                    if (n > 0)
                        l.streamed += n;
                }
                if (l.headSent == c.head.size() && l.streamed >= c.streamBytes) {
                    l.writing = false;
                    if (l.lastSent < 0)
                        l.lastSent = sending;
                }
            }
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                iovec io{buf, sizeof buf};
                msghdr m{};
                m.msg_iov = &io;
                m.msg_iovlen = 1;
                m.msg_control = control;
                m.msg_controllen = sizeof control;
                const ssize_t n = ::recvmsg(l.fd, &m, 0);
                if (n > 0) {
                    if (l.in.isEmpty() && since() >= 0) {
                        double arrived = -1;
                        for (cmsghdr* h = CMSG_FIRSTHDR(&m); h; h = CMSG_NXTHDR(&m, h)) {
                            if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_TIMESTAMPNS) {
                                timespec ts{};
                                std::memcpy(&ts, CMSG_DATA(h), sizeof ts);
                                arrived = double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
                            }
                        }
                        if (arrived < 0)
                            arrived = crowdWallSeconds();  // no stamp: when it was read
                        c.seconds = std::max(0.0, arrived - since());
                    }
                    l.in.append(buf, n);
                    if (c.status == 0 && l.in.contains("\r\n"))
                        c.status = l.in.mid(9, 3).toInt();
                } else if (n == 0) {
                    finish(false);
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS) {
                    c.error = errno;
                    if (errno == ECONNREFUSED)
                        c.failed = true;
                    finish(errno == ECONNRESET || errno == EPIPE);
                }
            }
        }
    }
    CrowdRun run;
    for (size_t i = 0; i < live.size(); ++i) {
        if (live[i].fd >= 0)
            ::close(live[i].fd);
        const CrowdClient& c = *clients[i];
        if (c.reset)
            ++run.resets;
        else if (c.failed)
            ++run.failed;
        else if (c.status == 0)
            ++run.unanswered;
        else
            ++run.statuses[c.status];
    }
    return run;
}

// Client threads of a crowd: one thread walking every connection would be the slowest part
// of the exchange.
constexpr size_t kCrowdThreads = 4;

// Runs every client at once on kCrowdThreads threads (client i on thread i % kCrowdThreads,
// so each thread starts its share in the clients' order); bounded by `limitMs`.
CrowdRun runCrowd(std::vector<CrowdClient>& clients, quint16 port, int limitMs) {
    const size_t count = std::min(kCrowdThreads, std::max<size_t>(1, clients.size()));
    std::vector<std::vector<CrowdClient*>> shares(count);
    for (size_t i = 0; i < clients.size(); ++i)
        shares[i % count].push_back(&clients[i]);
    std::vector<CrowdRun> runs(count);
    std::vector<std::thread> threads;
    for (size_t k = 1; k < count; ++k)
        threads.emplace_back([&, k] { runs[k] = runCrowdShare(shares[k], port, limitMs); });
    runs[0] = runCrowdShare(shares[0], port, limitMs);
    for (std::thread& t : threads)
        t.join();
    CrowdRun run;
    for (const CrowdRun& r : runs) {
        run.resets += r.resets;
        run.failed += r.failed;
        run.unanswered += r.unanswered;
        for (auto it = r.statuses.begin(); it != r.statuses.end(); ++it)
            run.statuses[it.key()] += it.value();
    }
    return run;
}

// Clients per loopback address in the crowd: a few control-room clients, each keeping many
// calls going at once (within the listeners' limit per address).
constexpr int kClientsPerAddress = 200;
static_assert(kClientsPerAddress <= remote::kRemoteMaxPerAddress);

QByteArray sourceAddress(int i, int perAddress = kClientsPerAddress) {
    return "127.0." + QByteArray::number(1 + i / perAddress / 250) + '.' +
           QByteArray::number(2 + (i / perAddress) % 250);
}

QByteArray soapPost(quint16 port, const QByteArray& envelope) {
    return "POST /soap/IVeltrixer HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"\"\r\nContent-Length: " +
           QByteArray::number(envelope.size()) + "\r\nConnection: close\r\n\r\n";
}

// A console whose recall holds the window's thread 2 s, as a device exchange with a
// controller that answers in 2 s does.
class SlowRecallConsole : public remote::test::FakeConsole {
public:
    void recallSceneLater(int id, int group,
                          std::function<void(remote::RecallOutcome)> done) override {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        FakeConsole::recallSceneLater(id, group, std::move(done));
    }
};

// Runs `work` off this thread while this one turns its event loop, up to `limitMs`.
template <typename T>
T offThread(const std::function<T()>& work, int limitMs) {
    QFutureWatcher<T> watcher;
    // The loop sleeps between events (the watcher's end is one; the timer bounds each wait)
    // instead of taking a core from the server it measures.
    QTimer beat;
    beat.start(20);
    watcher.setFuture(QtConcurrent::run(work));
    QElapsedTimer t;
    t.start();
    while (!watcher.isFinished() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watcher.waitForFinished();
    return watcher.result();
}

void BM_ReadsAndRecallsInACrowd(benchmark::State& state) {
    SlowRecallConsole console;
    remote::SoapServer server;
    remote::AccessSettings access;
    access.servicePort = 0;
    access.openAccess = true;  // the clients come from many loopback addresses
    server.setConsole(&console);
    if (!server.start(access).ok) {
        state.SkipWithError("the service did not start");
        return;
    }
    const quint16 port = server.port();
    const QByteArray read = remote::encodeRequest(remote::operationSpec(remote::Op::GetWindowCount), {});
    const QByteArray recall = remote::encodeRequest(remote::operationSpec(remote::Op::RecallScene),
                                                    {remote::SoapValue::ofInt(3)});
    for (auto _ : state) {
        // The floor: one read call on the idle service.
        std::vector<CrowdClient> one(1);
        one[0].source = "127.0.0.1";
        one[0].head = soapPost(port, read);
        one[0].body = read;
        const CrowdRun idle = offThread<CrowdRun>([&] { return runCrowd(one, port, 10000); }, 15000);
        const double floor = one[0].seconds;

        std::vector<CrowdClient> crowd;
        for (int i = 0; i < 200; ++i)
            crowd.push_back({sourceAddress(i), soapPost(port, recall), recall});
        for (int i = 0; i < 1000; ++i)
            crowd.push_back({sourceAddress(200 + i), soapPost(port, read), read});
        // The recalls go first, so that the window's thread is held when the reads come.
        QElapsedTimer t;
        t.start();
        const CrowdRun run = offThread<CrowdRun>([&] { return runCrowd(crowd, port, 120000); }, 130000);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        double worstRead = 0;
        int readsAnswered = 0;
        int readsBusy = 0;
        std::vector<double> readTimes;
        for (size_t i = 200; i < crowd.size(); ++i) {
            readTimes.push_back(crowd[i].seconds);
            worstRead = std::max(worstRead, crowd[i].seconds);
            readsAnswered += crowd[i].status == 200 ? 1 : 0;
            readsBusy += crowd[i].status == 503 ? 1 : 0;
        }
        int recallsAnswered = 0;
        int recallsBusy = 0;
        for (size_t i = 0; i < 200; ++i) {
            recallsAnswered += crowd[i].status == 200 ? 1 : 0;
            recallsBusy += crowd[i].status == 503 ? 1 : 0;
        }
        int otherStatus = 0;
        for (const CrowdClient& c : crowd)
            otherStatus += c.status != 0 && c.status != 200 && c.status != 503 ? 1 : 0;
        state.counters["other_status"] = otherStatus;
        state.counters["resets"] = run.resets;
        state.counters["unanswered"] = run.unanswered + run.failed;
        state.counters["reads_200"] = readsAnswered;
        state.counters["reads_503_retry_after"] = readsBusy;
        state.counters["recalls_200"] = recallsAnswered;
        state.counters["recalls_503_retry_after"] = recallsBusy;
        state.counters["worst_read_ms"] = worstRead * 1000;
        std::sort(readTimes.begin(), readTimes.end());
        state.counters["median_read_ms"] = readTimes[readTimes.size() / 2] * 1000;
        state.counters["p99_read_ms"] = readTimes[readTimes.size() * 99 / 100] * 1000;
        state.counters["idle_read_ms"] = floor * 1000;
        state.counters["ratio_worst_read_to_idle_read"] = floor > 0 ? worstRead / floor : 0;
        (void)idle;
        // Sustained: the same 1,000 reads and 200 recalls, 56 reads and 8 recalls at a time.
        std::vector<CrowdClient> reads;
        std::vector<CrowdClient> recalls;
        for (int i = 0; i < 1000; ++i)
            reads.push_back({sourceAddress(200 + i % 56, 8), soapPost(port, read), read});
        for (int i = 0; i < 200; ++i)
            recalls.push_back({"127.0.0.250", soapPost(port, recall), recall});
        const auto inWaves = [port](std::vector<CrowdClient>& all, size_t wave) {
            CrowdRun total;
            for (size_t from = 0; from < all.size(); from += wave) {
                std::vector<CrowdClient> part(all.begin() + qsizetype(from),
                                              all.begin() + qsizetype(std::min(all.size(), from + wave)));
                const CrowdRun r = runCrowd(part, port, 60000);
                std::copy(part.begin(), part.end(), all.begin() + qsizetype(from));
                total.resets += r.resets;
                total.failed += r.failed;
                total.unanswered += r.unanswered;
            }
            return total;
        };
        CrowdRun recallRun;
        std::thread recaller([&] { recallRun = inWaves(recalls, 8); });
        const CrowdRun readRun = offThread<CrowdRun>([&] { return inWaves(reads, 56); }, 130000);
        {
            // The window's thread keeps turning until the recall side is done.
            QFutureWatcher<void> joined;
            joined.setFuture(QtConcurrent::run([&] { recaller.join(); }));
            QElapsedTimer w;
            w.start();
            while (!joined.isFinished() && w.elapsed() < 130000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            joined.waitForFinished();
        }
        double worstSustained = 0;
        int sustained200 = 0;
        for (const CrowdClient& c : reads) {
            worstSustained = std::max(worstSustained, c.seconds);
            sustained200 += c.status == 200 ? 1 : 0;
        }
        int sustainedRecalls200 = 0;
        for (const CrowdClient& c : recalls)
            sustainedRecalls200 += c.status == 200 ? 1 : 0;
        state.counters["sustained_resets"] = readRun.resets + recallRun.resets;
        state.counters["sustained_unanswered"] = readRun.unanswered + readRun.failed +
                                                 recallRun.unanswered + recallRun.failed;
        state.counters["sustained_reads_200"] = sustained200;
        state.counters["sustained_recalls_200"] = sustainedRecalls200;
        state.counters["sustained_worst_read_ms"] = worstSustained * 1000;
        state.counters["ratio_sustained_worst_read_to_idle_read"] =
            floor > 0 ? worstSustained / floor : 0;

        // Let the window's thread work off the recalls it took before the next round.
        QElapsedTimer s;
        s.start();
        while (s.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
BENCHMARK(BM_ReadsAndRecallsInACrowd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// This process's resident memory in bytes.
qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Peak growth of resident memory while `clients` run (sampled every 10 ms).
qint64 peakGrowth(std::vector<CrowdClient>& clients, quint16 port, CrowdRun& run) {
    const qint64 before = residentBytes();
    std::atomic<qint64> peak{before};
    std::atomic_bool done{false};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max<qint64>(peak, residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    run = offThread<CrowdRun>([&] { return runCrowd(clients, port, 120000); }, 130000);
    done = true;
    sampler.join();
    return peak - before;
}

void BM_MemoryUnderHundredLargeBodies(benchmark::State& state) {
    remote::test::FakeConsole console;
    remote::SoapServer server;
    remote::AccessSettings s;
    s.servicePort = 0;
    s.allowedText = QStringLiteral("10.9.8.7");  // every loopback client is a stranger
    s.setKey(QStringLiteral("k"));
    server.setConsole(&console);
    if (!server.start(s).ok) {
        state.SkipWithError("the service did not start");
        return;
    }
    const quint16 port = server.port();
    constexpr qint64 kBody = 100LL * 1024 * 1024;
    for (auto _ : state) {
        // The floor: 100 clients that send their heads only.
        std::vector<CrowdClient> heads;
        for (int i = 0; i < 100; ++i) {
            heads.push_back({sourceAddress(i, 8),
                             "POST /soap/IVeltrixer HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "text/xml\r\nSOAPAction: \"\"\r\nContent-Length: 10\r\n\r\n",
                             {}});
        }
        CrowdRun headRun;
        const qint64 floor = std::max<qint64>(4096, peakGrowth(heads, port, headRun));
        std::vector<CrowdClient> bodies;
        for (int i = 0; i < 100; ++i) {
            CrowdClient c{sourceAddress(i, 8),
                          "POST /soap/IVeltrixer HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                          "text/xml\r\nSOAPAction: \"\"\r\nContent-Length: " +
                              QByteArray::number(kBody) + "\r\n\r\n",
                          {}};
            c.streamBytes = kBody;
            bodies.push_back(c);
        }
        QElapsedTimer t;
        t.start();
        CrowdRun run;
        const qint64 growth = peakGrowth(bodies, port, run);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["rss_growth_mb"] = double(growth) / (1024 * 1024);
        state.counters["rss_growth_heads_only_mb"] = double(floor) / (1024 * 1024);
        state.counters["ratio_to_heads_only"] = double(growth) / double(floor);
        state.counters["answered_401"] = run.statuses.value(401);
        state.counters["answered_503_retry_after"] = run.statuses.value(503);
        int resetUnanswered = 0;
        for (const CrowdClient& c : bodies)
            resetUnanswered += c.status == 0 ? 1 : 0;
        state.counters["unanswered"] = resetUnanswered;
    }
}
BENCHMARK(BM_MemoryUnderHundredLargeBodies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

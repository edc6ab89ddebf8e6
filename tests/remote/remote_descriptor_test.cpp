// A console with few descriptors, whose two remote-control listeners strangers flood with idle
// connections from many addresses: its saves keep working, the listeners never take the
// descriptors the console keeps for itself, and an allowed caller is still answered. The
// strangers run in a child process, so that their sockets are not the console's descriptors.

#include "fake_console.h"
#include "foundation/app/file_io.h"
#include "foundation/net/descriptor_reserve.h"
#include "remote/remote_servers.h"
#include "remote_test_support.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::remote {
namespace {

constexpr int kStrangerAddresses = 16;   // 127.0.0.2 ... 127.0.0.17
constexpr int kStrangerPorts = 2;        // the service and the page
constexpr int kIdlePerAddressAndPort = 500;
constexpr int kStrangerSockets = kStrangerAddresses * kStrangerPorts * kIdlePerAddressAndPort;
constexpr int kLowerLimit = 1024;

// The child's sockets; static, so that the child allocates nothing.
pollfd strangerFds[kStrangerSockets];

qint64 monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The strangers, in the child after fork(): system calls only (the parent has threads). Each
// address keeps up to kIdlePerAddressAndPort connections open to each port without sending a
// byte, and opens a new one for each the listener closes, for `seconds`.
[[noreturn]] void runStrangers(const quint16 (&ports)[kStrangerPorts], int seconds) {
    ::close_range(3, ~0U, 0);
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (pollfd& p : strangerFds)
        p = {-1, 0, 0};
    const qint64 end = monotonicMs() + qint64(seconds) * 1000;
    char sink[512];
    while (monotonicMs() < end) {
        for (int i = 0; i < kStrangerSockets; ++i) {
            if (strangerFds[i].fd >= 0)
                continue;
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;  // no descriptor left here: try again next round
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 2 + quint32(i % kStrangerAddresses));
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(ports[(i / kStrangerAddresses) % kStrangerPorts]);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 &&
                 errno != EINPROGRESS)) {
                ::close(fd);
                continue;
            }
            strangerFds[i] = {fd, short(POLLIN | POLLRDHUP), 0};
        }
        if (::poll(strangerFds, kStrangerSockets, 20) <= 0)
            continue;
        for (pollfd& p : strangerFds) {
            if (p.fd < 0 || p.revents == 0)
                continue;
            const ssize_t n = ::recv(p.fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) ||
                (p.revents & (POLLHUP | POLLERR))) {
                ::close(p.fd);  // closed by the listener: open another
                p = {-1, 0, 0};
            }
        }
    }
    ::_exit(0);
}

int openDescriptorCount() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return kLowerLimit;  // no descriptor for the listing: all taken
    int count = 0;
    while (const dirent* e = ::readdir(dir))
        count += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(dir);
    return count - 1;
}

// Lowers the soft limit of open descriptors for its lifetime.
class LowerDescriptorLimit {
public:
    explicit LowerDescriptorLimit(rlim_t soft) {
        net::raiseDescriptorLimit();  // once per process: not again inside
        ok_ = ::getrlimit(RLIMIT_NOFILE, &previous_) == 0 && previous_.rlim_max >= soft;
        if (!ok_)
            return;
        rlimit lower = previous_;
        lower.rlim_cur = soft;
        ok_ = ::setrlimit(RLIMIT_NOFILE, &lower) == 0;
        settle();
    }
    ~LowerDescriptorLimit() {
        if (!ok_)
            return;
        ::setrlimit(RLIMIT_NOFILE, &previous_);
        settle();
    }
    LowerDescriptorLimit(const LowerDescriptorLimit&) = delete;
    LowerDescriptorLimit& operator=(const LowerDescriptorLimit&) = delete;
    bool ok() const { return ok_; }

private:
    // The free count is listed again after 200 ms: the limit counts from then on.
    static void settle() {
        vx::test::pumpUntil([] { return false; }, 250);
        net::freeDescriptors();
    }
    rlimit previous_{};
    bool ok_ = false;
};

// Ends the child at the end of the test, however it ends.
struct ChildProcess {
    pid_t pid = -1;
    ~ChildProcess() { stop(); }
    void stop() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// With the soft limit at 1,024 and strangers on 16 addresses reopening 500 idle connections
// each to both listeners, the console once sat at 1,024 open descriptors half the time and
// saves failed ("cannot write Config/Config.ini").
TEST(RemoteDescriptorLimit, SavesKeepWorkingWhileStrangersHoldEveryConnectionTheyCan) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("Config/Config.ini"));
    LowerDescriptorLimit limit(kLowerLimit);
    if (!limit.ok())
        GTEST_SKIP() << "the hard limit of open descriptors is below 1,024";
    test::FakeConsole console;
    AccessSettings access = test::loopbackAccess();  // 127.0.0.1 may call
    SoapServer soap(nullptr);
    soap.setConsole(&console);
    ASSERT_TRUE(soap.start(access).ok);
    WebControlServer page;
    page.setConsole(&console);
    page.setAccess(access);
    const int pagePort = vx::test::freeTcpPort();
    ASSERT_NE(pagePort, 0);
    page.setPort(pagePort);
    ASSERT_TRUE(page.setActive(true).ok);
    // The places come from the descriptors there are, not from the listeners' own caps.
    for (net::BoundedHttpServer* s : {&soap.http().server(), &page.http().server()}) {
        const net::ListenerPlaces places = s->places();
        EXPECT_LT(places.connections + places.draining, kLowerLimit / net::kOutsideListeners);
        EXPECT_GT(places.strangers, 0);
    }

    const quint16 ports[kStrangerPorts] = {soap.port(), page.listeningPort()};
    ChildProcess strangers;
    strangers.pid = ::fork();
    if (strangers.pid == 0)
        runStrangers(ports, 60);
    ASSERT_GT(strangers.pid, 0);

    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(soap.port()) + "\r\n";
    const QByteArray call = "POST /soap/IVeltrixer HTTP/1.1\r\n" + host +
                            "Content-Type: text/xml\r\nSOAPAction: \"\"\r\nContent-Length: " +
                            QByteArray::number(
                                encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)}).size()) +
                            "\r\nConnection: close\r\n\r\n" +
                            encodeRequest(operationSpec(Op::RecallScene), {SoapValue::ofInt(3)});
    const quint16 soapPort = soap.port();
    int saves = 0;
    int failed = 0;
    int mostOpen = 0;
    int mostStrangers = 0;
    std::optional<QFuture<QByteArray>> allowed;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 8000 || (allowed && !allowed->isFinished() && clock.elapsed() < 40000)) {
        ++saves;
        if (!writeFileAtomic(config, "[Option]\r\nSaved=" + QByteArray::number(saves) + "\r\n"))
            ++failed;
        mostOpen = std::max(mostOpen, openDescriptorCount());
        mostStrangers = std::max(mostStrangers, soap.http().server().counts().strangers +
                                                    page.http().server().counts().strangers);
        if (!allowed && clock.elapsed() > 3000) {
            allowed = QtConcurrent::run([soapPort, call]() -> QByteArray {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, soapPort);
                if (!s.waitForConnected(10000))
                    return QByteArray("no connection");
                s.write(call);
                QByteArray in;
                QElapsedTimer t;
                t.start();
                while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 20000) {
                    if (s.waitForReadyRead(100))
                        in += s.readAll();
                }
                return QByteArray(in + s.readAll());
            });
        }
        vx::test::pumpUntil([] { return false; }, 20);
    }
    strangers.stop();
    RecordProperty("saves", saves);
    RecordProperty("most_descriptors_open", mostOpen);
    RecordProperty("most_strangers_held", mostStrangers);
    EXPECT_EQ(failed, 0) << "of " << saves << " saves";
    // Each listener holds at most its share: the reserve is never reached.
    EXPECT_LT(mostOpen, kLowerLimit - net::kDescriptorReserve);
    EXPECT_GT(mostStrangers, 0);  // the strangers did reach the listeners
    EXPECT_GT(soap.http().server().counts().refusedBusy + page.http().server().counts().refusedBusy, 0);
    ASSERT_TRUE(allowed && allowed->isFinished());
    EXPECT_TRUE(allowed->result().startsWith("HTTP/1.1 200")) << allowed->result().left(200).constData();
    EXPECT_EQ(console.calls.size(), 1);
    soap.stop();
    page.setActive(false);
}

}  // namespace
}  // namespace vx::remote

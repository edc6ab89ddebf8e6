// Live discovery over a veth pair inside a network namespace the test makes for itself (never
// on a real network card): the console's side lists the namespace's adapters and sends to
// their directed broadcast addresses; a box stand-in listening on all addresses answers.
// Skipped, with the reason, where no namespace can be made (no privilege or no `ip` tool).

#include "extender/box_discovery.h"
#include "extender/box_protocol.h"
#include "testsupport/event_wait.h"
#include "testsupport/net_namespace.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace vx::extender {
namespace {

// Two namespaces joined by a veth pair: the console's end 10.77.0.1/24 in one, the box's end
// 10.77.0.2/24 in the other (in one namespace the kernel would drop the broadcast as coming
// from its own address).
class BoxNamespaces {
public:
    BoxNamespaces() {
        const QString base = QStringLiteral("vxkm%1x%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(100000));
        for (const char* side : {"c", "b"}) {
            const QString name = base + QLatin1String(side);
            if ((error_ = vx::test::runIpTool({"netns", "add", name})))
                return;
            names_.append(name);
        }
        const QString console = names_[0], box = names_[1];
        const QStringList steps[] = {
            {"-n", console, "link", "add", "vxkmc0", "type", "veth", "peer", "name", "vxkmb0",
             "netns", box},
            {"-n", console, "addr", "add", "10.77.0.1/24", "broadcast", "10.77.0.255", "dev", "vxkmc0"},
            {"-n", box, "addr", "add", "10.77.0.2/24", "broadcast", "10.77.0.255", "dev", "vxkmb0"},
            {"-n", console, "link", "set", "vxkmc0", "up"},
            {"-n", box, "link", "set", "vxkmb0", "up"},
        };
        for (const QStringList& step : steps) {
            if ((error_ = vx::test::runIpTool(step)))
                return;
        }
    }
    ~BoxNamespaces() {
        for (const QString& name : names_)
            vx::test::runIpTool({"netns", "del", name});
    }
    BoxNamespaces(const BoxNamespaces&) = delete;
    BoxNamespaces& operator=(const BoxNamespaces&) = delete;
    bool ok() const { return !error_; }
    QString error() const { return error_.value_or(QString()); }
    QString consolePath() const { return QStringLiteral("/var/run/netns/") + names_.value(0); }
    QString boxPath() const { return QStringLiteral("/var/run/netns/") + names_.value(1); }

private:
    QStringList names_;
    std::optional<QString> error_;
};

TEST(ExtenderDiscoveryLive, BroadcastsToTheAdaptersAndHearsTheBox) {
    BoxNamespaces ns;
    if (!ns.ok())
        GTEST_SKIP() << "no network namespace for the live discovery test: " << qPrintable(ns.error());

    // The box: a socket on all addresses of its namespace, answering every request.
    int fd = -1;
    int boxPort = 0;
    {
        vx::test::ThreadInNamespace boxSide(ns.boxPath());
        ASSERT_TRUE(boxSide.entered());
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        boxPort = ntohs(at.sin_port);
    }
    vx::test::ThreadInNamespace inside(ns.consolePath());
    ASSERT_TRUE(inside.entered());
    std::atomic<int> requests{0};
    std::atomic<bool> stop{false};
    const QByteArray answer = QByteArray(
        R"({"jsonrpc":"2.0","id":874,"result":{"device_info":{"device_id":"LIVE1","software_ver":"1",)"
        R"("hardware_ver":"1","app_version":"1","boot_vesion":"1","device_type":2,"alias":"",)"
        R"("if":[{"name":"e0","ip":"10.77.0.2","netmask":"255.255.255.0","gateway":"10.77.0.1",)"
        R"("mac":"02:00:00:00:77:02","usbd1_status":1,"usbd2_status":1}]}}})");
    std::thread box([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        char buffer[2048];
        while (!stop && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n > 0 && QByteArray(buffer, int(n)).contains("device_discovery")) {
                ++requests;
                ::sendto(fd, answer.constData(), size_t(answer.size()), 0,
                         reinterpret_cast<sockaddr*>(&from), fromLength);
            }
        }
    });

    const QStringList adapters = adapterBroadcastAddresses();
    EXPECT_EQ(adapters, QStringList{"10.77.0.255"});  // the loopback adapter is left out

    BoxDiscovery::Options o;
    o.boxPort = boxPort;
    o.answerWindowMs = 500;
    // One request, however late the answer comes.
    o.intervalMs = 120000;
    BoxDiscovery discovery(o);  // no addresses given: the adapters'
    QList<BoxRecord> found;
    QObject::connect(&discovery, &BoxDiscovery::boxFound,
                     [&found](const BoxRecord& b) { found.append(b); });
    ASSERT_TRUE(discovery.start());
    EXPECT_TRUE(vx::test::pumpUntil([&found] { return !found.isEmpty(); }, 30000));
    stop = true;
    box.join();
    ::close(fd);
    EXPECT_EQ(discovery.targets(), QStringList{"10.77.0.255"});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].deviceId, "LIVE1");
    EXPECT_EQ(found[0].address(), "10.77.0.2");
    EXPECT_EQ(requests.load(), 1);
}

}  // namespace
}  // namespace vx::extender

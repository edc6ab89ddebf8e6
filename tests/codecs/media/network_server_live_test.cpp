// Live discovery and re-addressing of a media server over a veth pair inside a network
// namespace the test makes for itself (never on a real network card): the console's side
// captures on one end, a server stand-in answers on the other with a raw packet socket.
// Skipped, with the reason, where no namespace can be made (no privilege or no `ip` tool).

#include "codecs/media/network_server.h"
#include "testsupport/net_namespace.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace vx::codecs::test {
namespace {

const QString kConsoleEnd = QStringLiteral("vxcon0");
const QString kServerEnd = QStringLiteral("vxsrv0");

// A network namespace holding one veth pair, both ends up; deleted with the object.
class VethNamespace {
public:
    VethNamespace() {
        name_ = QStringLiteral("vxdisc%1x%2")
                    .arg(::getpid())
                    .arg(QRandomGenerator::global()->bounded(100000));
        if ((error_ = vx::test::runIpTool({"netns", "add", name_}))) {
            name_.clear();
            return;
        }
        const QStringList steps[] = {
            {"-n", name_, "link", "add", kConsoleEnd, "type", "veth", "peer", "name", kServerEnd},
            {"-n", name_, "link", "set", kConsoleEnd, "up"},
            {"-n", name_, "link", "set", kServerEnd, "up"},
        };
        for (const QStringList& step : steps) {
            if ((error_ = vx::test::runIpTool(step)))
                return;
        }
    }
    ~VethNamespace() {
        if (!name_.isEmpty())
            vx::test::runIpTool({"netns", "del", name_});
    }
    VethNamespace(const VethNamespace&) = delete;
    VethNamespace& operator=(const VethNamespace&) = delete;

    bool ok() const { return !error_; }
    QString error() const { return error_.value_or(QString()); }
    QString path() const { return QStringLiteral("/var/run/netns/") + name_; }

private:
    QString name_;
    std::optional<QString> error_;
};

// The server stand-in: a packet socket on its end of the pair (made in the namespace) that
// answers each discovery request with `answer` addressed to the requester and keeps the
// last settings frame it saw. Serves for at most a few seconds.
class ServerStandIn {
public:
    // `delayMs`: how long after a request it answers; `copies`: how many answers it sends.
    explicit ServerStandIn(QByteArray answer, int delayMs = 0, int copies = 1)
        : answer_(std::move(answer)), delayMs_(delayMs), copies_(copies) {
        fd_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        ifindex_ = int(if_nametoindex(kServerEnd.toLatin1().constData()));
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = ifindex_;
        if (fd_ < 0 || ifindex_ == 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
            return;
        thread_ = std::thread([this] { serve(); });
    }
    ~ServerStandIn() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return thread_.joinable(); }
    int requests() const { return requests_; }
    // Waits (bounded) for a settings frame.
    QByteArray settingsFrame(int waitMs) {
        for (int i = 0; i < waitMs / 10 && !haveSettings_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return haveSettings_ ? settings_ : QByteArray();
    }

private:
    void serve() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        char buffer[2048];
        while (!stop_ && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_ll from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 16 || from.sll_pkttype == PACKET_OUTGOING)
                continue;
            const QByteArray frame(buffer, int(n));
            if (frame.mid(12, 4) == QByteArray::fromHex("0909ff04")) {
                ++requests_;
                QByteArray out = answer_;
                out.replace(0, 6, frame.mid(6, 6));  // to the requester
                if (delayMs_ > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
                for (int i = 0; i < copies_; ++i)
                    ::send(fd_, out.constData(), size_t(out.size()), 0);
            } else if (frame.mid(12, 4) == QByteArray::fromHex("0908ff04")) {
                settings_ = frame;
                haveSettings_ = true;
            }
        }
    }

    QByteArray answer_;
    int delayMs_ = 0;
    int copies_ = 1;
    int fd_ = -1;
    int ifindex_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<bool> haveSettings_{false};
    QByteArray settings_;
};

// A discovery reply of a server (at 10.20.0.5 by default) with one terminal stream.
QByteArray liveServerReply(const char* ip = "10.20.0.5", const char* mac = "02aabbccddee") {
    auto text16 = [](const char* s) { return QByteArray(s).leftJustified(16, '\0', true); };
    QByteArray f = QByteArray::fromHex("ffffffffffff") + QByteArray::fromHex(mac) +
                   QByteArray::fromHex("0901 ff06");
    f += text16(ip) + text16("255.255.0.0") + text16("10.20.0.1");
    f += QByteArray::fromHex("0001");
    QByteArray term(24, '\0');
    term.replace(0, 6, QByteArray::fromHex("0a1400631388"));  // 10.20.0.99:5000
    term.replace(8, 6, QByteArray::fromHex("0a14000106b8"));  // MCU 10.20.0.1:1720
    term[16] = 1;
    f += term + QByteArray::fromHex(mac);
    return f;
}

// The test's thread works inside a namespace of its own holding the veth pair.
class MediaServerLive : public ::testing::Test {
protected:
    void SetUp() override {
        ns_ = std::make_unique<VethNamespace>();
        if (!ns_->ok())
            GTEST_SKIP() << "no network namespace for the live discovery test: "
                         << ns_->error().toStdString();
        inside_ = std::make_unique<vx::test::ThreadInNamespace>(ns_->path());
        if (!inside_->entered())
            GTEST_SKIP() << "cannot enter the test's network namespace (setns refused)";
    }
    void TearDown() override {
        inside_.reset();
        ns_.reset();
    }

private:
    std::unique_ptr<VethNamespace> ns_;
    std::unique_ptr<vx::test::ThreadInNamespace> inside_;
};

// Linux lists the "any" pseudo-device, which cannot send: it is marked, a search starts on
// a real adapter, and a search on "any" says that its request did not go out.
TEST_F(MediaServerLive, TheAnyPseudoDeviceIsMarkedAndItsSearchSaysNothingWentOut) {
    NetworkServerHelper helper;
    helper.captureTimeoutMs = 300;
    ASSERT_TRUE(helper.getAdapters()) << helper.lastError().toStdString();
    ASSERT_EQ(helper.adapterPseudo.size(), helper.adapterNames.size());
    const qsizetype any = helper.adapterNames.indexOf(QStringLiteral("any"));
    if (any < 0)
        GTEST_SKIP() << "this capture library lists no \"any\" device";
    EXPECT_TRUE(helper.adapterPseudo[any]);
    const int preferred = helper.preferredAdapter();
    ASSERT_GE(preferred, 0);
    EXPECT_FALSE(helper.adapterPseudo[preferred]) << helper.adapterNames[preferred].toStdString();
    EXPECT_TRUE(helper.adapterNames[preferred] == kConsoleEnd ||
                helper.adapterNames[preferred] == kServerEnd)
        << helper.adapterNames[preferred].toStdString();
    EXPECT_EQ(helper.discoverServers(QStringLiteral("any"), 1000), -1);
    EXPECT_FALSE(helper.lastError().isEmpty());
}

TEST_F(MediaServerLive, DiscoveryAndReaddressingOverAVethPair) {
    ServerStandIn server(liveServerReply());
    ASSERT_TRUE(server.ok()) << "no packet socket on " << kServerEnd.toStdString();

    NetworkServerHelper helper;
    // The stand-in answers from a thread of its own: on a loaded machine its reply may take
    // longer than a short capture read to come.
    helper.captureTimeoutMs = 3000;
    ASSERT_EQ(helper.discoverServers(kConsoleEnd, 5000), 1) << helper.lastError().toStdString();
    EXPECT_EQ(server.requests(), 1);
    const NetworkServer& found = helper.servers().front();
    EXPECT_EQ(found.ip, QStringLiteral("10.20.0.5"));
    EXPECT_EQ(found.subMask, QStringLiteral("255.255.0.0"));
    EXPECT_EQ(found.gateway, QStringLiteral("10.20.0.1"));
    ASSERT_EQ(found.terms.size(), 1u);
    EXPECT_EQ(found.terms[0].termIP, QStringLiteral("10.20.0.99"));
    EXPECT_EQ(found.terms[0].termPort, QStringLiteral("5000"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(found.mac.data()), 6).toHex(),
              QByteArray("02aabbccddee"));

    // The new settings go out as one raw frame on the same segment.
    ASSERT_TRUE(helper.setServerNetwork(kConsoleEnd, found.mac, found.ip,
                                        QStringLiteral("10.20.0.6"), found.subMask, found.gateway));
    const QByteArray seen = server.settingsFrame(3000);
    const QByteArray sent = serverSettingsFrame(found.mac, found.ip, QStringLiteral("10.20.0.6"),
                                                found.subMask, found.gateway);
    // Frames below the Ethernet minimum arrive padded; the bytes sent lead.
    ASSERT_GE(seen.size(), sent.size());
    EXPECT_EQ(seen.left(sent.size()).toHex(), sent.toHex());
}

// Every server on the segment is listed, whenever within the search it answers, and a server
// answering twice is listed once: the search does not end at the first answer.
TEST_F(MediaServerLive, EveryServerThatAnswersIsListedOnce) {
    ServerStandIn first(liveServerReply("10.20.0.5", "02aabbccdd01"));
    ServerStandIn second(liveServerReply("10.20.0.6", "02aabbccdd02"), 150, 2);
    ServerStandIn third(liveServerReply("10.20.0.7", "02aabbccdd03"), 400);
    ASSERT_TRUE(first.ok() && second.ok() && third.ok());

    NetworkServerHelper helper;
    helper.captureTimeoutMs = 3000;
    ASSERT_EQ(helper.discoverServers(kConsoleEnd, 5000), 3) << helper.lastError().toStdString();
    QStringList ips;
    for (const NetworkServer& s : helper.servers())
        ips << s.ip;
    ips.sort();
    EXPECT_EQ(ips, (QStringList{"10.20.0.5", "10.20.0.6", "10.20.0.7"}));
}

// On a quiet segment a discovery ends after one capture read time-out without a reply, and
// another thread (a dialog that is closed) ends it at once.
TEST_F(MediaServerLive, ADiscoveryOnAQuietSegmentEndsOnTimeOrWhenCancelled) {
    using std::chrono::milliseconds;
    const auto timed = [](NetworkServerHelper& helper) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(helper.discoverServers(kConsoleEnd, 10000), 0)
            << helper.lastError().toStdString();
        return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    };
    NetworkServerHelper quiet;
    quiet.captureTimeoutMs = 300;
    const milliseconds waited = timed(quiet);
    EXPECT_GE(waited, milliseconds(250));
    EXPECT_LT(waited, milliseconds(3000));

    NetworkServerHelper cancelled;
    cancelled.captureTimeoutMs = 8000;
    std::thread canceller([&cancelled] {
        std::this_thread::sleep_for(milliseconds(300));
        cancelled.cancelDiscovery();
    });
    const milliseconds took = timed(cancelled);
    canceller.join();
    EXPECT_LT(took, milliseconds(3000));
}

}  // namespace
}  // namespace vx::codecs::test

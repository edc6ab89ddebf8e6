// Reading a listener's UDP socket under floods: bursts larger than the socket's queue, slow
// handlers, handlers that run an event loop of their own, oversized and empty datagrams, and
// datagrams sent before anyone listened. After each, the next datagram is still heard.

#include "foundation/net/datagram_drain.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <vector>

namespace vx {
namespace {

constexpr qint64 kMax = 4096;

struct HandlerCase {
    const char* what;
    std::function<void(int count)> work;  // runs for each datagram handled
};

class DatagramDrainTest : public ::testing::TestWithParam<HandlerCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    }
    void attach() {
        drain.attach(&socket, kMax, [this](const QNetworkDatagram& d) {
            last = d.data();
            ++handled;
            if (GetParam().work)
                GetParam().work(handled);
        });
    }
    void burst(int n, const QByteArray& data = "junk") {
        for (int i = 0; i < n; ++i)
            sender.writeDatagram(data, QHostAddress::LocalHost, socket.localPort());
    }
    // A lone datagram after the flood is handled (sent again a few times: one sent while the
    // queue is still full is lost, as on any network).
    bool heardAfterwards(const QByteArray& marker) {
        // A busy machine may take seconds to work through a burst: up to half a minute.
        for (int i = 0; i < 60; ++i) {
            sender.writeDatagram(marker, QHostAddress::LocalHost, socket.localPort());
            if (QTest::qWaitFor([&] { return last == marker; }, 500))
                return true;
        }
        return false;
    }

    QUdpSocket socket;
    QUdpSocket sender;
    DatagramDrain drain;
    QByteArray last;
    int handled = 0;
};

TEST_P(DatagramDrainTest, BurstsOfAnySizeNeverSilenceTheSocket) {
    attach();
    const int sizes[] = {100, 200, 400, 1000};
    for (int n : sizes) {
        burst(n);
        QTest::qWait(300);
        ASSERT_TRUE(heardAfterwards("after " + QByteArray::number(n))) << GetParam().what << n;
    }
}

TEST_P(DatagramDrainTest, OversizedEmptyAndEarlyDatagramsAreHandledOrDropped) {
    burst(3, "early");  // before anyone listens: announced to nobody
    QTest::qWait(100);
    attach();
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 3; }, 30000)) << GetParam().what;
    burst(50, QByteArray(kMax + 1, 'x'));
    burst(50, QByteArray());
    QTest::qWait(300);
    EXPECT_GE(drain.droppedCount(), 1);
    EXPECT_TRUE(heardAfterwards("after")) << GetParam().what;
    EXPECT_TRUE(last == "after");
}

// A listener that keeps what it is handed (replies waiting to be read) keeps the datagrams'
// bytes, not a buffer of the largest datagram it accepts for each of them.
TEST(DatagramDrainMemory, DatagramsHandedOnHoldOnlyTheirOwnBytes) {
    constexpr qint64 kLargest = 65507;
    QUdpSocket socket;
    QUdpSocket sender;
    ASSERT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    DatagramDrain drain;
    std::vector<QByteArray> kept;
    drain.attach(&socket, kLargest, [&](const QNetworkDatagram& d) { kept.push_back(d.data()); });
    const QByteArray sizes[] = {QByteArray(20, 'a'), QByteArray(1500, 'b'),
                                QByteArray(kLargest, 'c')};
    for (const QByteArray& data : sizes)
        sender.writeDatagram(data, QHostAddress::LocalHost, socket.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept.size() == 3; }, 30000));
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i], sizes[i]);
        EXPECT_LE(kept[i].capacity(), kept[i].size() + 64) << kept[i].size();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, DatagramDrainTest,
    ::testing::Values(HandlerCase{"quick", {}},
                      // Turns run out of time: the rest is read in later turns.
                      HandlerCase{"slow", [](int) { QThread::usleep(300); }},
                      // A handler that waits in an event loop of its own now and then.
                      HandlerCase{"nested loop",
                                  [](int count) {
                                      if (count % 40 == 1)
                                          QTest::qWait(5);
                                  }}),
    [](const ::testing::TestParamInfo<HandlerCase>& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
}  // namespace vx

#include "foundation/net/tcp_client.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace vx;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
constexpr int kTcpWaitMs = 5000;  // upper bound of every wait; the steps themselves are quick

}  // namespace

// A named namespace, not the anonymous one: tests outside the anonymous namespace derive from
// the fixture.
namespace tcp_client_test {

struct TcpReceived {
    QByteArray data;
    QString fromIP;
    int port = 0;
};

class TcpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen(kLoopback, 0)); }

    void configure(CnTCP& c) const {
        c.setRemoteHost(QStringLiteral("127.0.0.1"));
        c.setRemotePort(server.serverPort());
    }
    // The server side of the next accepted connection.
    QTcpSocket* accept() {
        if (!server.hasPendingConnections() &&
            !QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kTcpWaitMs)) {
            return nullptr;
        }
        return server.nextPendingConnection();
    }
    // Connects without waiting and turns the event loop until the connect ended; its outcome.
    static bool connectNow(CnTCP& c) {
        // Shared with the completion, which may still come after a wait that gave up.
        auto done = std::make_shared<std::optional<bool>>();
        c.connectLater([done](bool active) { *done = active; });
        if (!QTest::qWaitFor([&] { return done->has_value(); }, kTcpWaitMs))
            ADD_FAILURE() << "the connection was not answered within " << kTcpWaitMs << " ms";
        return done->value_or(false);
    }
    void record(CnTCP& c) {
        QObject::connect(&c, &CnTCP::dataReceived,
                         [this](const QByteArray& d, const QString& ip, int port) {
                             received.push_back({d, ip, port});
                         });
    }
    QByteArray receivedBytes() const {
        QByteArray all;
        for (const TcpReceived& r : received) {
            all += r.data;
        }
        return all;
    }

    QTcpServer server;
    std::vector<TcpReceived> received;
};

}  // namespace tcp_client_test

using tcp_client_test::TcpClientTest;
using tcp_client_test::TcpReceived;

namespace {

TEST_F(TcpClientTest, ConnectsAndAppliesDefaults) {
    CnTCP client;
    EXPECT_EQ(client.recvBufSize(), 4096u);
    EXPECT_EQ(client.udpSendBufSize(), 262144u);
    EXPECT_EQ(client.udpRecvBufSize(), 262144u);
    EXPECT_FALSE(client.isActive());
    configure(client);
    EXPECT_TRUE(connectNow(client));
    EXPECT_TRUE(client.isActive());
    EXPECT_NE(accept(), nullptr);
}

TEST_F(TcpClientTest, RefusedConnectionLeavesItInactive) {
    CnTCP client;
    client.setRemoteHost(QStringLiteral("127.0.0.1"));
    const quint16 port = test::freeTcpPort(kLoopback);
    ASSERT_NE(port, 0);
    client.setRemotePort(port);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(connectNow(client));
    EXPECT_FALSE(client.isActive());
    EXPECT_EQ(client.lastError(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_LT(t.elapsed(), kTcpWaitMs);  // guards against a hang, not a speed goal

    // Bytes sent meanwhile wait for a connection that cannot be made, and are told lost.
    qsizetype lost = 0;
    QObject::connect(&client, &CnTCP::sendFailed, [&lost](qsizetype bytes) { lost = bytes; });
    EXPECT_TRUE(client.sendBufferLater("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost > 0; }, kTcpWaitMs));
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(client.isActive());
}

TEST_F(TcpClientTest, UnresolvableHostFails) {
    CnTCP client;
    client.setRemoteHost(QString());
    client.setRemotePort(server.serverPort());
    EXPECT_FALSE(connectNow(client));
    EXPECT_FALSE(client.isActive());
    EXPECT_EQ(client.lastError(), QAbstractSocket::HostNotFoundError);
}

TEST_F(TcpClientTest, DeliversDataWithThePeersHostAndPort) {
    CnTCP client;
    configure(client);
    record(client);
    ASSERT_TRUE(connectNow(client));
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);
    peer->write("<rwin,1>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedBytes().size() >= 8; }, kTcpWaitMs));
    EXPECT_EQ(receivedBytes(), QByteArray("<rwin,1>"));
    EXPECT_EQ(received.front().fromIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(received.front().port, server.serverPort());
}

TEST_F(TcpClientTest, ReadsAtMostRecvBufSizePerRecord) {
    CnTCP client;
    configure(client);
    client.setRecvBufSize(4);
    record(client);
    ASSERT_TRUE(connectNow(client));
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);
    peer->write("0123456789");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedBytes().size() >= 10; }, kTcpWaitMs));
    EXPECT_EQ(receivedBytes(), QByteArray("0123456789"));
    for (const TcpReceived& r : received) {
        EXPECT_LE(r.data.size(), 4);
    }
}

TEST_F(TcpClientTest, DataArrivingDuringADispatchIsDeliveredByIt) {
    CnTCP client;
    configure(client);
    ASSERT_TRUE(connectNow(client));
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);

    int depth = 0;
    int maxDepth = 0;
    QObject::connect(&client, &CnTCP::dataReceived, [&](const QByteArray& d, const QString&, int) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        received.push_back({d, {}, 0});
        if (received.size() == 1) {
            // More data arrives while this handler still runs and pumps events.
            peer->write("second");
            peer->flush();
            QTest::qWait(200);
        }
        --depth;
    });
    peer->write("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivedBytes().size() >= 11; }, kTcpWaitMs));
    EXPECT_EQ(receivedBytes(), QByteArray("firstsecond"));
    EXPECT_EQ(maxDepth, 1);  // never re-entered
}

TEST_F(TcpClientTest, PeerCloseMakesItInactiveAfterDeliveringLastData) {
    CnTCP client;
    configure(client);
    record(client);
    ASSERT_TRUE(connectNow(client));
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);
    peer->write("bye");
    peer->flush();
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isActive(); }, kTcpWaitMs));
    EXPECT_EQ(receivedBytes(), QByteArray("bye"));
}

TEST_F(TcpClientTest, SendWhileDisconnectedReconnects) {
    CnTCP client;
    configure(client);
    const quint16 port = server.serverPort();
    server.close();
    ASSERT_FALSE(connectNow(client));
    ASSERT_FALSE(client.isActive());

    if (!server.listen(kLoopback, port))
        GTEST_SKIP() << "the loopback port was taken meanwhile";
    EXPECT_TRUE(client.sendBufferLater("<ping>"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.isActive(); }, kTcpWaitMs));
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 6; }, kTcpWaitMs));
    EXPECT_EQ(peer->readAll(), QByteArray("<ping>"));
}

TEST_F(TcpClientTest, SendAfterPeerCloseUsesANewConnection) {
    CnTCP client;
    configure(client);
    ASSERT_TRUE(connectNow(client));
    QTcpSocket* first = accept();
    ASSERT_NE(first, nullptr);
    first->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isActive(); }, kTcpWaitMs));

    EXPECT_TRUE(client.sendBufferLater("again"));
    QTcpSocket* second = accept();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->bytesAvailable() >= 5; }, kTcpWaitMs));
    EXPECT_EQ(second->readAll(), QByteArray("again"));
}

}  // namespace

// connectLater never waits: the outcome comes on a later turn of the event loop, with the
// error a failed connection leaves.
TEST_F(TcpClientTest, ConnectLaterGivesTheOutcomeOnALaterTurn) {
    const quint16 closed = test::freeTcpPort(kLoopback);
    ASSERT_NE(closed, 0);
    struct Case {
        const char* what;
        QString host;
        quint16 port;
        bool active;
        int error;
    };
    const Case cases[] = {
        {"listening", QStringLiteral("127.0.0.1"), server.serverPort(), true, CnTCP::kNoError},
        {"refused", QStringLiteral("127.0.0.1"), closed, false,
         QAbstractSocket::ConnectionRefusedError},
        {"no host", QString(), server.serverPort(), false, QAbstractSocket::HostNotFoundError},
    };
    for (const Case& c : cases) {
        CnTCP client;
        client.setRemoteHost(c.host);
        client.setRemotePort(c.port);
        std::optional<bool> outcome;
        client.connectLater([&outcome](bool active) { outcome = active; });
        EXPECT_FALSE(outcome.has_value()) << c.what << ": answered inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, kTcpWaitMs)) << c.what;
        EXPECT_EQ(*outcome, c.active) << c.what;
        EXPECT_EQ(client.isActive(), c.active) << c.what;
        EXPECT_FALSE(client.connecting()) << c.what;
        if (c.active)
            EXPECT_NE(accept(), nullptr) << c.what;
        else
            EXPECT_EQ(client.lastError(), c.error) << c.what;
    }
}

TEST_F(TcpClientTest, ANewConnectEndsAPendingConnectLater) {
    CnTCP client;
    configure(client);
    std::vector<bool> outcomes;
    client.connectLater([&outcomes](bool active) { outcomes.push_back(active); });
    client.connectLater([&outcomes](bool active) { outcomes.push_back(active); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, kTcpWaitMs));
    EXPECT_EQ(outcomes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(client.isActive());
    // A blocking connect ends a pending one the same way.
    client.connectLater([&outcomes](bool active) { outcomes.push_back(active); });
    ASSERT_TRUE(connectNow(client));
    EXPECT_TRUE(client.isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 3; }, kTcpWaitMs));
    EXPECT_FALSE(outcomes.back());
    EXPECT_TRUE(client.isActive());
}

// sendBufferLater never waits for a connection: frames sent before it stands go out in order
// once it does; when it cannot be made they are dropped and the loss is told.
TEST_F(TcpClientTest, SendBufferLaterWaitsForTheConnectionInOrderOrTellsTheLoss) {
    {
        CnTCP client;
        configure(client);
        EXPECT_TRUE(client.sendBufferLater("<one>"));
        EXPECT_TRUE(client.sendBufferLater("<two>"));
        EXPECT_FALSE(client.isActive()) << "connected inside the call";
        EXPECT_EQ(client.waitingBytes(), 10);
        QTcpSocket* peer = accept();
        ASSERT_NE(peer, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 10; }, kTcpWaitMs));
        EXPECT_EQ(peer->readAll(), QByteArray("<one><two>"));
        EXPECT_EQ(client.waitingBytes(), 0);
        // Connected, a frame is written at once.
        EXPECT_TRUE(client.sendBufferLater("<three>"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 7; }, kTcpWaitMs));
        EXPECT_EQ(peer->readAll(), QByteArray("<three>"));
    }
    {
        const quint16 closed = test::freeTcpPort(kLoopback);
        ASSERT_NE(closed, 0);
        CnTCP client;
        client.setRemoteHost(QStringLiteral("127.0.0.1"));
        client.setRemotePort(closed);
        std::optional<qsizetype> lost;
        QObject::connect(&client, &CnTCP::sendFailed, [&lost](qsizetype bytes) { lost = bytes; });
        EXPECT_TRUE(client.sendBufferLater("<lost>"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lost.has_value(); }, kTcpWaitMs));
        EXPECT_EQ(*lost, 6);
        EXPECT_EQ(client.waitingBytes(), 0);
        EXPECT_EQ(client.lastError(), QAbstractSocket::ConnectionRefusedError);
        // More than the bound cannot wait.
        EXPECT_FALSE(client.sendBufferLater(QByteArray(CnTCP::kMaxWaitingBytes + 1, 'x')));
    }
}

#include "foundation/net/tcp_client.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace vx;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
constexpr int kTcpWaitMs = 5000;  // upper bound of every wait; the steps themselves are quick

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

// A loopback port that nothing listens on.
quint16 closedPort() {
    QTcpServer probe;
    if (!probe.listen(kLoopback, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST_F(TcpClientTest, ConnectsAndAppliesDefaults) {
    CnTCP client;
    EXPECT_EQ(client.recvBufSize(), 4096u);
    EXPECT_EQ(client.udpSendBufSize(), 262144u);
    EXPECT_EQ(client.udpRecvBufSize(), 262144u);
    EXPECT_FALSE(client.isActive());
    configure(client);
    client.connect();
    EXPECT_TRUE(client.isActive());
    EXPECT_NE(accept(), nullptr);
}

TEST_F(TcpClientTest, RefusedConnectionLeavesItInactive) {
    CnTCP client;
    client.setRemoteHost(QStringLiteral("127.0.0.1"));
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    client.setRemotePort(port);
    QElapsedTimer t;
    t.start();
    client.connect();
    EXPECT_FALSE(client.isActive());
    EXPECT_EQ(client.lastError(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_LT(t.elapsed(), kTcpWaitMs);  // guards against a hang, not a speed goal

    EXPECT_FALSE(client.sendBuffer("x"));
    EXPECT_FALSE(client.isActive());
}

TEST_F(TcpClientTest, UnresolvableHostFails) {
    CnTCP client;
    client.setRemoteHost(QString());
    client.setRemotePort(server.serverPort());
    client.connect();
    EXPECT_FALSE(client.isActive());
    EXPECT_EQ(client.lastError(), QAbstractSocket::HostNotFoundError);
}

TEST_F(TcpClientTest, DeliversDataWithThePeersHostAndPort) {
    CnTCP client;
    configure(client);
    record(client);
    client.connect();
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
    client.connect();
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
    client.connect();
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
    client.connect();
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
    client.connect();
    ASSERT_FALSE(client.isActive());

    if (!server.listen(kLoopback, port))
        GTEST_SKIP() << "the loopback port was taken meanwhile";
    EXPECT_TRUE(client.sendBuffer("<ping>"));
    EXPECT_TRUE(client.isActive());
    QTcpSocket* peer = accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 6; }, kTcpWaitMs));
    EXPECT_EQ(peer->readAll(), QByteArray("<ping>"));
}

TEST_F(TcpClientTest, SendAfterPeerCloseUsesANewConnection) {
    CnTCP client;
    configure(client);
    client.connect();
    QTcpSocket* first = accept();
    ASSERT_NE(first, nullptr);
    first->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isActive(); }, kTcpWaitMs));

    EXPECT_TRUE(client.sendBuffer("again"));
    QTcpSocket* second = accept();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->bytesAvailable() >= 5; }, kTcpWaitMs));
    EXPECT_EQ(second->readAll(), QByteArray("again"));
}

}  // namespace

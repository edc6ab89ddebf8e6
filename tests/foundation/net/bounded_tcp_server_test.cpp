#include "foundation/app/file_io.h"
#include "foundation/net/bounded_tcp_server.h"
#include "foundation/net/descriptor_reserve.h"
#include "testsupport/event_wait.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <sys/resource.h>
#include <vector>

namespace vx::net {
namespace {

// A server on loopback that keeps every accepted socket and counts those that went.
class BoundedServerTest : public ::testing::Test {
protected:
    void start(const ConnectionLimits& limits) {
        server_ = std::make_unique<BoundedTcpServer>(limits);
        QObject::connect(server_.get(), &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_->nextPendingConnection()) {
                accepted_.push_back(s);
                QObject::connect(s, &QTcpSocket::disconnected, [this] { ++closed_; });
            }
        });
        ASSERT_TRUE(server_->listen(QHostAddress::LocalHost, 0));
    }
    // A client from `from` (a loopback address); it is connected when this returns true.
    QTcpSocket* connectFrom(const char* from) {
        clients_.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* c = clients_.back().get();
        c->bind(QHostAddress(QString::fromLatin1(from)), 0);
        c->connectToHost(QHostAddress::LocalHost, server_->serverPort());
        test::pumpUntil([c] {
            return c->state() == QAbstractSocket::ConnectedState ||
                   c->state() == QAbstractSocket::UnconnectedState;
        }, 5000);
        return c;
    }
    static bool closedByServer(QTcpSocket* c, int ms = 20000) {
        return test::pumpUntil([c] { return c->state() == QAbstractSocket::UnconnectedState; }, ms);
    }

    std::unique_ptr<BoundedTcpServer> server_;
    std::vector<QTcpSocket*> accepted_;
    int closed_ = 0;
    std::vector<std::unique_ptr<QTcpSocket>> clients_;
};

TEST_F(BoundedServerTest, RefusesBeyondTheCapsAndTakesAgainWhenOneGoes) {
    ConnectionLimits limits;
    limits.maxConnections = 3;
    limits.maxPerAddress = 2;
    start(limits);
    QTcpSocket* a1 = connectFrom("127.0.0.1");
    connectFrom("127.0.0.1");
    ASSERT_TRUE(test::pumpUntil([&] { return accepted_.size() == 2; }, 5000));
    // A third from the same address is closed at once; another address is taken.
    QTcpSocket* a3 = connectFrom("127.0.0.1");
    EXPECT_TRUE(closedByServer(a3));
    connectFrom("127.0.0.2");
    ASSERT_TRUE(test::pumpUntil([&] { return accepted_.size() == 3; }, 5000));
    // The total cap holds for every address.
    QTcpSocket* c1 = connectFrom("127.0.0.3");
    EXPECT_TRUE(closedByServer(c1));
    EXPECT_EQ(accepted_.size(), 3u);
    EXPECT_EQ(server_->refusedCount(), 2);
    // One goes: a place is free again.
    a1->disconnectFromHost();
    ASSERT_TRUE(test::pumpUntil([&] { return server_->connectionCount() == 2; }, 5000));
    connectFrom("127.0.0.3");
    EXPECT_TRUE(test::pumpUntil([&] { return accepted_.size() == 4; }, 5000));
}

// Idle connections and requests that trickle in are closed; a request that comes at pace
// and an answer the peer takes are not.
TEST_F(BoundedServerTest, ClosesIdleAndTricklingConnections) {
    ConnectionLimits limits;
    limits.idleTimeoutMs = 1500;
    limits.rateGraceMs = 1000;
    limits.minBytesPerSecond = 64;
    start(limits);
    struct Case {
        const char* name;
        int byteEveryMs;  // 0: sends nothing
    };
    const Case cases[] = {{"idle", 0}, {"one byte every 400 ms", 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = accepted_.size();
        QTcpSocket* client = connectFrom("127.0.0.1");
        ASSERT_TRUE(test::pumpUntil([&] { return accepted_.size() == before + 1; }, 5000));
        QTcpSocket* served = accepted_.back();
        ConnectionWatch* watch = ConnectionWatch::of(served);
        ASSERT_NE(watch, nullptr);
        bool slow = false;
        QObject::connect(watch, &ConnectionWatch::closing, [&](bool tooSlow) { slow = tooSlow; });
        QObject::connect(served, &QTcpSocket::readyRead, [served, watch] {
            watch->received(served->readAll().size());
        });
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [client] {
            client->write("x");
            client->flush();
        });
        if (c.byteEveryMs > 0)
            trickle.start(c.byteEveryMs);
        // Bytes keep coming faster than the idle time: only the rate rule can close it.
        EXPECT_TRUE(closedByServer(client, 30000));
        EXPECT_EQ(slow, c.byteEveryMs > 0);
        trickle.stop();
    }
    // A request that arrives whole, then a quiet wait shorter than the idle time: open.
    QTcpSocket* client = connectFrom("127.0.0.1");
    ASSERT_TRUE(test::pumpUntil([&] { return accepted_.size() == 3; }, 5000));
    ConnectionWatch* watch = ConnectionWatch::of(accepted_.back());
    client->write(QByteArray(200, 'r'));
    client->flush();
    QTcpSocket* served = accepted_.back();
    ASSERT_TRUE(test::pumpUntil([&] { return served->bytesAvailable() == 200; }, 5000));
    watch->received(served->readAll().size());
    watch->requestComplete();
    watch->awaitRequest();
    test::pumpUntil([] { return false; }, 500);
    EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState);
}

// With the descriptors close to the soft limit, outside connections are no longer taken
// before the console's own files run out of descriptors: they wait in the system's queue.
TEST_F(BoundedServerTest, KeepsADescriptorReserveForTheConsolesFiles) {
    raiseDescriptorLimit();
    ConnectionLimits limits;
    limits.descriptorReserve = 24;
    start(limits);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    // About 40 descriptors free: the reserve leaves some 16 for connections (two each here,
    // as both ends live in this process).
    const int free = freeDescriptors();
    ASSERT_GT(free, 40);
    rlimit lower = previous;
    lower.rlim_cur = previous.rlim_cur - rlim_t(free - 40);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    test::pumpUntil([] { return false; }, 250);  // the free count is fresh again
    QStringList reasons;
    QObject::connect(server_.get(), &BoundedTcpServer::connectionRefused,
                     [&](const QHostAddress&, const QString& why) { reasons << why; });
    // In batches, so that the free count sees the callers' ends too (listed every 200 ms);
    // those left waiting keep their ends here, a few descriptors each batch.
    for (int i = 0; i < 20; ++i) {
        connectFrom(i % 2 ? "127.0.0.4" : "127.0.0.5");
        if (i % 5 == 4)
            test::pumpUntil([] { return false; }, 250);
    }
    test::pumpUntil([&] { return !reasons.isEmpty(); }, 5000);
    EXPECT_TRUE(reasons.contains(QStringLiteral("descriptors")));
    EXPECT_LT(server_->connectionCount(), 16);  // not the address caps
    QTemporaryDir dir;
    const bool saved = writeFileAtomic(dir.filePath(QStringLiteral("Config.ini")), "[Option]\r\n");
    clients_.clear();
    ::setrlimit(RLIMIT_NOFILE, &previous);
    // The count of free descriptors is kept 200 ms: the next test sees it fresh.
    test::pumpUntil([] { return false; }, 250);
    freeDescriptors();
    EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace vx::net

/*
 * Checks that objects handed to deferFree are destroyed in hand-over order on a thread other than
 * the caller's, and that ending the disposer frees what still waits. Tracked objects note their id
 * and thread in a Log, guarded by a mutex because the test polls it while destructors run
 * elsewhere. A Log is declared before the disposer that uses it, so it outlives every destructor
 * that writes to it.
 */
#include "foundation/net/deferred_disposal.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <mutex>
#include <vector>

using namespace vx;

namespace {

// Records the order and thread of destruction.
struct Log {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QThread*> threads;
};

class Tracked : public QObject {
public:
    Tracked(int id, Log& log) : id_(id), log_(log) {}
    // Runs on whichever thread deletes the object, which is how the tests learn that thread.
    ~Tracked() override {
        std::lock_guard lock(log_.mutex);
        log_.order.push_back(id_);
        log_.threads.push_back(QThread::currentThread());
    }

private:
    int id_;
    Log& log_;
};

size_t freedCount(Log& log) {
    std::lock_guard lock(log.mutex);
    return log.order.size();
}

}  // namespace

TEST(DeferredDisposal, FreesInHandOverOrderOnItsOwnThread) {
    Log log;
    TCPMgrThread disposal;
    for (int i = 0; i < 10; ++i) {
        auto obj = std::make_unique<Tracked>(i, log);
        disposal.deferFree(obj);
        EXPECT_EQ(obj, nullptr);  // the caller's pointer is emptied
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return freedCount(log) == 10; }, 30000));
    // Id and thread are pushed under one lock, so ten ids seen by freedCount mean ten thread
    // entries too.
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (QThread* t : log.threads) {
        EXPECT_NE(t, QThread::currentThread());
    }
}

TEST(DeferredDisposal, StoppingFreesWhatIsStillWaiting) {
    Log log;
    {
        TCPMgrThread disposal;
        for (int i = 0; i < 50; ++i) {
            auto obj = std::make_unique<Tracked>(i, log);
            disposal.deferFree(obj);
        }
    }
    // There is no wait here: the disposer's destructor must have freed all 50 before it returned.
    EXPECT_EQ(freedCount(log), 50u);
}

TEST(DeferredDisposal, ClosesAConnectedSocketWithoutWarnings) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.serverPort());
    ASSERT_TRUE(socket->waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 30000));
    QTcpSocket* peer = server.nextPendingConnection();

    // Static, so the handler lambda needs no capture and still converts to a function pointer;
    // atomic, because messages may come from the disposal thread.
    static std::atomic<int> warnings{0};
    warnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            if (type != QtDebugMsg && type != QtInfoMsg)
                ++warnings;
        });
    {
        TCPMgrThread disposal;
        std::unique_ptr<QObject> obj(socket.release());
        disposal.deferFree(obj);
        // The peer sees the connection close once the socket is destroyed.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 5000));
    }
    // Restored only after the disposer is gone, so warnings raised during its shutdown are counted
    // as well.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings.load(), 0);
}

TEST(DeferredDisposal, ProcessWideInstanceIsOne) {
    EXPECT_EQ(&getTCPMgrThread(), &getTCPMgrThread());
}

// Datagrams on the shared device socket are credited to the device whose command waits for
// them, also when several devices (two device kinds on one switcher) send to one address
// and port. A TCP link without a long connection keeps a connection whose frame went
// unanswered past the next frame, for that frame's late answer: what comes on it is told as
// late (never a reply), a bounded number is kept, and their end is told unless asked for; a
// peer that takes one connection at a time gets the next frame once the kept one is closed.

#include "foundation/device/device_net_links.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>
#include <vector>

using namespace vx;
using vx::test::waitFor;

namespace {

// A switcher that answers every command with "R" and the command.
QByteArrayList answerWithCommand(const QByteArray& frame) {
    return {"R" + frame};
}

MatrixComSet linkTo(quint16 port) {
    MatrixComSet link;
    link.comType = link_kind::kUdp;
    link.remoteIP = QStringLiteral("127.0.0.1");
    link.remotePort = port;
    return link;
}

}  // namespace

TEST(DeviceNetLinks, RepliesGoToTheDeviceWhoseCommandWaitsForThem) {
    const struct {
        const char* name;
        // Each round: the devices that send one after the other before any answer is read.
        std::vector<std::vector<int>> rounds;
    } cases[] = {
        // Device 0 spoke to the switcher first; device 3's later command gets its own reply.
        {"a later command of another device", {{0}, {3}}},
        // Both wait at once: the replies come in the order of the commands.
        {"two commands waiting at once", {{5, 2}}},
        {"the higher device first, then both again", {{9}, {9, 4}, {4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::UdpPeer switcher(answerWithCommand);
        test::ManualClock clock;
        DeviceNetLinks links(clock, 0);
        const MatrixComSet link = linkTo(switcher.port());
        for (const std::vector<int>& round : c.rounds) {
            for (int device : round) {
                links.dropReceived(device);
                ASSERT_TRUE(links.sendUdp(device, "Q" + QByteArray::number(device), {}, link,
                                          QStringLiteral("->")));
            }
            for (int device : round) {
                ASSERT_TRUE(waitFor([&] { return links.hasReceived(device); }, 10000));
                EXPECT_EQ(links.takeReceived(device), "RQ" + QByteArray::number(device));
            }
            for (int device = 0; device < kDeviceCount; ++device)
                EXPECT_FALSE(links.hasReceived(device)) << device;
        }
    }
}

TEST(DeviceNetLinks, AConnectionKeptForALateAnswerCarriesOnlyThatAnswer) {
    // A matrix that reads frames and answers nothing by itself: the test writes for it.
    QTcpServer matrix;
    ASSERT_TRUE(matrix.listen(QHostAddress::LocalHost, 0));
    std::map<QByteArray, QTcpSocket*> socketOf;  // by the frame that came on it
    QObject::connect(&matrix, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = matrix.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, &matrix, [s, &socketOf] {
                socketOf[s->readAll()] = s;
            });
        }
    });
    test::ManualClock clock;
    DeviceNetLinks links(clock, 0);
    constexpr int kDevice = 2;
    MatrixComSet link = linkTo(matrix.serverPort());
    link.comType = link_kind::kTcp;
    link.tcpLongConn = false;
    std::vector<std::pair<quint64, QByteArray>> late;
    std::vector<quint64> gone;
    QObject::connect(&links, &DeviceNetLinks::tcpLateReceived,
                     [&](int device, quint64 connection, const QByteArray& data, const QString&) {
                         EXPECT_EQ(device, kDevice);
                         late.emplace_back(connection, data);
                     });
    QObject::connect(&links, &DeviceNetLinks::tcpKeptGone, [&](int device, quint64 connection) {
        EXPECT_EQ(device, kDevice);
        gone.push_back(connection);
    });

    // Ten frames, each on its connection, each kept once the next one goes.
    const int frames = DeviceNetLinks::kMaxKeptTcp + 2;
    std::vector<quint64> numbers;
    for (int i = 1; i <= frames; ++i) {
        const QByteArray frame = "F" + QByteArray::number(i);
        ASSERT_TRUE(links.sendTcp(kDevice, frame, frame, link, QStringLiteral("test")));
        ASSERT_TRUE(waitFor([&] { return socketOf.count(frame) > 0; }, 10000)) << i;
        numbers.push_back(links.tcpConnection(kDevice));
        ASSERT_TRUE(links.keepTcpForLateAnswer(kDevice, numbers.back()));
    }
    // The oldest went past the bound, and that is told; the current one is not counted.
    ASSERT_TRUE(waitFor([&] { return !gone.empty(); }, 10000));
    EXPECT_EQ(gone, std::vector<quint64>{numbers[0]});
    EXPECT_EQ(links.keptTcpCount(kDevice), DeviceNetLinks::kMaxKeptTcp);
    EXPECT_FALSE(links.keepTcpForLateAnswer(kDevice, numbers[0]));

    // An answer on a kept connection is its late answer, no reply; one on the current
    // connection is a reply.
    socketOf["F5"]->write("OK5");
    ASSERT_TRUE(waitFor([&] { return !late.empty(); }, 10000));
    EXPECT_EQ(late, (std::vector<std::pair<quint64, QByteArray>>{{numbers[4], "OK5"}}));
    EXPECT_FALSE(links.hasReceived(kDevice));
    socketOf["F10"]->write("OK10");
    ASSERT_TRUE(waitFor([&] { return links.hasReceived(kDevice); }, 10000));
    EXPECT_EQ(links.takeReceived(kDevice), QByteArray("OK10"));
    EXPECT_EQ(late.size(), 1u);

    // The matrix closes one: told.
    socketOf["F3"]->close();
    ASSERT_TRUE(waitFor([&] { return gone.size() == 2u; }, 10000));
    EXPECT_EQ(gone.back(), numbers[2]);

    // Those no switch waits on any more are closed without a word; the matrix sees them go.
    QTcpSocket* stays = socketOf["F5"];
    QTcpSocket* closed = socketOf["F6"];
    links.keepOnlyTcp(kDevice, {numbers[4]});
    EXPECT_EQ(links.keptTcpCount(kDevice), 1);
    ASSERT_TRUE(waitFor(
        [&] {
            // As the window's event loop does, let-go clients are freed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closed->state() != QAbstractSocket::ConnectedState;
        },
        10000));
    EXPECT_EQ(stays->state(), QAbstractSocket::ConnectedState);
    waitFor([] { return false; }, 100);
    EXPECT_EQ(gone.size(), 2u);
}

TEST(DeviceNetLinks, APeerTakingOneConnectionAtATimeGetsTheNextFrameOnceTheKeptOneCloses) {
    // Listens only while no connection stands: a second connect is refused.
    QTcpServer matrix;
    ASSERT_TRUE(matrix.listen(QHostAddress::LocalHost, 0));
    const quint16 port = matrix.serverPort();
    QByteArrayList frames;
    int refusedAgain = 0;
    QObject::connect(&matrix, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = matrix.nextPendingConnection();
        matrix.close();
        QObject::connect(s, &QTcpSocket::readyRead, &matrix, [s, &frames] { frames << s->readAll(); });
        // The server as context: its end closes its sockets without listening again.
        QObject::connect(s, &QTcpSocket::disconnected, &matrix, [&, s] {
            s->deleteLater();
            refusedAgain += matrix.listen(QHostAddress::LocalHost, port) ? 0 : 1;
        });
    });
    test::ManualClock clock;
    DeviceNetLinks links(clock, 0);
    constexpr int kDevice = 3;
    MatrixComSet link = linkTo(port);
    link.comType = link_kind::kTcp;
    std::vector<quint64> gone;
    QObject::connect(&links, &DeviceNetLinks::tcpKeptGone,
                     [&](int, quint64 connection) { gone.push_back(connection); });
    ASSERT_TRUE(links.sendTcp(kDevice, "F1", "F1", link, QStringLiteral("test")));
    ASSERT_TRUE(waitFor([&] { return frames == QByteArrayList{"F1"}; }, 10000));
    const quint64 first = links.tcpConnection(kDevice);
    ASSERT_TRUE(links.keepTcpForLateAnswer(kDevice, first));

    const quint64 dropsBefore = links.tcpDrops(kDevice);
    ASSERT_TRUE(links.sendTcp(kDevice, "F2", "F2", link, QStringLiteral("test")));
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return frames.size() == 2;
        },
        10000))
        << frames.join('|').toStdString();
    EXPECT_EQ(frames, (QByteArrayList{"F1", "F2"}));
    EXPECT_EQ(links.tcpDrops(kDevice), dropsBefore);
    EXPECT_EQ(gone, std::vector<quint64>{first});
    EXPECT_EQ(links.keptTcpCount(kDevice), 0);
    EXPECT_FALSE(links.tcpFramesWaiting(kDevice));
    EXPECT_EQ(refusedAgain, 0);
}

// A box that takes one connection at a time in front of a matrix that answers every frame:
// each frame on a connection of its own (no long connection) reaches it, none dropped, while
// the previous frame's connection is closed for the next one.
TEST(DeviceNetLinks, APeerTakingOneConnectionAtATimeGetsEveryFrameItAnswers) {
    QTcpServer box;
    ASSERT_TRUE(box.listen(QHostAddress::LocalHost, 0));
    const quint16 port = box.serverPort();
    QByteArrayList frames;
    QObject::connect(&box, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = box.nextPendingConnection();
        box.close();
        QObject::connect(s, &QTcpSocket::readyRead, &box, [s, &frames] {
            frames << s->readAll();
            s->write("OK\r\n");
        });
        QObject::connect(s, &QTcpSocket::disconnected, &box, [&, s] {
            s->deleteLater();
            box.listen(QHostAddress::LocalHost, port);
        });
    });
    test::ManualClock clock;
    DeviceNetLinks links(clock, 0);
    constexpr int kDevice = 4;
    MatrixComSet link = linkTo(port);
    link.comType = link_kind::kTcp;
    QByteArrayList sent;
    for (int i = 1; i <= 6; ++i) {
        const QByteArray frame = "F" + QByteArray::number(i);
        sent << frame;
        links.dropReceived(kDevice);
        ASSERT_TRUE(links.sendTcp(kDevice, frame, frame, link, QStringLiteral("test")));
        ASSERT_TRUE(waitFor([&] { return links.hasReceived(kDevice); }, 10000))
            << "frame " << i << " not answered; the box got " << frames.join('|').toStdString();
        EXPECT_EQ(links.takeReceived(kDevice), QByteArray("OK\r\n"));
    }
    EXPECT_EQ(frames, sent);
    EXPECT_EQ(links.tcpDrops(kDevice), 0u);
}

// The channel-name listener: the lines of its datagrams, one save for many changes, none for
// no change, the allow-list, and reading that goes on after datagrams nobody read and after a
// flood, over a loopback sender.

#include "main/names/channel_name_listener.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/text/clean_text.h"
#include "foundation/text/gbk_codec.h"
#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

namespace vx {
namespace {

using test::addEntry;

TEST(ChannelNameLines, SplitKeysAndValuesAsSent) {
    struct Case {
        QByteArray text;
        std::vector<ChannelNameLine> lines;
    };
    const std::vector<Case> cases{
        {"3=Lobby\r\n5.2=Door", {{3, 0, QStringLiteral("Lobby")}, {5, 2, QStringLiteral("Door")}}},
        {"4=a=b=c\r4=", {{4, 0, QStringLiteral("a=b=c")}, {4, 0, QString()}}},
        {"\r\n\r\n12.10=x\r\n  \n", {{12, 10, QStringLiteral("x")}}},  // blank lines pass
        {"", {}},
        {"7.=Seven", {{7, 0, QStringLiteral("Seven")}}},  // no sub-channel: sub-channel 0
        {QByteArray("3=Lobby\0\0", 9), {{3, 0, QStringLiteral("Lobby")}}},  // a C string's end
        {"3=Hall A-1 (east)", {{3, 0, QStringLiteral("Hall A-1 (east)")}}},
        // Keys that are not plain decimal numbers: stray traffic renames nothing.
        {"x=Zero\ny.z=Also zero", {}},
        {"x2=a\n$4=b\n\x01\x02 3=c\n 3=d\n3 =e\n+3=f\n-3=g\n0x3=h", {}},
        {".7=b\n2.1.9=c\n5.x=d\n=e\n5..2=f\n5. 2=g", {}},
        {"99999999999=a\n5.99999999999=b", {}},
        // One malformed line refuses the whole datagram, its good lines too.
        {"1=one\nx2=two\n3=three", {}},
        {"no equals\r\n12.10=x", {}},
        {"1=one\n2", {}},
        // Names that are not clean text.
        {"3=Lo\x01" "bby", {}},
        {"3=a\tb", {}},
        {"3=\x7f", {}},
        {"3=x\x1b[2J", {}},
        {QByteArray("3=a\0b", 5), {}},
        {"1=ok\n3=\x81", {}},         // a GBK lead byte without its second byte
        {"3=\xff\xfe", {}},           // no GBK at all
        {"3=\xaa\xa1", {}},           // GBK's user-defined area
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseChannelNameDatagram(c.text), c.lines) << c.text.toHex(' ').toStdString();
    EXPECT_EQ(parseChannelNameDatagram(gbk::encode(u"1=大厅")),
              (std::vector<ChannelNameLine>{{1, 0, QStringLiteral("大厅")}}));
}

class ChannelNameListenerTest : public ::testing::Test {
protected:
    ChannelNameListenerTest() {
        addEntry(list, {0, 0});  // the placeholder
        addEntry(list, {3, 0, SignalType::DVI});
        addEntry(list, {5, 0, SignalType::DVI});
        addEntry(list, {5, 2, SignalType::DVI});
        addEntry(list, {7, 0, SignalType::HDMI});
    }
    void SetUp() override {
        ASSERT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        listener.attach(&socket);
    }
    QString name(int channel, int sub) const {
        return list.findChannel(channel, sub)->getDisplayName();
    }

    ChannelList list;
    int saves = 0;
    ChannelNameListener listener{list, [this] { ++saves; }};
    QUdpSocket socket;
};

TEST_F(ChannelNameListenerTest, RenamesEveryLineAtOnceAndSavesOnceLater) {
    listener.onDatagram("3=Lobby\r\n5.2=Door\r\n5.2=Gate\r\n9=Nobody\r\n7.=Seven",
                        QHostAddress(QStringLiteral("127.0.0.9")), 4000);
    EXPECT_EQ(name(3, 0), QStringLiteral("Lobby"));
    EXPECT_EQ(name(5, 2), QStringLiteral("Gate"));  // the last line wins
    EXPECT_EQ(name(7, 0), QStringLiteral("Seven"));
    EXPECT_EQ(name(5, 0), QStringLiteral("in5.0"));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(listener.savePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 30000));
    EXPECT_FALSE(listener.savePending());
}

TEST_F(ChannelNameListenerTest, NamesAlreadyShownWriteNothing) {
    listener.onDatagram("3=in3.0\r\n5=in5.0\r\n9=x\r\njunk", QHostAddress::LocalHost, 1);
    EXPECT_FALSE(listener.savePending());
    listener.onDatagram("3=Lobby", QHostAddress::LocalHost, 1);
    listener.onDatagram("3=Lobby", QHostAddress::LocalHost, 1);
    listener.flush();
    listener.flush();
    EXPECT_EQ(saves, 1);
}

TEST_F(ChannelNameListenerTest, TheDefaultNameOrAnEmptyValueGivesTheDefaultBack) {
    listener.onDatagram("3=Lobby\r\n5=Hall", QHostAddress::LocalHost, 1);
    listener.onDatagram("3=in3.0\r\n5=", QHostAddress::LocalHost, 1);
    EXPECT_EQ(name(3, 0), QStringLiteral("in3.0"));
    EXPECT_EQ(name(5, 0), QStringLiteral("in5.0"));
    listener.flush();
    EXPECT_EQ(saves, 1);
}

// A sender that renames one channel per datagram, hundreds a second, costs one save of the
// name lists per burst instead of one (four files) per datagram.
TEST_F(ChannelNameListenerTest, ABurstOfRenamesOverTheNetworkIsSavedOnce) {
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 100; ++i) {
        sender.writeDatagram(QByteArray("3=Name " + QByteArray::number(i)), to,
                             socket.localPort());
        if (i % 20 == 19)
            QTest::qWait(5);  // the socket's queue never overflows
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(3, 0) == QStringLiteral("Name 99"); }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.savePending(); }, 30000));
    EXPECT_EQ(saves, 1);
}

// Renames that never pause are still saved now and then.
TEST_F(ChannelNameListenerTest, RenamesThatKeepComingAreSavedAtLeastEveryFewSeconds) {
    QElapsedTimer clock;
    clock.start();
    int i = 0;
    while (clock.elapsed() < ChannelNameListener::kSaveAtMostMs + 500) {
        const QByteArray line = "3=Name " + QByteArray::number(++i);
        listener.onDatagram(line, QHostAddress::LocalHost, 1);
        QTest::qWait(ChannelNameListener::kSaveQuietMs / 3);
    }
    EXPECT_GE(saves, 1);
    EXPECT_TRUE(listener.savePending());
}

// Only the key "0" names the placeholder; a key that is no number names nothing.
TEST_F(ChannelNameListenerTest, OnlyTheKeyZeroRenamesThePlaceholder) {
    const QString before = name(0, 0);
    listener.onDatagram("abc=Spare", QHostAddress::LocalHost, 1);
    EXPECT_EQ(name(0, 0), before);
    listener.onDatagram("0=Spare", QHostAddress::LocalHost, 1);
    EXPECT_EQ(name(0, 0), QStringLiteral("Spare"));
}

TEST_F(ChannelNameListenerTest, ControlCharactersRefuseTheDatagramAndNamesAreCapped) {
    listener.onDatagram(QByteArray(QByteArray("3=Lo\x01") + "bby " + QByteArray(300, 'n')),
                        QHostAddress::LocalHost, 1);
    EXPECT_EQ(name(3, 0), QStringLiteral("in3.0"));
    listener.onDatagram(QByteArray("3=Lobby " + QByteArray(300, 'n')), QHostAddress::LocalHost, 1);
    EXPECT_TRUE(name(3, 0).startsWith(QStringLiteral("Lobby ")));
    EXPECT_EQ(name(3, 0).size(), 64);
}

// Random datagrams from the local address, and datagrams of good keys with random names, as a
// port scanner or a broken sender sends them: no channel ever takes a name that is not clean
// text, and well-formed names still arrive.
TEST_F(ChannelNameListenerTest, RandomDatagramsStoreNoUncleanName) {
    QRandomGenerator random(20240611);
    const int channels[][2] = {{0, 0}, {3, 0}, {5, 0}, {5, 2}, {7, 0}};
    auto randomBytes = [&](int length) {
        QByteArray b(length, '\0');
        for (char& c : b)
            c = char(random.bounded(256));
        return b;
    };
    int clean = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray datagram;
        if (i % 2 == 0) {
            datagram = randomBytes(1 + random.bounded(48));
        } else {
            const auto& c = channels[random.bounded(5)];
            datagram = QByteArray::number(c[0]);
            if (c[1])
                datagram += "." + QByteArray::number(c[1]);
            datagram += "=" + randomBytes(random.bounded(12));
        }
        listener.onDatagram(datagram, QHostAddress::LocalHost, 1);
        for (const auto& c : channels) {
            const QString shown = name(c[0], c[1]);
            ASSERT_TRUE(isCleanText(shown))
                << "datagram " << datagram.toHex(' ').toStdString() << " gave "
                << shown.toUtf8().toHex(' ').toStdString();
        }
        if (!parseChannelNameDatagram(datagram).empty())
            ++clean;
    }
    // Among them names made of printable bytes, which were taken.
    EXPECT_GT(clean, 100);
    listener.onDatagram("3=Lobby\r\n5.2=Door", QHostAddress::LocalHost, 1);
    EXPECT_EQ(name(3, 0), QStringLiteral("Lobby"));
    EXPECT_EQ(name(5, 2), QStringLiteral("Door"));
}

TEST_F(ChannelNameListenerTest, ADatagramFromTheNetworkIsRecordedAndApplied) {
    monitorDataList().clear();
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    sender.writeDatagram("3=Lobby\r\n5.2=Door", QHostAddress(QStringLiteral("127.0.0.1")),
                         socket.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 30000));
    EXPECT_EQ(name(5, 2), QStringLiteral("Door"));
    ASSERT_GE(monitorDataList().count(), 1);
    EXPECT_EQ(monitorDataList().at(monitorDataList().count() - 1).portText,
              QStringLiteral("127.0.0.3:%1").arg(sender.localPort()));
}

TEST_F(ChannelNameListenerTest, SendersOffTheAllowListAreIgnored) {
    listener.setAllowList(SenderAllowList::parse(QStringLiteral("127.0.0.4")));
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    stranger.writeDatagram("3=Hijack", QHostAddress(QStringLiteral("127.0.0.1")),
                           socket.localPort());
    QUdpSocket friendly;
    ASSERT_TRUE(friendly.bind(QHostAddress(QStringLiteral("127.0.0.4")), 0));
    friendly.writeDatagram("5=Friend", QHostAddress(QStringLiteral("127.0.0.1")),
                           socket.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves == 1; }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(name(3, 0), QStringLiteral("in3.0"));
    EXPECT_EQ(name(5, 0), QStringLiteral("Friend"));
    EXPECT_EQ(saves, 1);
}

TEST_F(ChannelNameListenerTest, DatagramsSentBeforeTheListenerCameAreReadAndSoAreLaterOnes) {
    QUdpSocket early;
    ASSERT_TRUE(early.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    sender.writeDatagram("3=Early", to, early.localPort());
    sender.writeDatagram("5=Early too", to, early.localPort());
    // The socket announces them while nobody reads.
    QTest::qWait(100);
    listener.attach(&early);
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(5, 0) == QStringLiteral("Early too"); }, 30000));
    sender.writeDatagram("7=Later", to, early.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(7, 0) == QStringLiteral("Later"); }, 30000));
    EXPECT_EQ(name(3, 0), QStringLiteral("Early"));
}

// Bursts of small datagrams, each larger than the last, with pauses between: once the first
// burst had been read in parts, the listener used to hear nothing again.
TEST_F(ChannelNameListenerTest, BurstsWithPausesNeverSilenceTheListener) {
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    for (int n : {100, 200, 400, 1000}) {
        for (int i = 0; i < n; ++i)
            sender.writeDatagram("x", to, socket.localPort());
        QTest::qWait(300);
        const QString wanted = QStringLiteral("After %1").arg(n);
        for (int i = 0; i < 60 && name(7, 0) != wanted; ++i) {  // half a minute at most
            sender.writeDatagram(QByteArray("7=" + wanted.toLatin1()), to, socket.localPort());
            (void)QTest::qWaitFor([&] { return name(7, 0) == wanted; }, 500);
        }
        ASSERT_EQ(name(7, 0), wanted);
    }
}

TEST_F(ChannelNameListenerTest, AFloodOfDatagramsDoesNotStopLaterRenames) {
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    // More than the socket's receive queue holds: junk, empty and very large datagrams and
    // renames, sent without a pause.
    const std::vector<QByteArray> kinds{"junk without equals", QByteArray(), QByteArray(60000, '3'),
                                        "3=Flood"};
    for (int i = 0; i < 2000; ++i)
        sender.writeDatagram(kinds[size_t(i) % kinds.size()], to, socket.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.hasPendingDatagrams(); }, 10000));
    sender.writeDatagram("7=After the flood", to, socket.localPort());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return name(7, 0) == QStringLiteral("After the flood"); }, 30000));
}

// Waits, without turning the event loop, until nothing waits in the socket's queue.
bool queueEmptiesWithoutTheEventLoop(QUdpSocket& socket) {
    for (int i = 0; i < 3000 && socket.hasPendingDatagrams(); ++i)
        QThread::msleep(5);
    return !socket.hasPendingDatagrams();
}

// Large random datagrams that name no channel (no "="), datagrams naming channels the console
// does not have or giving the placeholder its own name, and a few renames among them: only
// the renames change names.
TEST_F(ChannelNameListenerTest, AFloodOfJunkChangesOnlyTheNamesOfTheValidDatagrams) {
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    QRandomGenerator random(7);
    const auto junk = [&](qsizetype size) {
        QByteArray b(size, '\0');
        random.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        b.replace('=', '~');
        return b;
    };
    const std::vector<QByteArray> noChange{"99=Nobody\r\n12.4=None", "300=x\n5.9=y",
                                           "=\r\n", "7.9=Missing"};
    const std::map<int, QByteArray> renames{{40, "3=Lobby"}, {90, "5.2=Door"}, {150, "3=Hall"}};
    for (int i = 0; i < 200; ++i) {
        QByteArray d = i % 4 == 3 ? noChange[size_t(i / 4) % noChange.size()]
                                  : junk(i % 4 == 0 ? 65507 : 1 + i * 97);
        if (const auto r = renames.find(i); r != renames.end())
            d = r->second;
        ASSERT_EQ(sender.writeDatagram(d, to, socket.localPort()), d.size());
        // The socket's queue holds few such datagrams: each is read before the next goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !socket.hasPendingDatagrams(); }, 10000));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return name(3, 0) == QStringLiteral("Hall") && !listener.savePending(); }, 30000));
    EXPECT_GE(saves, 1);
    EXPECT_EQ(name(5, 2), QStringLiteral("Door"));
    EXPECT_EQ(name(0, 0), QStringLiteral("in0.0"));
    EXPECT_EQ(name(5, 0), QStringLiteral("in5.0"));
    EXPECT_EQ(name(7, 0), QStringLiteral("in7.0"));
}

// The window's thread does not read the socket: datagrams are read, checked and merged while
// it is busy, and what it applies when it turns again is the last name per channel.
TEST_F(ChannelNameListenerTest, DatagramsAreReadWhileTheWindowsThreadIsBusy) {
    ASSERT_TRUE(listener.reading());
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QHostAddress to(QStringLiteral("127.0.0.1"));
    // Wait for the reading thread to read the first one, so it is surely attached.
    sender.writeDatagram("7=Ready", to, socket.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(7, 0) == QStringLiteral("Ready"); }, 30000));
    for (int i = 0; i < 20; ++i) {
        sender.writeDatagram(QByteArray("3=Busy " + QByteArray::number(i)), to, socket.localPort());
        sender.writeDatagram(QByteArray(30000, 'j'), to, socket.localPort());
        ASSERT_TRUE(queueEmptiesWithoutTheEventLoop(socket)) << i;
    }
    // Nothing applied yet: the window's thread has not turned.
    EXPECT_EQ(name(3, 0), QStringLiteral("in3.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(3, 0) == QStringLiteral("Busy 19"); }, 30000));
}

// Closing the socket ends the reading; attaching another socket reads that one.
TEST_F(ChannelNameListenerTest, ClosingTheSocketEndsTheReading) {
    socket.close();
    EXPECT_FALSE(listener.reading());
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    listener.attach(&other);
    EXPECT_TRUE(listener.reading());
    QUdpSocket sender;
    sender.writeDatagram("5=Other", QHostAddress(QStringLiteral("127.0.0.1")), other.localPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return name(5, 0) == QStringLiteral("Other"); }, 30000));
}

}  // namespace
}  // namespace vx

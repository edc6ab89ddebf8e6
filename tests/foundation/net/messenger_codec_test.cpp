// The screen-capture messenger's datagrams and socket.

#include "foundation/net/messenger_codec.h"
#include "foundation/config/code_map.h"
#include "foundation/net/net_messenger.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/util/zlib_stream.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vx {
namespace {

constexpr int kWaitMs = 30000;  // a bound: every wait ends when its event comes

// Builds a datagram by the codec's two steps, zlib and then the byte substitution, but goes round
// messengerList and encodeMessengerDatagram. A test can so put text on the wire that those two
// refuse or do not write, such as a line without "=" or a text beyond the limit.
QByteArray datagramOfText(const QByteArray& text) {
    return messengerCodeMap().encode(*zlibCompress(text, 9));
}

TEST(MessengerCodec, ACommandComesBackWithItsParametersInOrder) {
    // Names and values pair up by position. The command becomes the first line under the name
    // __Command__, so three parameters give four lines.
    const auto list = messengerList(
        QStringLiteral("ClientTick"),
        {QStringLiteral("IDStr"), QStringLiteral("DispName"), QStringLiteral("Type")},
        {QStringLiteral("{A1}"), QStringLiteral("大厅 PC=2"), QStringLiteral("QXDE")});
    ASSERT_TRUE(list);
    const auto datagram = encodeMessengerDatagram(*list);
    ASSERT_TRUE(datagram);
    const auto message = decodeMessengerDatagram(*datagram);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->command, QStringLiteral("ClientTick"));
    EXPECT_EQ(message->params.lines(),
              QStringList({QStringLiteral("__Command__=ClientTick"), QStringLiteral("IDStr={A1}"),
                           QStringLiteral("DispName=大厅 PC=2"), QStringLiteral("Type=QXDE")}));
    // The lookup ignores the case of the name, and a line is split at its first "=", so the value
    // "大厅 PC=2" keeps its own.
    EXPECT_EQ(message->params.value(QStringLiteral("dispname")), QStringLiteral("大厅 PC=2"));
}

TEST(MessengerCodec, TheWireTextIsSubstitutedZlibOfCrLfLines) {
    const auto list = messengerList(QStringLiteral("FindController"), {}, {});
    const QByteArray datagram = *encodeMessengerDatagram(*list);
    // The sender's steps are undone in reverse: the substitution first, then zlib. The 1024 bounds
    // the inflated size; the line expected here takes 28 bytes with its CR LF.
    const auto plain = zlibInflate(messengerCodeMap().decode(datagram), 1024);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, QByteArray("__Command__=FindController\r\n"));
    // Without the substitution the bytes are no zlib stream.
    EXPECT_FALSE(zlibInflate(datagram, 1024));
}

TEST(MessengerCodec, EmptyValuesAreLeftOutAndRepeatedNamesReplaceInPlace) {
    // "idstr" names the same parameter as "IDStr", so "b" takes the place of "a" in the first line
    // and the first spelling stays. DispName has an empty value and gets no line at all.
    const auto list = messengerList(
        QStringLiteral("ClientTick"),
        {QStringLiteral("IDStr"), QStringLiteral("DispName"), QStringLiteral("idstr")},
        {QStringLiteral("a"), QString(), QStringLiteral("b")});
    ASSERT_TRUE(list);
    EXPECT_EQ(list->lines(),
              QStringList({QStringLiteral("__Command__=ClientTick"), QStringLiteral("IDStr=b")}));
}

TEST(MessengerCodec, RefusesListsThatWouldBreakTheirLines) {
    const QString c = QStringLiteral("X");
    // Each of these would be read back as something else or cannot be paired: "=" in a name moves
    // the split, a line break in a value starts a line "b=c" of its own, a name lacks its value, a
    // name is empty.
    EXPECT_FALSE(messengerList(c, {QStringLiteral("a=b")}, {QStringLiteral("v")}));
    EXPECT_FALSE(messengerList(c, {QStringLiteral("a")}, {QStringLiteral("v\r\nb=c")}));
    EXPECT_FALSE(messengerList(c, {QStringLiteral("a")}, {}));
    EXPECT_FALSE(messengerList(c, {QString()}, {QStringLiteral("v")}));
}

TEST(MessengerCodec, ATextBeyondItsLimitIsNotSent) {
    // The fixed part of the text is 19 bytes, and sizeof also counts the closing zero, which the +
    // 1 gives back. The value is thus the limit less 19 bytes, and the whole text lands exactly on
    // kMaxMessengerText; one more "x" goes over it. messengerList takes both, as the encoder is
    // what checks the length.
    const QString justFits(kMaxMessengerText - int(sizeof("__Command__=X\r\nA=\r\n")) + 1, u'x');
    EXPECT_TRUE(encodeMessengerDatagram(
        *messengerList(QStringLiteral("X"), {QStringLiteral("A")}, {justFits})));
    EXPECT_FALSE(encodeMessengerDatagram(
        *messengerList(QStringLiteral("X"), {QStringLiteral("A")}, {justFits + u'x'})));
}

// One datagram and what decoding must make of it. The name becomes part of the test's name, where
// gtest takes letters and digits. The count includes the __Command__ line: "ClientExit" with IDStr
// and X gives 3. For a datagram that is dropped, command and count are not looked at.
struct ReceivedCase {
    const char* name;
    QByteArray datagram;
    bool decodes;
    const char* command;
    int count;
};

class MessengerReceive : public ::testing::TestWithParam<ReceivedCase> {};

TEST_P(MessengerReceive, DecodesOrDrops) {
    const ReceivedCase& c = GetParam();
    const auto message = decodeMessengerDatagram(c.datagram);
    // A mismatch ends the test here, so the checks below read a message only where one was
    // decoded. A text without a command still decodes, with an empty command word.
    ASSERT_EQ(message.has_value(), c.decodes);
    if (!message)
        return;
    EXPECT_EQ(message->command, QString::fromLatin1(c.command));
    EXPECT_EQ(message->params.count(), c.count);
}

// The value alone is as long as the inflation limit, and the other 19 bytes of the text take it
// over. A run of equal bytes shrinks well, so it is the inflated size that gets this one dropped
// and not the size of the datagram.
QByteArray bomb() {
    // Inflates far beyond the limit from a small datagram.
    return datagramOfText("__Command__=X\r\nA=" + QByteArray(kMaxMessengerInflated, 'a') + "\r\n");
}

QByteArray tooLong() {
    // Noise that zlib cannot shrink below the receive buffer.
    QByteArray random;
    // A fixed seed gives the same noise on each run, so the case cannot pass once and fail the
    // next time.
    quint32 x = 12345;
    for (int i = 0; i < 6000; ++i) {
        // The multiplication wraps at 32 bits, which is defined for an unsigned type. The byte is
        // taken from bits 16 to 23, since the low bits of such a generator repeat after a few
        // steps and zlib would find the pattern.
        x = x * 1103515245u + 12345u;
        random.append(char((x >> 16) & 0xFF));
    }
    return datagramOfText(random);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, MessengerReceive, ::testing::Values(
    ReceivedCase{"LinesEndInCrLfCrOrLf",
                 datagramOfText("__Command__=ClientExit\rIDStr=a\nX=1\r\n"), true, "ClientExit", 3},
    ReceivedCase{"LinesWithoutEqualsAreSkipped",
                 datagramOfText("junk\r\n__command__=FindController\r\n=x\r\n"), true,
                 "FindController", 1},
    ReceivedCase{"NoCommandGivesAnEmptyWord", datagramOfText("IDStr=a\r\n"), true, "", 1},
    ReceivedCase{"GarbageIsDropped", QByteArray("\x01\x02\x03\x04garbage", 11), false, "", 0},
    ReceivedCase{"ATruncatedStreamIsDropped",
                 datagramOfText("__Command__=ClientTick\r\nIDStr=abcdef\r\n").chopped(3), false,
                 "", 0},
    ReceivedCase{"AnInflationBeyondTheLimitIsDropped", bomb(), false, "", 0},
    ReceivedCase{"ADatagramBeyondTheBufferIsDropped", tooLong(), false, "", 0},
    ReceivedCase{"AnEmptyDatagramIsDropped", QByteArray(), false, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(MessengerCodec, TheNameTextIsTheSystemCodePage) {
    const auto list = messengerList(QStringLiteral("ClientTick"), {QStringLiteral("DispName")},
                                    {QStringLiteral("会议室")});
    const auto plain =
        zlibInflate(messengerCodeMap().decode(*encodeMessengerDatagram(*list)), 1024);
    ASSERT_TRUE(plain);
    // The bytes are compared in GBK: nine for "DispName=" and two for each of the three
    // characters. UTF-8 would need three for each and would not match.
    EXPECT_TRUE(plain->contains(gbk::encode(u"DispName=会议室")));
}

// --- The socket ------------------------------------------------------------------------

struct Received {
    QString address;
    quint16 port = 0;
    QString command;
    NameValueList params;
};

// Two messengers on the loopback address, the client aimed at the server. Both live in the test's
// thread, so a datagram is read only while the test turns the event loop; a test must wait before
// it looks at what was received.
class MessengerSocket : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide. A
        // failed assertion in SetUp also keeps the test body from running.
        ASSERT_TRUE(server.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // Records the commands in the order they are told. This slot is connected first, so a slot
        // that a test adds later runs after the command is already in the list.
        QObject::connect(
            &server, &NetMessenger::command, &server,
            [this](const QString& a, quint16 p, const QString& c, const NameValueList& l) {
                received.push_back({a, p, c, l});
            });
        ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        client.remoteHost = QStringLiteral("127.0.0.1");
        // The server's port is known only after its bind, so this must come after it.
        client.remotePort = server.localPort();
    }
    // Turns the event loop until at least n commands are in the list, and returns false when the
    // time runs out. More than n also satisfies it; a test that needs an exact number has to
    // compare the size itself.
    bool waitForCount(size_t n) {
        return QTest::qWaitFor([&] { return received.size() >= n; }, kWaitMs);
    }

    NetMessenger server;
    NetMessenger client;
    std::vector<Received> received;
};

TEST_F(MessengerSocket, ACommandArrivesWithItsSenderAndTheReplyGoesBack) {
    ASSERT_TRUE(client.sendCommand(QStringLiteral("ClientTick"), {QStringLiteral("IDStr")},
                                   {QStringLiteral("a")}));
    ASSERT_TRUE(waitForCount(1));
    EXPECT_EQ(received[0].address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(received[0].port, client.localPort());
    EXPECT_EQ(received[0].params.value(QStringLiteral("IDStr")), QStringLiteral("a"));

    // The spy is connected before the reply is sent, so the signal cannot slip by unseen. Argument
    // 2 of the signal is the command, after the address and the port.
    QSignalSpy replies(&client, &NetMessenger::command);
    ASSERT_TRUE(
        server.reply(received[0].address, received[0].port, QStringLiteral("ControllerTick")));
    ASSERT_TRUE(replies.wait(kWaitMs));
    EXPECT_EQ(replies.at(0).at(2).toString(), QStringLiteral("ControllerTick"));
}

TEST_F(MessengerSocket, SendersOffTheAllowListAndOversizedDatagramsAreDropped) {
    server.setAllowList(SenderAllowList::parse(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(client.sendCommand(QStringLiteral("ClientTick")));
    NetMessenger allowed;
    ASSERT_TRUE(allowed.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    allowed.remoteHost = QStringLiteral("127.0.0.1");
    allowed.remotePort = server.localPort();
    // This socket sends from the admitted address, so its datagram can be dropped for its content
    // alone and not for its sender.
    QUdpSocket raw;
    ASSERT_TRUE(raw.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    raw.writeDatagram(QByteArray(kMaxMessengerDatagram + 1, 'x'), QHostAddress::LocalHost,
                      server.localPort());
    // Sent last, so that the two unwanted datagrams had their turn before this one is told.
    ASSERT_TRUE(allowed.sendCommand(QStringLiteral("FindController")));
    ASSERT_TRUE(waitForCount(1));
    // Gives a command that was wrongly let through time to show up before the exact count is
    // taken.
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].command, QStringLiteral("FindController"));
    EXPECT_EQ(received[0].address, QStringLiteral("127.0.0.2"));
}

TEST_F(MessengerSocket, AFloodOfDatagramsDoesNotStopLaterTicks) {
    // A command's handler may wait for a device (a nested event loop) now and then.
    int waits = 0;
    // The count goes up before the wait, so commands told inside the nested loop count as well and
    // the nesting stops at five.
    QObject::connect(&server, &NetMessenger::command, &server, [&waits] {
        if (waits < 5) {
            ++waits;
            QTest::qWait(20);
        }
    });
    QUdpSocket raw;
    ASSERT_TRUE(raw.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QByteArray tick = *encodeMessengerDatagram(*messengerList(
        QStringLiteral("ClientTick"), {QStringLiteral("IDStr")}, {QStringLiteral("flood")}));
    // More than the socket's receive queue holds: ticks, junk, oversized and empty
    // datagrams, sent without a pause.
    const std::vector<QByteArray> kinds{tick, QByteArray("not a zlib stream"),
                                        QByteArray(kMaxMessengerDatagram + 1, 'x'), QByteArray()};
    // The four kinds take turns, 750 datagrams of each. The loop does not turn the event loop, so
    // the server reads nothing until the wait below and the queue really fills.
    for (int i = 0; i < 3000; ++i)
        raw.writeDatagram(kinds[size_t(i) % kinds.size()], QHostAddress::LocalHost,
                          server.localPort());
    ASSERT_TRUE(waitForCount(1));

    // A client ticks again until it is heard (a tick sent while the queue is still full is
    // lost, as on any network).
    auto heard = [this] {
        // Looks at the newest command only: flood ticks still queued are told before "after". The
        // list is checked first because back() needs an element.
        return !received.empty() &&
               received.back().params.value(QStringLiteral("IDStr")) == QStringLiteral("after");
    };
    for (int i = 0; i < 60 && !heard(); ++i) {  // up to half a minute on a busy machine
        ASSERT_TRUE(client.sendCommand(QStringLiteral("ClientTick"), {QStringLiteral("IDStr")},
                                       {QStringLiteral("after")}));
        (void)QTest::qWaitFor(heard, 500);  // a lost datagram is sent again
    }
    EXPECT_TRUE(heard());
    // At least five commands reached the handler, so the nested waits did take place during the
    // flood.
    EXPECT_EQ(waits, 5);
    for (const Received& r : received)
        EXPECT_EQ(r.command, QStringLiteral("ClientTick"));
}

// A sender on another thread floods the messenger with small datagrams, faster than the
// messenger handles them (each command costs a moment, as registering a client does), in
// bursts with pauses between. After each burst the next tick is still heard.
TEST_F(MessengerSocket, FloodsFasterThanItHandlesNeverSilenceTheMessenger) {
    // Handling 50 commands costs at least 5 ms, while the sender pauses 2 ms after each 50, so the
    // queue grows during a burst.
    QObject::connect(&server, &NetMessenger::command, &server,
                     [] { QThread::usleep(100); });
    const QByteArray tick = *encodeMessengerDatagram(*messengerList(
        QStringLiteral("ClientTick"), {QStringLiteral("IDStr")}, {QStringLiteral("flood")}));
    const quint16 port = server.localPort();
    for (int n : {300, 1000, 3000}) {
        // The thread borrows n, tick and port by reference. They outlive it because it is joined
        // within the same turn of the loop, and it touches no Qt object that lives in the test's
        // thread.
        std::thread flood([&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            for (int i = 0; i < n; ++i) {
                ::sendto(fd, tick.constData(), size_t(tick.size()), 0,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
                if (i % 50 == 49)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ::close(fd);
        });
        // The window's thread keeps turning meanwhile.
        QTest::qWait(50);
        // Joined before the first assertion that can leave the function: destroying a std::thread
        // that is still joinable ends the program.
        flood.join();
        QTest::qWait(300);
        // Each burst has its own id, so a late "after" tick from the burst before cannot pass for
        // this one.
        const QString id = QStringLiteral("after-%1").arg(n);
        auto heard = [&] {
            return !received.empty() && received.back().params.value(QStringLiteral("IDStr")) == id;
        };
        for (int i = 0; i < 60 && !heard(); ++i) {  // up to half a minute on a busy machine
            ASSERT_TRUE(client.sendCommand(QStringLiteral("ClientTick"), {QStringLiteral("IDStr")},
                                           {id}));
            (void)QTest::qWaitFor(heard, 500);  // a lost datagram is sent again
        }
        ASSERT_TRUE(heard()) << n;
    }
}

}  // namespace
}  // namespace vx

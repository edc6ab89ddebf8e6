// The stream media server client: its frames byte for byte, and exchanges with the media
// server emulator on loopback (status answers, channel information, failures and bounds).

#include "codecs/media/strm_media_server.h"
#include "codecs/media/media_server_fixture.h"

#include <gtest/gtest.h>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vx::codecs::test {
namespace {

// Every frame is four command bytes, a four-byte body length with the high byte first, and the
// body. Channels go out as given, counted from 0, except in the channel query: it counts from 1
// and sends one less, so channel 3 becomes 02.
TEST(StrmMediaFrames, CommandFramesByteForByte) {
    struct Case {
        const char* name;
        QByteArray frame;
        QByteArray expected;
    };
    const Case cases[] = {
        {"window mode channel 2 mode 5", channelModeFrame(2, 5),
         QByteArray::fromHex("ff05000200000002 0205")},
        {"playback channel 0 window 1 action 3", playbackFrame(0, 1, 3),
         QByteArray::fromHex("ff05002000000004 00010300")},
        {"channel query for channel 3", channelQueryFrame(3),
         QByteArray::fromHex("ff05010200000001 02")},
        {"PTZ channel 1 window 2 code 7 speed 4", ptzFrame(1, 2, 7, 4),
         QByteArray::fromHex("ff05001000000004 01020704")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST(StrmMediaFrames, OpenStreamFrameLaysOutItsFields) {
    OpenStreamRequest r;
    r.channel = 3;
    r.window = 2;
    r.factoryId = 0x0102;
    r.sourceChannel = 5;
    r.sourceSubChannel = 1;
    r.address = QStringLiteral("rtsp://10.0.0.5/live");
    r.sdkPort = 8000;
    r.userName = QStringLiteral("admin");
    r.password = QStringLiteral("a-password-longer-than-16");
    const QByteArray f = openStreamFrame(r);
    // 8 header bytes and a body of 104, which is the 0x68 in the length.
    ASSERT_EQ(f.size(), 112);
    EXPECT_EQ(f.left(8).toHex(), QByteArray("ff05000000000068"));
    // In order: factory id 0102, channel 03, window 02, source channel 05, sub-channel 01 and port
    // 1f40, which is 8000. Two-byte values go high byte first.
    EXPECT_EQ(f.mid(8, 8).toHex(), QByteArray("0102030205011f40"));
    EXPECT_EQ(f.mid(16, 20), QByteArray("rtsp://10.0.0.5/live"));
    // The address takes 20 of the 64 bytes between offsets 16 and 80, and a zero byte ends it.
    EXPECT_EQ(f.at(36), '\0');
    // The length is given so that the comparison includes the zero after the name; the plain
    // constructor would stop before it.
    EXPECT_EQ(f.mid(80, 6), QByteArray("admin\0", 6));
    EXPECT_EQ(f.mid(96, 16), QByteArray("a-password-longe"));  // cut to its field
    // One byte per character: the low byte of each.
    r.userName = QString(QChar(0x4E2D));
    // U+4E2D loses its high byte 4E and is sent as 2D.
    EXPECT_EQ(quint8(openStreamFrame(r).at(80)), 0x2D);
}

TEST(StrmMediaFrames, ChannelIndexOfAServerOutput) {
    // Outputs count from 1 and indexes from 0. Output 0 gives the first index and output 12 the
    // last one, 7, so neither leaves the range of eight.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {8, 7}, {12, 7}};
    for (auto [output, index] : cases)
        EXPECT_EQ(strmChannelIndex(output), index) << output;
}

class StrmMediaServer : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so a state set in one test does not reach the
    // next. The port can be read here because `server` is declared, and so constructed, before the
    // helper.
    StrmMediaServer() {
        helper.port = server.emu().commandPort();
        helper.timeoutMs = 2000;
    }
    MediaServerOnThread server;
    StrmMediaServerHelper helper;
};

TEST_F(StrmMediaServer, StatusAnswersAreSigned) {
    // The status is one byte read as a signed number: 0x9C is 156, and 156 - 256 = -100.
    const std::pair<int, int> cases[] = {{0, 0}, {0xFF, -1}, {0xFE, -2}, {0x9C, -100}};
    for (auto [byte, status] : cases) {
        mediaemu::MediaServerState s = server.emu().state();
        s.status = byte;
        server.emu().setState(s);
        EXPECT_EQ(helper.openStream({}), status) << byte;
        EXPECT_EQ(helper.playbackControl(0, 1, 3), status) << byte;
    }
}

TEST_F(StrmMediaServer, WindowModeAndChannelInformation) {
    // Output 3 is channel 2 here, where counting starts at 0, and channel 3 in the query below,
    // where it starts at 1. Both frames in the log therefore carry 02.
    helper.setChannelMode(2, 3);
    // Starts with other content to show that a successful query replaces the buffer instead of
    // adding to it.
    QByteArray block("untouched");
    ASSERT_TRUE(helper.queryChannelInfo(3, block));
    ASSERT_EQ(block.size(), kStrmChannelBlockSize);
    const StrmChannelInfo info = parseStrmChannelInfo(block);
    EXPECT_EQ(info.mode, 3);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.windows[0].sourceIp, QStringLiteral("192.168.10.10"));
    EXPECT_EQ(info.windows[0].port, 554);
    EXPECT_TRUE(info.windows[0].inUse);
    EXPECT_EQ(info.windows[8].channel, 9);
    EXPECT_FALSE(info.windows[8].inUse);
    const QStringList log = server.emu().log();
    // Asserted because the next two lines index the log. They also fix the order: the mode change
    // reached the emulator before the query.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("<- ff 05 00 02 00 00 00 02 02 03"));
    EXPECT_EQ(log[1], QStringLiteral("<- ff 05 01 02 00 00 00 01 02"));
}

TEST_F(StrmMediaServer, AnOpenedCameraShowsInTheChannelInformationOfItsOutput) {
    OpenStreamRequest r;
    r.channel = 2;  // the third output
    r.window = 1;
    r.factoryId = 1;
    r.sourceChannel = 4;
    r.sourceSubChannel = 1;
    r.address = QStringLiteral("127.0.0.40");
    r.sdkPort = 8000;
    helper.setChannelMode(2, 2);  // four windows
    ASSERT_EQ(helper.openStream(r), 0);
    // A refused open changes nothing.
    mediaemu::MediaServerState s = server.emu().state();
    s.status = 0xFF;
    server.emu().setState(s);
    // Another window than the one already open, so that a refused request that took effect all the
    // same would show up in window 2.
    r.window = 2;
    EXPECT_EQ(helper.openStream(r), -1);

    QByteArray block;
    // Asks for the output opened above as channel 2. Windows count from 0 on both sides, so the
    // camera opened in window 1 is found at index 1.
    ASSERT_TRUE(helper.queryChannelInfo(3, block));
    const StrmChannelInfo info = parseStrmChannelInfo(block);
    EXPECT_EQ(info.windows[1].sourceIp, QStringLiteral("127.0.0.40"));
    EXPECT_EQ(info.windows[1].port, 8000);
    EXPECT_EQ(info.windows[1].channel, 4);
    EXPECT_EQ(info.windows[1].subChannel, 1);
    EXPECT_TRUE(info.windows[1].inUse);
    EXPECT_FALSE(info.windows[2].inUse);
    // Other outputs keep what they had.
    ASSERT_TRUE(helper.queryChannelInfo(1, block));
    EXPECT_EQ(parseStrmChannelInfo(block).windows[0].sourceIp, QStringLiteral("192.168.10.10"));
}

TEST_F(StrmMediaServer, FailuresKeepTheReasonAndTheBuffer) {
    mediaemu::MediaServerState s = server.emu().state();
    s.hugeLength = true;
    server.emu().setState(s);
    // A known content, so that a failed query which wrote to the buffer anyway would be noticed.
    QByteArray block("untouched");
    EXPECT_FALSE(helper.queryChannelInfo(1, block));  // a length beyond any channel answer
    EXPECT_EQ(block, QByteArray("untouched"));
    EXPECT_FALSE(helper.lastError().isEmpty());

    // The oversized length is taken back first, so that silence is the one cause of the failures
    // that follow.
    s.hugeLength = false;
    s.silent = true;
    server.emu().setState(s);
    helper.timeoutMs = 300;
    // Written, not answered: not a failure here.
    EXPECT_EQ(helper.openStream({}), StrmMediaServerHelper::kUnanswered);
    EXPECT_EQ(helper.lastError(), QStringLiteral("读取超时"));  // in the operator's language
    EXPECT_FALSE(helper.queryChannelInfo(1, block));
    EXPECT_EQ(block, QByteArray("untouched"));

    // Nobody listening.
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the listener afterwards leaves a port
    // number where a connection is refused.
    ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    // Read before the close, since a QTcpServer that is not listening reports port 0.
    helper.port = closed.serverPort();
    closed.close();
    EXPECT_EQ(helper.playbackControl(0, 0, 1), StrmMediaServerHelper::kLocalFailure);
    EXPECT_FALSE(helper.lastError().isEmpty());
}

// A server that takes a connection late (its queue of connections not yet taken is full, so
// the handshake waits for the client's next try): the command waits for the connection
// within its time-out and reaches the server, it is not given up unsent.
TEST(StrmMediaServerSlowPeer, ACommandWaitsForAConnectionTakenLate) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), size), 0);
    // The bind left the port to the system; this call writes the chosen one into `at`, which both
    // connections use.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // One connection fills the queue.
    const int first = ::socket(AF_INET, SOCK_STREAM, 0);
    // Succeeds although nothing has been accepted, because the kernel completes the handshake and
    // queues the connection.
    ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

    // The server takes the first connection a while later, then the command's.
    QByteArray received;
    // The server needs a thread of its own because openStream below blocks until it is answered.
    // `received` is shared without a lock: the test reads it after the join.
    std::thread server([&] {
        // Accepting only after a bounded poll keeps the thread from hanging, and the join with it,
        // if a connection does not come.
        const auto acceptWithin = [&](int ms) {
            pollfd p{listener, POLLIN, 0};
            return ::poll(&p, 1, ms) > 0 ? ::accept(listener, nullptr, nullptr) : -1;
        };
        // Keeps the queue full while the command makes its first attempt to connect.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const int queued = acceptWithin(5000);
        const int command = acceptWithin(10000);
        if (command >= 0) {
            char buffer[256];
            // TCP may deliver the 112-byte frame in pieces, so reading goes on until all of it is
            // there. A hundred polls of 100 ms bound the wait to about 10 s.
            for (int i = 0; i < 100 && received.size() < 112; ++i) {
                pollfd p{command, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::read(command, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received.append(buffer, int(n));
            }
            // A body of one byte, status 0, which openStream returns as success.
            const QByteArray answer = QByteArray::fromHex("ff05000000000001 00");
            // If the answer does not go out whole, the collected bytes are dropped, so the
            // comparison at the end fails as well.
            if (::write(command, answer.constData(), size_t(answer.size())) != answer.size())
                received.clear();
            ::close(command);
        }
        if (queued >= 0)
            ::close(queued);
    });
    // The socket address holds the port in network byte order, while the helper takes a plain
    // number.
    StrmMediaServerHelper helper =
        StrmMediaServerHelper::at(QStringLiteral("127.0.0.1"), ntohs(at.sin_port), 8000);
    OpenStreamRequest request;
    request.address = QStringLiteral("10.9.8.7");
    const int status = helper.openStream(request);
    server.join();
    ::close(first);
    ::close(listener);
    EXPECT_EQ(status, 0) << helper.lastError().toStdString();
    // The frame arrived whole and unchanged, which shows that the late connection carried the
    // command itself.
    EXPECT_EQ(received, openStreamFrame(request));
}

}  // namespace
}  // namespace vx::codecs::test

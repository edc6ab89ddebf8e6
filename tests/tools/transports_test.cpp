// The front ends: UDP, TCP, the pseudo-terminal and the forward port.

#include "emulator_fixture.h"

namespace vx::emu::test {
namespace {

// Talks to one emulator through each of its front ends and checks how bytes become frames, who
// receives the answers and what bypasses the controller. The UDP, TCP and serial links carry the
// same commands, while the forward port and stray serial bytes end up in the loop-out record. The
// links gather replies in the background, so a test waits for a number of frames or raw chunks
// before it takes them, and taking them empties the link.
class Transports : public EmulatorTest {};

TEST_F(Transports, UdpAnswersEachFrameOfADatagramToItsSender) {
    // A second UDP socket beside the fixture's link, so that an answer sent to the wrong peer
    // would show up there.
    UdpLink other(emu().udpPort());
    other.send("<REID><rdvs>");
    ASSERT_TRUE(other.waitFrames(4));
    EXPECT_EQ(other.takeFrames(),
              (QList<QByteArray>{"REID,12,34,56,78", "REID,OK", "RDVS,1", "RDVS,OK"}));
    // One frame per datagram.
    EXPECT_EQ(other.chunks().size(), 4);
    EXPECT_TRUE(link->takeFrames().isEmpty());
}

TEST_F(Transports, TcpSplitsSeveralFramesPerReadAndJoinsAFrameOverReads) {
    TcpLink tcp(emu().tcpPort());
    ASSERT_TRUE(tcp.connected());
    tcp.send("<open,1,1,0,0,0,10,10><open,2,1,0,0,0,20,20><CALL,0>");
    // Three frames in one write give five replies: two OPEN,OK, one CALL line for each window and
    // the closing line.
    ASSERT_TRUE(tcp.waitFrames(5));
    EXPECT_EQ(tcp.takeFrames(), (QList<QByteArray>{"OPEN,OK", "OPEN,OK", "CALL,1,1,0,0,10,10,0",
                                                   "CALL,2,1,0,0,20,20,0", "CALL,OK"}));
    tcp.send("<shut");
    // The pause lets the first half be read on its own. Without it TCP could deliver both writes
    // in one read, and joining would go untested.
    Link::idle(50);
    EXPECT_EQ(emu().frameCount("shut"), 0);
    tcp.send(",1>");
    ASSERT_TRUE(tcp.waitFrames(1));
    EXPECT_EQ(tcp.takeFrames(), QList<QByteArray>{"SHUT,OK"});
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
}

TEST_F(Transports, TcpConnectionsAreAnsweredSeparately) {
    TcpLink a(emu().tcpPort());
    TcpLink b(emu().tcpPort());
    // Both questions go out before either answer is awaited, so answers crossing between the
    // connections would be noticed.
    a.send("<rdvs>");
    b.send("<rrot>");
    ASSERT_TRUE(a.waitFrames(2));
    ASSERT_TRUE(b.waitFrames(2));
    EXPECT_EQ(a.takeFrames(), (QList<QByteArray>{"RDVS,1", "RDVS,OK"}));
    EXPECT_EQ(b.takeFrames(), (QList<QByteArray>{"RROT,0", "RROT,OK"}));
}

TEST_F(Transports, SerialPortOnThePseudoTerminal) {
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen()) << serial.error().toStdString();
    EXPECT_EQ(serial.exchange("<open,1,2,0,0,0,100,100>"), lines({"OPEN,OK"}));
    EXPECT_EQ(serial.exchange("<CALL,0>"), lines({"CALL,1,2,0,0,100,100,0", "CALL,OK"}));
}

TEST_F(Transports, BytesOutsideFramesOnTheSerialLineGoToTheLoopOut) {
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen());
    // The answer must be registered before the bytes are sent. They contain no '<', so no frame
    // starts in them.
    emu().core().setLoopOutAnswer(QByteArray::fromHex("A50102"), QByteArray::fromHex("5A00"));
    serial.send(QByteArray::fromHex("A50102"));
    ASSERT_TRUE(serial.waitChunks(1));
    EXPECT_EQ(serial.chunks().join(), QByteArray::fromHex("5A00"));
    ASSERT_EQ(emu().loopOutTraffic().size(), 1);
    EXPECT_EQ(emu().loopOutTraffic()[0].via, QStringLiteral("serial"));
}

TEST_F(Transports, ForwardPortRecordsAndAnswersOverUdpAndTcp) {
    emu().core().setLoopOutAnswer("PING", "PONG");
    UdpLink udp(emu().forwardPort());
    udp.send("PING");
    udp.send("other");
    ASSERT_TRUE(udp.waitChunks(1));
    EXPECT_EQ(udp.chunks(), QList<QByteArray>{"PONG"});

    TcpLink tcp(emu().forwardPort());
    ASSERT_TRUE(tcp.connected());
    tcp.send("PING");
    ASSERT_TRUE(tcp.waitChunks(1));
    EXPECT_EQ(tcp.chunks().join(), QByteArray("PONG"));

    const auto traffic = emu().loopOutTraffic();
    // Three entries in order of arrival: PING and "other" over UDP, then PING over TCP. "other" is
    // recorded although no answer is registered for it.
    ASSERT_EQ(traffic.size(), 3);
    EXPECT_EQ(traffic[1].bytes, QByteArray("other"));
    EXPECT_EQ(traffic[2].via, QStringLiteral("tcp"));
    // Nothing of it reached the controller itself.
    EXPECT_EQ(emu().totalFrames(), 0);
}

TEST_F(Transports, UnsolicitedReportReachesEveryPeer) {
    TcpLink tcp(emu().tcpPort());
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen());
    // UDP has no connection, so the emulator learns this address only from a datagram. Both
    // exchanges also use up their own replies, leaving the report as the next frame on each link.
    ask("<rdvs>");  // the UDP link becomes a known peer
    tcp.exchange("<rdvs>");
    emu().sendUnsolicited(QStringLiteral("RCN4,1,2,3,4"));
    for (Link* l : std::initializer_list<Link*>{link.get(), &tcp, &serial}) {
        ASSERT_TRUE(l->waitFrames(1));
        EXPECT_EQ(l->takeFrames(), QList<QByteArray>{"RCN4,1,2,3,4"});
    }
}

TEST_F(Transports, StartFailsWhenAPortIsTaken) {
    ControllerEmulator second(testState());
    EmulatorOptions options;
    // Port 0 lets the system choose a free port, so the occupied TCP port is the one clash that
    // can make the start fail.
    options.udpPort = 0;
    options.tcpPort = emu().tcpPort();
    QString error;
    EXPECT_FALSE(second.start(options, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(second.udpPort(), 0);  // nothing stays open
}

}  // namespace
}  // namespace vx::emu::test

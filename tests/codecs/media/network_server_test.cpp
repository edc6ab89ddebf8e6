// Finding media servers: the raw frames byte for byte, replies parsed from bytes and from a
// capture savefile, and the MCU list kept by the media server emulator.

#include "codecs/media/network_server.h"
#include "codecs/media/media_server_fixture.h"

#include <pcap/pcap.h>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace vx::codecs::test {
namespace {

QByteArray field16(const QByteArray& text) {
    return text.leftJustified(16, '\0', true);
}

// A discovery reply with `terms` terminal records (terminal i at 10.0.0.(i+1):5000+i, its MCU
// at 10.1.0.1:1720, stream type i % 4).
QByteArray reply(const QByteArray& ip, int terms, int announced = -1) {
    // Both Ethernet addresses come first, then the EtherType at offset 12 and the subtype at 14.
    // Three 16-byte texts follow, which puts the terminal count at offset 64 and the first record
    // at 66.
    QByteArray f = QByteArray::fromHex("0202020202020a0b0c0d0e0f 0901 ff06");
    f += field16(ip) + field16("255.255.255.0") + field16("192.168.1.1");
    // A negative `announced` means the count is truthful. Any other value is written as it stands,
    // so a frame can claim more records than it carries.
    const int n = announced < 0 ? terms : announced;
    // The count goes out high byte first: 300 is sent as 01 2c.
    f.append(char(n >> 8));
    f.append(char(n));
    for (int i = 0; i < terms; ++i) {
        // Each record is 24 bytes: address at 0, port at 4, MCU address at 8, MCU port at 12,
        // stream type at 16. The bytes between them stay zero. Ports are high byte first, so
        // terminal 1 has port 5001 as 13 89.
        QByteArray r(24, '\0');
        r[0] = 10, r[1] = 0, r[2] = 0, r[3] = char(i + 1);
        r[4] = char((5000 + i) >> 8), r[5] = char((5000 + i) & 0xff);
        r[8] = 10, r[9] = 1, r[10] = 0, r[11] = 1;
        r[12] = char(1720 >> 8), r[13] = char(1720 & 0xff);
        r[16] = char(i % 4);
        f += r;
    }
    // The server's own MAC closes the frame, after the last record, so its offset moves with the
    // number of terminals. It differs from the Ethernet source address above, which lets a test
    // tell which of the two was read.
    f += QByteArray::fromHex("00112233aabb");
    return f;
}

TEST(MediaServerFrames, RequestAndSettingsFrame) {
    EXPECT_EQ(discoveryRequest().toHex(' '),
              QByteArray("ff ff ff ff ff ff 02 02 02 02 02 02 09 09 ff 04"));
    const QByteArray f =
        serverSettingsFrame({0x00, 0x11, 0x22, 0x33, 0xaa, 0xbb}, QStringLiteral("192.168.1.20"),
                            QStringLiteral("192.168.1.21"), QStringLiteral("255.255.0.0"),
                            QStringLiteral("192.168.100.254"));
    // Asserted, not just expected, because the slices below rely on the layout: 16 header bytes, 6
    // of MAC, then the old address, new address, mask and gateway from offsets 22, 38, 54 and 70.
    ASSERT_EQ(f.size(), kSettingsFrameSize);
    EXPECT_EQ(f.left(16).toHex(' '), QByteArray("ff ff ff ff ff ff 02 02 02 02 02 02 09 08 ff 04"));
    EXPECT_EQ(f.mid(16, 6).toHex(), QByteArray("00112233aabb"));
    EXPECT_EQ(f.mid(22, 16), field16("192.168.1.20"));
    EXPECT_EQ(f.mid(38, 16), field16("192.168.1.21"));
    EXPECT_EQ(f.mid(54, 16), field16("255.255.0.0"));
    EXPECT_EQ(f.mid(70, 15), QByteArray("192.168.100.254"));  // its 16th byte is not sent
}

// The first four bytes name the command and the next four give the body length, high byte first. A
// list request has no body; an add carries one 16-byte field, hence 00 00 00 10. A delete takes
// the field as bytes, the form in which a list returns it.
TEST(MediaServerFrames, McuCommandFrames) {
    EXPECT_EQ(mcuListFrame().toHex(' '), QByteArray("ff 04 00 12 00 00 00 00"));
    const QByteArray add = mcuAddFrame(QStringLiteral("10.1.0.1"));
    EXPECT_EQ(add.left(8).toHex(' '), QByteArray("ff 04 00 13 00 00 00 10"));
    EXPECT_EQ(add.mid(8), field16("10.1.0.1"));
    EXPECT_EQ(mcuDeleteFrame(field16("10.1.0.1")).left(4).toHex(), QByteArray("ff040014"));
}

TEST(MediaServerReplies, ParsedOrDropped) {
    struct Case {
        const char* name;
        QByteArray frame;
        bool accepted;
    };
    // Each of these two replies is valid but for one byte: the EtherType becomes 0902 instead of
    // 0901, the subtype ff04 instead of ff06.
    QByteArray otherType = reply("192.168.1.20", 0);
    otherType[13] = 0x02;
    QByteArray otherSub = reply("192.168.1.20", 0);
    otherSub[15] = 0x04;
    // The frame that announces 3 terminals and carries 1 is 66 + 24 + 6 = 96 bytes long, where 144
    // would be needed. The one cut to 40 bytes ends in the middle of the mask field, before any
    // count can be read.
    const Case cases[] = {
        {"no terminals", reply("192.168.1.20", 0), true},
        {"two terminals", reply("192.168.1.20", 2), true},
        {"other EtherType", otherType, false},
        {"other subtype", otherSub, false},
        {"300 terminals announced", reply("192.168.1.20", 0, 300), false},
        {"shorter than its terminals", reply("192.168.1.20", 1, 3), false},
        {"cut header", reply("192.168.1.20", 0).left(40), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDiscoveryReply(c.frame).has_value(), c.accepted) << c.name;
}

TEST(MediaServerReplies, FieldsOfAServer) {
    const QByteArray f = reply("192.168.1.20", 2);
    // 66 bytes up to the first record, two records of 24, and the closing MAC of 6.
    ASSERT_EQ(f.size(), 66 + 48 + 6);
    const auto s = parseDiscoveryReply(f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ip, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(s->subMask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(s->gateway, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(s->mac, (std::array<quint8, 6>{0x00, 0x11, 0x22, 0x33, 0xaa, 0xbb}));
    ASSERT_EQ(s->terms.size(), 2u);
    EXPECT_EQ(s->terms[1].termIP, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(s->terms[1].termPort, QStringLiteral("5001"));
    EXPECT_EQ(s->terms[1].mcuIP, QStringLiteral("10.1.0.1"));
    EXPECT_EQ(s->terms[1].mcuPort, QStringLiteral("1720"));
    // Terminal i has stream type i % 4, so this is the name for type 1 and the next line shows the
    // text for type 0.
    EXPECT_EQ(s->terms[1].streamTypeName(), QStringLiteral("主码流"));
    EXPECT_EQ(s->terms[0].streamTypeName(), QStringLiteral("unknow Type"));
    // Stray letters go, figures and dots stay.
    EXPECT_EQ(addressText(QByteArray("1x92.16 8.1.2O", 14)), QStringLiteral("192.168.1.2"));
}

TEST(MediaServerReplies, FromACaptureSavefile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("replies.pcap"));
    // Writing a savefile needs a pcap handle for its link type and snapshot length. A dead handle
    // supplies both without opening an adapter, so the test needs no capture privilege.
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65536);
    ASSERT_NE(dead, nullptr);
    pcap_dumper_t* dump = pcap_dump_open(dead, path.toLocal8Bit().constData());
    ASSERT_NE(dump, nullptr);
    auto write = [&](const QByteArray& frame) {
        // Equal captured and original lengths mark the packet as complete; the time stamp stays
        // zero.
        pcap_pkthdr h{};
        h.caplen = h.len = bpf_u_int32(frame.size());
        pcap_dump(reinterpret_cast<u_char*>(dump), &h,
                  reinterpret_cast<const u_char*>(frame.constData()));
    };
    write(discoveryRequest());  // our own broadcast, seen on the wire
    write(reply("192.168.1.20", 1));
    write(reply("192.168.1.30", 0, 300));
    write(reply("192.168.1.40", 3));
    // Closing the dump writes out what is still buffered, so it has to come before the helper
    // reads the file.
    pcap_dump_close(dump);
    pcap_close(dead);

    NetworkServerHelper helper;
    // Four packets give two servers: the request is not a reply, and the frame announcing 300
    // terminals is dropped. Neither stops the reading, since the server at index 1 is the last
    // packet written.
    EXPECT_EQ(helper.collectFromSavefile(path), 2);
    EXPECT_EQ(helper.servers()[1].ip, QStringLiteral("192.168.1.40"));
    EXPECT_EQ(helper.servers()[1].terms.size(), 3u);
    // A file that cannot be read finds nothing and says why; earlier finds stay.
    EXPECT_EQ(helper.collectFromSavefile(dir.filePath(QStringLiteral("none.pcap"))), 0);
    EXPECT_FALSE(helper.lastError().isEmpty());
    EXPECT_EQ(helper.servers().size(), 2u);
}

TEST(MediaServerCapture, AnAdapterThatCannotBeOpenedSaysWhy) {
    NetworkServerHelper helper;
    helper.captureTimeoutMs = 100;
    // A search that could not start gives -1, which keeps it apart from 0, a search that ran and
    // found nothing.
    EXPECT_EQ(helper.discoverServers(QStringLiteral("no-such-adapter0"), 200), -1);
    EXPECT_FALSE(helper.lastError().isEmpty());
    EXPECT_FALSE(helper.setServerNetwork(QStringLiteral("no-such-adapter0"), {}, "1.1.1.1",
                                         "1.1.1.2", "255.0.0.0", "1.0.0.1"));
}

// The MCU commands over TCP against the media server emulator: the window's thread never
// waits for them (its timer keeps ticking), and each outcome comes later.
class MediaServerMcus : public ::testing::Test {
protected:
    // The ticker runs on the test's own thread, so `ticks` grows only while that thread's event
    // loop turns. A command that blocked the thread would leave it standing.
    void SetUp() override {
        helper.mcuPort = server.emu().mcuPort();
        helper.timeoutMs = 2000;
        ticker.start(10);
        QObject::connect(&ticker, &QTimer::timeout, [this] { ++ticks; });
    }

    // Runs a command and lets the window's thread turn until its outcome is in.
    template <typename T, typename Start>
    std::optional<T> outcome(Start start) {
        // Stays empty until the callback stores a value, and the wait turns the event loop so that
        // the callback can run. Without an outcome in 20 s the test fails and the caller gets an
        // empty optional, distinct from an empty list.
        std::optional<T> got;
        start([&got](T v) { got = std::move(v); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
        return got;
    }
    std::optional<QList<QByteArray>> list() {
        return outcome<QList<QByteArray>>(
            [this](auto done) { helper.getMCUList(ip, &receiver, std::move(done)); });
    }

    // Declared first and so destroyed last: the emulator outlives the helper and the receiver that
    // talk to it.
    MediaServerOnThread server;
    NetworkServerHelper helper;
    const QString ip = QStringLiteral("127.0.0.1");
    QObject receiver;
    QTimer ticker;
    int ticks = 0;
};

TEST_F(MediaServerMcus, ListAddAndDelete) {
    EXPECT_EQ(list(), QList<QByteArray>());  // body length 0: no second read
    for (const char* m : {"10.1.0.1", "10.1.0.2", "10.1.0.3"}) {
        EXPECT_EQ(outcome<bool>([&](auto done) {
                      helper.addMCU(ip, QString::fromLatin1(m), &receiver, std::move(done));
                  }),
                  true);
    }
    // The add commands have no answer: wait until the emulator took all three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.emu().state().mcus.size() == 3; }, 5000));
    const std::optional<QList<QByteArray>> three = list();
    ASSERT_TRUE(three && three->size() == 3);
    EXPECT_EQ((*three)[2], field16("10.1.0.3"));
    EXPECT_EQ(outcome<bool>([&](auto done) {
                  helper.deleteMCU(ip, (*three)[1], &receiver, std::move(done));
              }),
              true);
    // The outcome of the delete does not show that the emulator has applied it yet, so its state
    // is polled before the next list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.emu().state().mcus.size() == 2; }, 5000));
    const std::optional<QList<QByteArray>> two = list();
    ASSERT_TRUE(two && two->size() == 2);
    EXPECT_EQ((*two)[1], field16("10.1.0.3"));

    // The state is copied, changed in one field and written back, which leaves its other fields as
    // they were.
    mediaemu::MediaServerState s = server.emu().state();
    s.hugeLength = true;
    server.emu().setState(s);
    // A failed list is empty too, just like a server without MCUs; the error text tells them
    // apart.
    EXPECT_EQ(list(), QList<QByteArray>());
    EXPECT_FALSE(helper.lastError().isEmpty());
}

TEST_F(MediaServerMcus, ASilentServerEndsAtItsDeadlineWhileTheWindowTurns) {
    mediaemu::MediaServerState s = server.emu().state();
    s.silent = true;
    server.emu().setState(s);
    helper.timeoutMs = 600;
    bool answered = false;
    helper.getMCUList(ip, &receiver, [&](QList<QByteArray> l) {
        answered = true;
        EXPECT_TRUE(l.isEmpty());
    });
    // Nothing waited inside the call: the outcome comes later, after turns of the loop.
    EXPECT_FALSE(answered);
    // Counting starts again here, so the check below covers just the time spent waiting for the
    // outcome.
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(helper.lastError(), QStringLiteral("读取超时"));  // in the operator's language
    // A refused connection fails at once, without waiting either.
    helper.mcuPort = 1;
    answered = false;
    helper.addMCU(ip, QStringLiteral("10.1.0.9"), &receiver, [&](bool sent) {
        answered = true;
        EXPECT_FALSE(sent);
    });
    // Even a connection refused at once reports through the event loop and not from inside the
    // call.
    EXPECT_FALSE(answered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
}

TEST_F(MediaServerMcus, DeletingTheReceiverEndsTheCommandWithoutItsOutcome) {
    mediaemu::MediaServerState s = server.emu().state();
    s.silent = true;
    server.emu().setState(s);
    // The command's receiver is an object the test can delete while the answer is still
    // outstanding.
    auto owner = std::make_unique<QObject>();
    bool answered = false;
    helper.getMCUList(ip, owner.get(), [&](QList<QByteArray>) { answered = true; });
    // Long enough for the command to get under way, and far short of its 2000 ms deadline, so it
    // is still pending when the receiver goes.
    QTest::qWait(100);
    owner.reset();
    // Waits past the deadline, so that a time-out reported in spite of the deleted receiver would
    // be seen.
    QTest::qWait(helper.timeoutMs + 500);
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vx::codecs::test

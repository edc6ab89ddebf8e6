// Injected faults: silence, delay, "ERR", split, merged and partial answers, bursts ahead of
// the answer, a stranger, huge numbers, the frame counter that shows resends and the frame
// log.

#include "emulator_fixture.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTest>

namespace vx::emu::test {
namespace {

class FaultInjection : public EmulatorTest {};

// Silence acts before the command runs: the window list stays empty after each lost send, yet the
// frame counter goes up.
TEST_F(FaultInjection, SilenceDropsTheFrameButCountsIt) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::silent(2));
    // A console resends a frame that got no answer: the first two sends are lost.
    for (int send = 1; send <= 2; ++send) {
        // Plain send with a fixed idle, because exchange would wait for a closing line that never
        // comes.
        link->send("<open,1,1,0,0,0,10,10>");
        Link::idle(150);
        EXPECT_TRUE(link->takeFrames().isEmpty()) << send;
        EXPECT_TRUE(state().walls[0].windows.empty()) << send;
    }
    EXPECT_EQ(ask("<open,1,1,0,0,0,10,10>"), lines({"OPEN,OK"}));
    // Two lost sends and the answered one make three. The rule was set for "open" and the counter
    // is asked for "OPEN", so the case of a word does not matter.
    EXPECT_EQ(emu().frameCount("OPEN"), 3);
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
    // Other words were never affected.
    EXPECT_EQ(ask("<rdvs>"), lines({"RDVS,1", "RDVS,OK"}));
}

// Unlike silence, this fault lets the command take effect and drops only the reply, so a resend is
// carried out again.
TEST_F(FaultInjection, AnswerLostCommandIsCarriedOutEverySendWithoutAReply) {
    emu().faults().setFor(QStringLiteral("move"), FaultRule::answerLost());
    ASSERT_EQ(ask("<open,1,1,0,0,0,10,10>"), lines({"OPEN,OK"}));
    // Every send moves the window on the wall, none is acknowledged.
    for (int send = 1; send <= 3; ++send) {
        // Each send shifts the window right by one and keeps it ten wide: the second is
        // "<move,1,1,0,2,0,12,10>", with left 2 and right 12.
        link->send(QStringLiteral("<move,1,1,0,%1,0,%2,10>").arg(send).arg(send + 10).toLatin1());
        Link::idle(150);
        EXPECT_TRUE(link->takeFrames().isEmpty()) << send;
        // Asserted on every round, since front() below needs a window to be there.
        ASSERT_EQ(state().walls[0].windows.size(), 1u);
        EXPECT_EQ(state().walls[0].windows.front().rect.left, send) << send;
    }
    EXPECT_EQ(emu().frameCount("MOVE"), 3);
    // Reading the windows back is answered and shows the last move.
    EXPECT_EQ(ask("<CAL2,0>"), lines({"CAL2,1,1,3,0,13,10,0,0,0,0,0", "CAL2,OK"}));
}

TEST_F(FaultInjection, RefusedFrameIsNotCarriedOut) {
    // Without a count the rule holds for every frame until it is cleared, so both saves get ERR.
    emu().faults().setFor(QStringLiteral("save"), FaultRule::refused());
    EXPECT_EQ(ask("<save,3>"), lines({"ERR"}));
    EXPECT_EQ(ask("<save,3>"), lines({"ERR"}));
    // No scene was stored, so the refusal comes in place of the command and not after it.
    EXPECT_TRUE(state().scenes.empty());
    emu().faults().clearFor(QStringLiteral("SAVE"));
    EXPECT_EQ(ask("<save,3>"), lines({"SAVE,OK"}));
}

TEST_F(FaultInjection, PartialAnswerLosesItsClosingLine) {
    Window stored;
    stored.id = 1;
    stored.channel = 2;
    stored.rect = Rect(0, 0, 10, 10);
    // The scene is put straight into the state so that the call has a data line to send before its
    // closing line; with only a closing line nothing would be left to see.
    state().scenes[{0, 4}].windows = {stored};
    emu().faults().setFor(QStringLiteral("call"), FaultRule::partialReply(1));
    // Sent without exchange, which would sit out its time-out for the missing "CALL,OK".
    link->send("<call,4>");
    ASSERT_TRUE(link->waitFrames(1));
    // The pause gives a closing line time to turn up, so the comparison below would catch it.
    Link::idle(150);
    EXPECT_EQ(link->takeFrames(), (QList<QByteArray>{"CALL,1,2,0,0,10,10,0"}));
    // A one-line answer is left out whole; the fault was used up by the call above.
    emu().faults().setFor(QStringLiteral("save"), FaultRule::partialReply(1));
    // "SAVE,OK" is the whole answer to a save, so losing the closing line leaves nothing.
    link->send("<save,5>");
    Link::idle(150);
    EXPECT_TRUE(link->takeFrames().isEmpty());
    EXPECT_EQ(ask("<call,4>").size(), 2);
}

TEST_F(FaultInjection, DelayedAnswerComesLate) {
    // The count of 1 delays only the first REID, by 400 ms. The idle of 150 ms ends well inside
    // that delay, so no frame may be there yet.
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::delayed(400, 1));
    QElapsedTimer clock;
    // Started before the send, so the time measured covers the whole delay.
    clock.start();
    link->send("<REID>");
    Link::idle(150);
    EXPECT_TRUE(link->takeFrames().isEmpty());
    ASSERT_TRUE(link->waitFrames(2));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(link->takeFrames(), (QList<QByteArray>{"REID,12,34,56,78", "REID,OK"}));
    // Used up after one frame.
    EXPECT_EQ(ask("<REID>").size(), 2);
}

// A datagram is the unit on UDP, so the split and merge faults must leave its boundaries alone.
// The test compares chunks, which keep those boundaries, and not frames, which would look the same
// either way.
TEST_F(FaultInjection, SplitAndMergeLeaveUdpAnswersWholeOneFramePerDatagram) {
    struct Case {
        const char* name;
        FaultRule rule;
        QByteArray frame;
        QList<QByteArray> datagrams;
    };
    // The merge row asks for REID because its answer has two lines that could be joined; open has
    // only one.
    const Case cases[] = {
        {"split", FaultRule::splitReply(1), "<open,1,1,0,0,0,10,10>", {"<OPEN,OK>"}},
        {"merge", FaultRule::mergeReplies(1), "<REID>", {"<REID,12,34,56,78>", "<REID,OK>"}},
    };
    for (const Case& c : cases) {
        link->clear();
        emu().faults().setGlobal(c.rule);
        link->send(c.frame);
        ASSERT_TRUE(link->waitChunks(int(c.datagrams.size()))) << c.name;
        // Further datagrams would arrive during this pause and break the exact comparison of the
        // list.
        Link::idle(100);
        EXPECT_EQ(link->chunks(), c.datagrams) << c.name;
    }
}

// TCP is a byte stream, so an answer may arrive in pieces. The splitter keeps an unfinished frame
// from one read to the next and returns the two frames whole.
TEST_F(FaultInjection, SplitAnswerOverTcpStillJoinsIntoFrames) {
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::splitReply());
    TcpLink tcp(emu().tcpPort());
    tcp.send("<REID>");
    ASSERT_TRUE(tcp.waitFrames(2));
    EXPECT_EQ(tcp.takeFrames(), (QList<QByteArray>{"REID,12,34,56,78", "REID,OK"}));
    // A lower bound is enough: it proves that the answer came in pieces, while the exact number of
    // reads depends on timing.
    EXPECT_GE(tcp.chunks().size(), 2);
}

// A merged answer of one line has nothing to join, so it is held back until the next answer goes
// out and both leave together.
TEST_F(FaultInjection, MergedSingleLineWaitsForTheNextAnswerOnTcp) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::mergeReplies(1));
    TcpLink tcp(emu().tcpPort());
    tcp.send("<open,1,1,0,0,0,10,10>");
    Link::idle(150);
    // Nothing has come after 150 ms, so the held line is still waiting when the next command is
    // sent.
    EXPECT_TRUE(tcp.chunks().isEmpty());
    tcp.send("<shut,1>");
    ASSERT_TRUE(tcp.waitFrames(2));
    // The chunks are joined first because TCP may cut the bytes anywhere; only their order is
    // certain.
    EXPECT_EQ(tcp.chunks().join(), QByteArray("<OPEN,OK><SHUT,OK>"));
}

TEST_F(FaultInjection, MergedSingleLineGoesAloneWhenNothingFollows) {
    emu().faults().setFor(QStringLiteral("open"), FaultRule::mergeReplies(1));
    TcpLink tcp(emu().tcpPort());
    tcp.send("<open,1,1,0,0,0,10,10>");
    // The held answer goes out by itself once the hold time is over, so that time is added to the
    // usual wait.
    ASSERT_TRUE(tcp.waitChunks(1, ReplyWriter::kMergeHoldMs + kWaitMs));
    EXPECT_EQ(tcp.chunks(), QList<QByteArray>{"<OPEN,OK>"});
}

TEST_F(FaultInjection, UnrelatedFramesGoAheadOfTheAnswer) {
    struct Case {
        const char* name;
        FaultRule rule;
        int datagrams;  // the unrelated ones and the answer
    };
    // Both rules put 100 unrelated frames ahead of the answer. The burst sends each in its own
    // datagram, 101 with the answer; the flood packs all into one, so 2 arrive.
    const Case cases[] = {
        {"burst", FaultRule::burstBefore(100, 1), 101},
        {"flood", FaultRule::floodBefore(100, 1), 2},
    };
    for (const Case& c : cases) {
        link->clear();
        emu().faults().setFor(QStringLiteral("open"), c.rule);
        link->send("<open,1,1,0,0,0,10,10>");
        ASSERT_TRUE(link->waitChunks(c.datagrams)) << c.name;
        Link::idle(100);
        const QList<QByteArray> chunks = link->chunks();
        ASSERT_EQ(chunks.size(), c.datagrams) << c.name;
        EXPECT_EQ(chunks.last(), QByteArray("<OPEN,OK>")) << c.name;
        // Two datagrams mark the flood row, whose first one holds all 100 NOTE frames; in the
        // burst row the first holds one.
        EXPECT_EQ(chunks.first().count("<NOTE,"), c.datagrams == 2 ? 100 : 1) << c.name;
    }
}

// Every malformed kind goes out ahead of the good answer, each frame in a datagram of its own
// and each different, and every kind is malformed in its own way.
TEST_F(FaultInjection, MalformedFramesGoAheadOfTheGoodAnswer) {
    // Taken before any fault is set, this is the real answer with its brackets put back. The
    // checks below compare the malformed frames with it. An empty reply would give an empty line
    // here and fail the next check.
    const QByteArray good = EmulatorCore::frame(ask("<rnet>").value(0));
    ASSERT_TRUE(good.startsWith("<RNET,")) << good.toStdString();
    struct Case {
        Malformed kind;
        int frames;  // ahead of the answer
        std::function<bool(const QByteArray&)> malformed;
    };
    // Each check tells its kind from the others. A cut frame is a beginning of the good one
    // without the closing bracket, while a garbled one keeps the good one's length but holds a
    // zero byte and a 0xFF byte.
    const Case cases[] = {
        {Malformed::Cut, 1,
         [&](const QByteArray& b) { return !b.endsWith('>') && good.startsWith(b); }},
        {Malformed::Oversized, 1,
         [&](const QByteArray& b) {
             // chopped(1) takes off the closing bracket, so the frame must begin with the good
             // content and then run on to at least kOversizedBytes.
             return b.size() >= FaultRule::kOversizedBytes && b.startsWith(good.chopped(1));
         }},
        {Malformed::Garbled, 1,
         [&](const QByteArray& b) {
             return b.size() == good.size() && b.startsWith("<RNET,") && b.contains('\0') &&
                    b.contains('\xFF');
         }},
        {Malformed::Junk, 1,
         [](const QByteArray& b) {
             // The frame starts with the right word, but its fields hold "a.b.c.d", which is no
             // IPv4 address, and the number 999.
             return b.startsWith("<RNET,") && b.contains("a.b.c.d") && b.contains(",999,");
         }},
        {Malformed::Flood, FaultRule::kMalformedFlood,
         [](const QByteArray& b) { return b.startsWith("<RNET,") && b.contains("a.b.c.d"); }},
    };
    for (const Case& c : cases) {
        // Names the kind in every failure message from here to the end of the round.
        SCOPED_TRACE(int(c.kind));
        link->clear();
        emu().faults().setFor(QStringLiteral("rnet"), FaultRule::malformedAhead(c.kind, 1));
        link->send("<rnet>");
        // Waits for the good answer itself and not for a number of datagrams, since a flood may
        // lose some and never reach its full count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return link->chunks().contains(good); }, kWaitMs));
        Link::idle(100);
        const QList<QByteArray> chunks = link->chunks();
        // A flood of datagrams may lose some on the way; the others arrive whole.
        if (c.kind == Malformed::Flood)
            ASSERT_LE(chunks.size(), c.frames + 1);
        else
            ASSERT_EQ(chunks.size(), c.frames + 1);
        EXPECT_EQ(chunks.last(), good);
        // The bound i + 1 leaves out the last chunk, which is the good answer.
        for (qsizetype i = 0; i + 1 < chunks.size(); ++i)
            ASSERT_TRUE(c.malformed(chunks[i])) << chunks[i].left(80).toStdString();
        // A set drops duplicates, so equal sizes mean that all malformed frames differ. The good
        // answer, last in the list, is left out on both sides; the wait above made sure that the
        // list is not empty.
        EXPECT_EQ(QSet<QByteArray>(chunks.cbegin(), chunks.cend() - 1).size(), chunks.size() - 1);
    }
}

// The answer comes from a port other than the one asked and is repeated, here every 50 ms.
TEST_F(FaultInjection, AStrangerOnAnotherPortSendsTheAnswerAgainAndAgain) {
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::fromStranger(50, 1));
    // A bare socket is used because Link keeps only the bytes, and this test needs the sender's
    // port of each datagram.
    QUdpSocket console;
    ASSERT_TRUE(console.bind(QHostAddress::LocalHost, 0));
    console.writeDatagram("<REID>", QHostAddress::LocalHost, emu().udpPort());
    QList<quint16> fromPorts;
    QByteArrayList data;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            while (console.hasPendingDatagrams()) {
                const QNetworkDatagram d = console.receiveDatagram();
                fromPorts.append(quint16(d.senderPort()));
                data.append(d.data());
            }
            // The REID answer has two frames, so six datagrams are three rounds of it.
            return data.size() >= 6;
        },
        kWaitMs));
    EXPECT_NE(emu().strangerPort(), 0);
    for (quint16 port : fromPorts)
        EXPECT_EQ(port, emu().strangerPort());
    EXPECT_EQ(data.mid(0, 2), (QByteArrayList{"<REID,12,34,56,78>", "<REID,OK>"}));
    EXPECT_EQ(data.mid(2, 2), data.mid(0, 2));  // again
}

TEST_F(FaultInjection, HugeNumbersReplaceTheAnswersNumbers) {
    struct Case {
        QStringList answer;
        QStringList huge;
    };
    // Numbers become 2147483647, the largest 32-bit signed value, while text such as "x", closing
    // lines and ERR stay. In the RIPC line the byte count 2 and its hexadecimal data are kept too,
    // so the page still agrees with its own length.
    const Case cases[] = {
        {lines({"RDDR,1,2,3,4", "RDDR,OK"}),
         lines({"RDDR,2147483647,2147483647,2147483647,2147483647", "RDDR,OK"})},
        {lines({"RIPC,2,1,2,0A0B"}), lines({"RIPC,2147483647,2147483647,2,0A0B"})},
        {lines({"RNET,x,7"}), lines({"RNET,x,2147483647"})},
        {lines({"ERR"}), lines({"ERR"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withHugeNumbers(c.answer), c.huge) << c.answer.join(u' ').toStdString();
    emu().faults().setFor(QStringLiteral("REID"), FaultRule::hugeNumbers(1));
    EXPECT_EQ(ask("<REID>"),
              lines({"REID,2147483647,2147483647,2147483647,2147483647", "REID,OK"}));
}

TEST_F(FaultInjection, EveryFrameReceivedAndSentIsLogged) {
    QStringList log;
    emu().setFrameLog([&log](const QString& line) { log.append(line); });
    ASSERT_EQ(ask("<rdvs>"), lines({"RDVS,1", "RDVS,OK"}));
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(link->localPort());
    // The received frame is logged as it came, in lower case, and then each sent frame gets a line
    // of its own, in order.
    EXPECT_EQ(log, QStringList({QStringLiteral("rx udp %1 <rdvs>").arg(peer),
                                QStringLiteral("tx udp %1 <RDVS,1>").arg(peer),
                                QStringLiteral("tx udp %1 <RDVS,OK>").arg(peer)}));
    log.clear();
    TcpLink tcp(emu().tcpPort());
    EXPECT_EQ(tcp.exchange("<rdvs>").size(), 2);
    ASSERT_EQ(log.size(), 3);
    // TcpLink does not tell its local port, so only the two ends of the line are compared.
    EXPECT_TRUE(log[0].startsWith(u"rx tcp 127.0.0.1:")) << log[0].toStdString();
    EXPECT_TRUE(log[0].endsWith(u" <rdvs>"));
    log.clear();
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen());
    EXPECT_EQ(serial.exchange("<rdvs>").size(), 2);
    ASSERT_EQ(log.size(), 3);
    // A serial line has no address and port, so the terminal path stands as the peer.
    EXPECT_EQ(log[0], QStringLiteral("rx serial %1 <rdvs>").arg(emu().ptyPath()));
}

TEST_F(FaultInjection, GlobalFaultAppliesToWordsWithoutTheirOwn) {
    emu().faults().setGlobal(FaultRule::refused());
    // A delay of 0 changes nothing, but it is a rule of the word's own and so keeps the global
    // refusal away from rdvs.
    emu().faults().setFor(QStringLiteral("rdvs"), FaultRule::delayed(0));
    EXPECT_EQ(ask("<REID>"), lines({"ERR"}));
    EXPECT_EQ(ask("<rrot>"), lines({"ERR"}));
    EXPECT_EQ(ask("<rdvs>"), lines({"RDVS,1", "RDVS,OK"}));
    // Clearing the plan lifts the global rule as well, so REID is answered with its two lines
    // again.
    emu().faults().clear();
    EXPECT_EQ(ask("<REID>").size(), 2);
}

TEST_F(FaultInjection, FaultsWorkOnTheSerialLine) {
    SerialLink serial(emu().ptyPath());
    ASSERT_TRUE(serial.isOpen());
    emu().faults().setFor(QStringLiteral("rrot"), FaultRule::silent(1));
    serial.send("<rrot>");
    Link::idle(150);
    EXPECT_TRUE(serial.takeFrames().isEmpty());
    EXPECT_EQ(serial.exchange("<rrot>"), lines({"RROT,0", "RROT,OK"}));
    // The silenced frame and the answered one both count, as they do over UDP.
    EXPECT_EQ(emu().frameCount("rrot"), 2);
}

// A word's own rule is used first, whatever the case of the word. Two takes use up silent(2), the
// third falls through to the global refused(1), and the fourth finds nothing.
TEST(FaultPlan, TimesCountDownAndZeroClears) {
    FaultPlan plan;
    plan.setFor(QStringLiteral("open"), FaultRule::silent(2));
    plan.setGlobal(FaultRule::refused(1));
    EXPECT_TRUE(plan.take(QStringLiteral("OPEN"))->silence);
    EXPECT_TRUE(plan.take(QStringLiteral("Open"))->silence);
    EXPECT_TRUE(plan.take(QStringLiteral("open"))->refuse);  // the word's own is used up
    EXPECT_FALSE(plan.take(QStringLiteral("open")).has_value());
    plan.setFor(QStringLiteral("x"), FaultRule::delayed(5));
    EXPECT_EQ(plan.take(QStringLiteral("x"))->delayMs, 5);
    EXPECT_EQ(plan.take(QStringLiteral("x"))->delayMs, 5);  // -1: every frame
    // A count of 0 removes the rule, even one that would otherwise hold for every frame.
    plan.setFor(QStringLiteral("x"), FaultRule::delayed(5, 0));
    EXPECT_FALSE(plan.take(QStringLiteral("x")).has_value());
}

TEST(FaultPlan, FaultsFromTheirTextForm) {
    struct Case {
        const char* text;
        const char* word;  // nullptr: refused
        FaultRule rule;
    };
    // The form is word=kind, with ":value" for the kinds that take one and "/times" for a limit.
    // "open=flood:500/2" gives the word open, a flood of 500 and two uses. "*" stands for the
    // global rule and parses to an empty word. Zero or negative numbers, empty parts, unknown
    // kinds and a comma in the word are refused.
    const Case cases[] = {
        {"open=silent", "open", FaultRule::silent()},
        {"rcn5=refused/2", "rcn5", FaultRule::refused(2)},
        {"move=unanswered", "move", FaultRule::answerLost()},
        {"shut=unanswered/3", "shut", FaultRule::answerLost(3)},
        {"*=delay:300", "", FaultRule::delayed(300)},
        {"TMSG=split", "TMSG", FaultRule::splitReply()},
        {"REID=merge/1", "REID", FaultRule::mergeReplies(1)},
        {"CALL=partial", "CALL", FaultRule::partialReply()},
        {"open=burst:300", "open", FaultRule::burstBefore(300)},
        {"open=flood:500/2", "open", FaultRule::floodBefore(500, 2)},
        {"*=stranger:1000", "", FaultRule::fromStranger(1000)},
        {"RDDR=huge", "RDDR", FaultRule::hugeNumbers()},
        {"rnet=malformed:cut", "rnet", FaultRule::malformedAhead(Malformed::Cut)},
        {"rnet=malformed:flood/1", "rnet", FaultRule::malformedAhead(Malformed::Flood, 1)},
        {"rnet=malformed:", nullptr, {}},
        {"rnet=malformed:loud", nullptr, {}},
        {"open=burst:0", nullptr, {}},
        {"open=flood:x", nullptr, {}},
        {"open=loud:5", nullptr, {}},
        {"open", nullptr, {}},
        {"=silent", nullptr, {}},
        {"open=loud", nullptr, {}},
        {"open=delay:", nullptr, {}},
        {"open=delay:-5", nullptr, {}},
        {"open=silent/0", nullptr, {}},
        {"open=silent/", nullptr, {}},
        {"a,b=silent", nullptr, {}},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<NamedFault> f = parseFault(QString::fromLatin1(c.text), &error);
        ASSERT_EQ(f.has_value(), c.word != nullptr) << c.text;
        if (!f) {
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.text))) << error.toStdString();
            // A refused text has no value to read, so the field checks below are skipped.
            continue;
        }
        EXPECT_EQ(f->word, QString::fromLatin1(c.word)) << c.text;
        // All fields are compared, not just the one the text names, so a parser that also set
        // another fault would be caught.
        EXPECT_EQ(f->rule.silence, c.rule.silence) << c.text;
        EXPECT_EQ(f->rule.refuse, c.rule.refuse) << c.text;
        EXPECT_EQ(f->rule.unanswered, c.rule.unanswered) << c.text;
        EXPECT_EQ(f->rule.split, c.rule.split) << c.text;
        EXPECT_EQ(f->rule.merge, c.rule.merge) << c.text;
        EXPECT_EQ(f->rule.partial, c.rule.partial) << c.text;
        EXPECT_EQ(f->rule.delayMs, c.rule.delayMs) << c.text;
        EXPECT_EQ(f->rule.burst, c.rule.burst) << c.text;
        EXPECT_EQ(f->rule.flood, c.rule.flood) << c.text;
        EXPECT_EQ(f->rule.strangerEveryMs, c.rule.strangerEveryMs) << c.text;
        EXPECT_EQ(f->rule.huge, c.rule.huge) << c.text;
        EXPECT_EQ(f->rule.malformed, c.rule.malformed) << c.text;
        EXPECT_EQ(f->rule.times, c.rule.times) << c.text;
    }
}

}  // namespace
}  // namespace vx::emu::test

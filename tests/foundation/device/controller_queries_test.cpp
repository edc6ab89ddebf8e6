/*
 * Drives ControllerQueries over a ScriptedChannel, with no real link. A test scripts the lines the
 * controller answers with, makes one query, then checks the result, the values read into and the
 * frame text recorded in ch.sent. Results below 0 mean failure, and where a refusal is told apart
 * it is -2 rather than -1. What a successful result means differs by query: a count of fields, a
 * count of cards or lines, or plain 0. One channel often serves several queries in a row, so
 * ch.sent is cleared before a check that nothing was sent.
 */
#include "foundation/device/controller_queries.h"
#include "foundation/device/card_type_names.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ControllerQueries, IdentityAndVersion) {
    test::ScriptedChannel ch;
    ControllerQueries q(ch);
    QString id;
    ch.answer({"REID,1,2,3,4", "REID,OK"});
    // The result counts the fields of the data line, its word included: REID and four numbers make
    // 5. The id is the four numbers joined by dashes.
    EXPECT_EQ(q.readDeviceId(id), 5);
    EXPECT_EQ(id, QStringLiteral("1-2-3-4"));
    // Two numbers are too few for an id, so the read fails, and the text put into id beforehand
    // must survive.
    ch.answer({"REID,1,2"});
    id = "kept";
    EXPECT_EQ(q.readDeviceId(id), -1);
    EXPECT_EQ(id, QStringLiteral("kept"));

    struct VersionCase {
        QByteArrayList lines;
        int version;
    };
    // A version needs a numeric data line: a field that is no number, a closing line alone and no
    // line at all each give -1.
    for (const VersionCase& c : {VersionCase{{"RDVS,7", "RDVS,OK"}, 7}, VersionCase{{"RDVS,x"}, -1},
                                 VersionCase{{"RDVS,OK"}, -1}, VersionCase{{}, -1}}) {
        ch.answer(c.lines);
        EXPECT_EQ(q.readDeviceVersion(), c.version) << c.lines.join('|').constData();
    }

    ch.answer({"OK"});
    EXPECT_FALSE(q.readRbp0());  // "OK" as a line is no closing line of rbp0
    // Here the closing line alone is the success. A data line ahead of it, as in the next script,
    // makes the result false.
    ch.answer({"RBP0,OK"});
    EXPECT_TRUE(q.readRbp0());
    ch.answer({"RBP0,1", "RBP0,OK"});
    EXPECT_FALSE(q.readRbp0());
    // With channelVersion set the query answers false without asking. Clearing ch.sent first makes
    // the emptiness check speak for this call only.
    ch.channelVersion = true;
    ch.sent.clear();
    EXPECT_FALSE(q.readRbp0());
    EXPECT_TRUE(ch.sent.isEmpty());
}

// A refusal means the controller has no wall groups; silence or a garbled answer says nothing,
// and leaves the groups known before untouched.
TEST(ControllerQueries, GroupSetupTellsNoGroupsFromNoAnswer) {
    using Setup = ControllerQueries::GroupSetup;
    struct Case {
        QByteArrayList lines;
        Setup setup;
        std::array<bool, 4> valid;
    };
    // The groups held before each read. They differ from what the good reply carries, so both a
    // missing write and an unwanted one show.
    const std::array<bool, 4> known{true, true, false, false};
    // The second reply has a field that is neither 0 nor 1, and the third has too few fields. Both
    // count as not read, and the fields that were good are not copied either: valid is written
    // whole or not at all.
    const Case cases[] = {
        {{"rcng,1,0,1,1", "rcng,OK"}, Setup::Groups, {true, false, true, true}},
        {{"rcng,1,0,2,1"}, Setup::NotRead, known},
        {{"rcng,1,1"}, Setup::NotRead, known},
        {{"Err"}, Setup::NoGroups, known},
        {{}, Setup::NotRead, known},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        std::array<bool, 4> valid = known;
        EXPECT_EQ(ControllerQueries(ch).readGroupSetup(valid), c.setup)
            << c.lines.join('|').constData();
        EXPECT_EQ(valid, c.valid) << c.lines.join('|').constData();
        // The same lines are scripted again for the second query, which folds the three outcomes
        // into a bool: true for Groups, false for both NoGroups and NotRead.
        ch.answer(c.lines);
        valid = known;
        EXPECT_EQ(ControllerQueries(ch).readCtrlConfig(valid), c.setup == Setup::Groups)
            << c.lines.join('|').constData();
    }
}

TEST(ControllerQueries, CardLists) {
    test::ScriptedChannel ch;
    ControllerQueries q(ch);
    CardList cards;
    int kind = -1;
    // The first number is the device kind and the rest are card types, one per slot. Type 255 is
    // stored as 0 and keeps its place, so 2,9,255,11 gives kind 2 and three cards 9, 0, 11.
    ch.answer({"RCN5,2,9,255,11", "RCN5,OK"});
    EXPECT_EQ(q.readCardListV5(cards, kind), 3);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(cards.types, (QList<quint8>{9, 0, 11}));
    EXPECT_EQ(ch.sent.last(), QByteArray("<rcn5>"));

    // This older form has no kind field, so 9 is already the first card.
    ch.answer({"RCN3,9,255,11", "RCN3,OK"});
    EXPECT_EQ(q.readCardListV3(cards), 3);
    EXPECT_EQ(cards.types, (QList<quint8>{9, 0, 11}));
    ch.answer({"ERR"});
    EXPECT_EQ(q.readCardListV3(cards), -2);  // the caller falls back to the older word
    ch.answer({"RCN6,1,10,21", "RCN6,OK"});
    EXPECT_EQ(q.readDecoderCards(cards, kind), 2);
    // getDeviceKind takes the leading number of the same RCN5 reply and passes over the cards.
    ch.answer({"RCN5,4,1", "RCN5,OK"});
    EXPECT_EQ(q.getDeviceKind(), 4);

    CardRanges ranges;
    // The numbers are taken three at a time, so 1,1,4,2,5,8 makes the triples 1,1,4 and 2,5,8.
    // Success is 0 here, not a count, and a reply that fills no triple gives -1.
    ch.answer({"RCN1,1,1,4,2,5,8", "RCN1,OK"});
    EXPECT_EQ(q.readCardListV1(ranges), 0);
    ASSERT_EQ(ranges.triples.size(), 2);
    EXPECT_EQ(ranges.triples[1], (std::array<quint8, 3>{2, 5, 8}));
    ch.answer({"RCN1,1"});
    EXPECT_EQ(q.readCardListV1(ranges), -1);
}

TEST(ControllerQueries, ACardListLongerThanTheBufferFailsAndKeepsTheOldList) {
    QByteArray line = "RCN3";
    // One card more than the list can hold. The read must fail rather than cut the list short, and
    // the 7 stored below shows that the old list stays.
    for (int i = 0; i < CardList::kCapacity + 1; ++i)
        line += ",1";
    test::ScriptedChannel ch;
    ch.answer({line, "RCN3,OK"});
    CardList cards;
    cards.types = {7};
    EXPECT_EQ(ControllerQueries(ch).readCardListV3(cards), -1);
    EXPECT_EQ(cards.types, QList<quint8>{7});
}

TEST(ControllerQueries, DeveloperModeAnswersCardListsWithoutAsking) {
    test::ScriptedChannel ch;
    ch.devMode = true;
    ControllerQueries q(ch);
    CardList cards;
    int kind = 0;
    // In developer mode the list is a fixed one, and its three zero entries count towards the 12.
    EXPECT_EQ(q.readCardListV5(cards, kind), 12);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(cards.types, (QList<quint8>{10, 0, 12, 0, 3, 0, 33, 33, 34, 34, 42, 42}));
    EXPECT_EQ(q.readDecoderCards(cards, kind), 6);
    EXPECT_EQ(cards.types, (QList<quint8>{10, 10, 10, 10, 21, 20}));
    EXPECT_TRUE(ch.sent.isEmpty());
}

TEST(ControllerQueries, CardDetails) {
    test::ScriptedChannel ch;
    ControllerQueries q(ch);
    DecoderHWInfo info;
    // The slot is an input: it goes into the request, so it must be set before the read.
    info.slot = 3;
    ch.answer({"RDC1,3,800,512,64,1,2,3,4,5,6,7,8,9,10,23", "RDC1,OK"});
    // All 16 fields count, word and slot included. The ten numbers after the sizes split into
    // versions of four, three and three parts, and the last field, 23, is shown as its two digits,
    // 2.3.
    EXPECT_EQ(q.readCardVersions(info), 16);
    EXPECT_EQ(ch.sent.last(), QByteArray("<rdc1,3>"));
    EXPECT_EQ(info.cpu, 800u);
    EXPECT_EQ(info.flash, 64u);
    EXPECT_EQ(info.osVersion, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(info.appVersion, QStringLiteral("5.6.7"));
    EXPECT_EQ(info.firmwareVersion, QStringLiteral("8.9.10"));
    EXPECT_EQ(info.fpgaVersion, QStringLiteral("2.3"));

    CardAddress address;
    address.slot = 2;
    ch.answer({"rdc2,2,192,168,1,9,255,255,255,0,192,168,1,1"});
    // Word, slot and three groups of four bytes make 14. The first group is the address and the
    // last the gateway. This reply is read without a closing line.
    EXPECT_EQ(q.readRdc2(address), 14);
    EXPECT_EQ(address.ip, (std::array<quint8, 4>{192, 168, 1, 9}));
    EXPECT_EQ(address.gateway, (std::array<quint8, 4>{192, 168, 1, 1}));
    ch.answer({"Err"});
    EXPECT_EQ(q.readRdc2(address), -2);
    ch.answer({"RPVA,2,10,0,0,1,255,0,0,0,10,0,0,254"});
    // readTriple takes the word as an argument and reads the same layout as rdc2 into the same
    // record.
    EXPECT_EQ(q.readTriple(u"rpva", address), 14);
    EXPECT_EQ(ch.sent.last(), QByteArray("<rpva,2>"));
    EXPECT_EQ(address.ip, (std::array<quint8, 4>{10, 0, 0, 1}));

    CardDetails details;
    details.slot = 1;
    ch.answer({"RDC3,1,1,2,3,4,5,6,7,8,11,12,13,14,15,16,17,18", "RDC3,OK"});
    EXPECT_EQ(q.readRdc3(details), 18);
    EXPECT_EQ(details.bytes, (std::array<quint8, 4>{1, 2, 3, 4}));
    EXPECT_EQ(details.value, 5u);
    EXPECT_EQ(details.value16, 8);
    // The last eight numbers arrive as 11 to 18, but the fifth and seventh change places on the
    // way into values: 15 ends up at index 6 and 17 at index 4.
    EXPECT_EQ(details.values, (std::array<quint32, 8>{11, 12, 13, 14, 17, 16, 15, 18}));

    int value = 0;
    ch.answer({"RDDR,1,2,3,4", "RDDR,OK"});
    EXPECT_EQ(q.readDDR3Status(1, 2, value), 5);
    // The last two fields are the high and the low byte: 3 and 4 give 772.
    EXPECT_EQ(value, 3 * 256 + 4);
}

TEST(ControllerQueries, HardwareVersionLinesUntilTheClosingLine) {
    struct Case {
        QByteArrayList lines;
        int result;
        int kept;
    };
    // The result is the number of lines kept when the closing line comes, -2 on a refusal and -1
    // when the lines just stop. A line with another word is skipped. Lines that came before a
    // failure stay in the list, so the result must be checked before they are used.
    const Case cases[] = {
        {{"RHVR,1,2,3", "XYZ,1", "RHVR,2,2,3", "RHVR,OK"}, 2, 2},
        {{"RHVR,1,2,3", "err"}, -2, 1},
        {{"RHVR,1,2,3"}, -1, 1},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        QStringList lines;
        EXPECT_EQ(ControllerQueries(ch).readHardwareVersions(1, 2, lines), c.result);
        EXPECT_EQ(lines.size(), c.kept);
        EXPECT_EQ(ch.sent.last(), QByteArray("<RHVR,1,2>"));
    }
}

TEST(ControllerQueries, NetworkAndLoopOutPort) {
    test::ScriptedChannel ch;
    ControllerQueries q(ch);
    ch.answer({"SNET,OK"});
    EXPECT_EQ(
        q.setCtrlNetwork("192.168.1.100", "255.255.255.0", "192.168.1.1", "00-1A-2B-3C-4D-5E"), 0);
    // The hardware address is the last argument but goes first on the wire, its hex parts turned
    // to decimal: 1A becomes 26 and 5E becomes 94.
    EXPECT_EQ(ch.sent.last(),
              QByteArray("<SNET,0,26,43,60,77,94,192,168,1,100,255,255,255,0,192,168,1,1>"));
    // A refusal is told apart from no answer (-1: the change may still take effect).
    ch.answer({"ERR"});
    EXPECT_EQ(q.setCtrlNetwork("10.0.0.1", "255.0.0.0", "10.0.0.254", "zz-1A-2B-3C-4D-5E"), -2);
    EXPECT_TRUE(ch.sent.last().startsWith("<SNET,0,26,"));
    ch.sent.clear();
    // 300 does not fit an address byte, so the call fails before a frame goes out.
    EXPECT_EQ(q.setCtrlNetwork("10.0.300.1", "255.0.0.0", "10.0.0.254", "00-00-00-00-00-01"), -1);
    EXPECT_TRUE(ch.sent.isEmpty());

    struct BaudCase {
        QByteArray line;
        int result;
        int baud;
    };
    // The wire carries the rate in hundreds, so 1152 reads as 115200. The largest 32-bit number is
    // refused because a hundred times it would overflow an int, and negative or hexadecimal fields
    // are refused too. On failure baud keeps its 0.
    for (const BaudCase& c :
         {BaudCase{"rebr,1152", 0, 115200}, BaudCase{"rebr,x", -1, 0}, BaudCase{"rebr,0x1A", -1, 0}, BaudCase{"ERR", -1, 0},
          BaudCase{"rebr,2147483647", -1, 0}, BaudCase{"rebr,-5", -1, 0}}) {
        ch.answer({c.line});
        int baud = 0;
        EXPECT_EQ(q.readLoopOutBaud(baud), c.result) << c.line.data();
        EXPECT_EQ(baud, c.baud) << c.line.data();
    }
    ch.answer({"CHBR,OK"});
    EXPECT_EQ(q.setLoopOutBaud(115200), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<chbr,1152>"));

    ch.answer({"RNET,1,2", "RNET,1,2", "RNET,3,4", "XNET,1"});
    QStringList lines;
    // The result is -1 although controllers answered, so callers must look at the list. A repeated
    // answer is listed once, and a line with another word is left out.
    EXPECT_EQ(q.readCtrlNetwork(lines, true), -1);
    EXPECT_EQ(lines, (QStringList{"RNET,1,2", "RNET,3,4"}));
    EXPECT_EQ(ch.sentFlags.back(), (std::pair<bool, bool>{true, true}));
}

// Answers the caller refuses take no place in the list: a flood of them ahead of a record
// still leaves the record listed, and they are counted once per distinct text.
// More answers than the search's list holds, each different: `prefix` and a running number.
static QByteArrayList moreAnswersThanTheListHolds(const QByteArray& prefix) {
    QByteArrayList answers;
    // 300 past the limit, which is the number the full-list test expects as left out.
    for (int i = 0; i < ControllerQueries::kMaxLines + 300; ++i)
        answers << prefix + QByteArray::number(i);
    return answers;
}

TEST(ControllerQueries, NetworkSearchAnswersThatAreNoRecordTakeNoPlace) {
    test::ScriptedChannel ch;
    ch.msPerLine = 0;
    ControllerQueries q(ch);
    QByteArrayList answers = moreAnswersThanTheListHolds("RNET,x,");
    const int junk = int(answers.size());
    // The first of these repeats an answer already refused, so it must not raise the count above
    // junk. The second is the one real record, behind more refused answers than the list has
    // places.
    answers << "RNET,x,0" << "RNET,1,2";
    ch.answer(answers);
    QStringList lines;
    int leftOut = -1;
    int refused = -1;
    q.readCtrlNetwork(
        lines, true, &leftOut, [](const QString& line) { return !line.contains(u'x'); }, &refused);
    EXPECT_EQ(lines, QStringList{QStringLiteral("RNET,1,2")});
    EXPECT_EQ(leftOut, 0);
    EXPECT_EQ(refused, junk);
}

// More controllers answer the search than the list holds: the first kMaxLines distinct
// answers are kept and the others counted once each, repeats included, within the second.
TEST(ControllerQueries, NetworkSearchKeepsAFullListAndCountsWhatItLeftOut) {
    test::ScriptedChannel ch;
    ch.msPerLine = 0;
    ControllerQueries q(ch);
    QByteArrayList answers = moreAnswersThanTheListHolds("RNET,");
    // Each of these repeats an answer seen before, so the list and the count of 300 stay as they
    // are.
    answers << "RNET,0" << answers.last() << answers.last();  // repeats
    ch.answer(answers);
    QStringList lines;
    int leftOut = -1;
    EXPECT_EQ(q.readCtrlNetwork(lines, true, &leftOut), -1);
    ASSERT_EQ(lines.size(), ControllerQueries::kMaxLines);
    EXPECT_EQ(lines.first(), QStringLiteral("RNET,0"));
    EXPECT_EQ(lines.last(), QStringLiteral("RNET,%1").arg(ControllerQueries::kMaxLines - 1));
    EXPECT_EQ(leftOut, 300);

    ch.answer({"RNET,1", "RNET,2"});
    lines.clear();
    // leftOut still holds 300 from the search before, so the 0 shows that it is set anew by each
    // search.
    EXPECT_EQ(q.readCtrlNetwork(lines, true, &leftOut), -1);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_EQ(leftOut, 0);
}

TEST(ControllerQueries, InputSignalStates) {
    test::ScriptedChannel ch;
    ControllerQueries q(ch);
    // These two only queue their frames and wait for no answer. The 0 does not say that a frame
    // was queued: the same call gives 0 while the link is held.
    EXPECT_EQ(q.queryInputSignals(), 0);
    EXPECT_EQ(q.queryInputStatus(2), 0);
    EXPECT_EQ(ch.queuedFrames(), (QByteArrayList{"<rcis>", "<RIS2,2>"}));
    ch.exclusiveDepth = 1;  // busy: nothing queued
    EXPECT_EQ(q.queryInputSignals(), 0);
    EXPECT_EQ(ch.queued.size(), 2u);
    ch.exclusiveDepth = 0;

    QByteArray states;
    ch.answer({"RIS1,1,0,1,1", "RIS1,OK"});
    EXPECT_TRUE(q.readInputStatus1(states));
    // The leading 1 is no state; the states are the numbers after it, one raw byte each. The
    // length is given because the first byte is zero and would otherwise end the literal.
    EXPECT_EQ(states, QByteArray("\x00\x01\x01", 3));
    // A leading 0 fails the read even though a state follows it.
    ch.answer({"RIS1,0,1"});
    EXPECT_FALSE(q.readInputStatus1(states));
    ch.answer({"Err"});
    EXPECT_FALSE(q.readInputStatus1(states));
    EXPECT_FALSE(ControllerQueries::supportsInputStatusV1());
}

TEST(ControllerQueries, ReadsFailWhenTheLinkIsBusy) {
    test::ScriptedChannel ch;
    // With the link taken by others, each read fails before it sends anything.
    ch.linkFree = false;
    ControllerQueries q(ch);
    QString id;
    CardList cards;
    int kind = 0;
    std::array<bool, 4> valid{};
    EXPECT_EQ(q.readDeviceId(id), -1);
    EXPECT_EQ(q.readCardListV5(cards, kind), -1);
    EXPECT_FALSE(q.readCtrlConfig(valid));
    EXPECT_TRUE(ch.sent.isEmpty());
}

TEST(CardTypeNames, FollowTheTypeCodes) {
    EXPECT_EQ(cardTypeName(0), QStringLiteral("NoType"));
    EXPECT_EQ(cardTypeName(8), QStringLiteral("mVIDEO"));
    // The name shown and the name used for files can differ for one code, so the two functions are
    // not interchangeable.
    EXPECT_EQ(cardTypeFileName(8), QStringLiteral("mVIDEO2"));
    EXPECT_EQ(cardTypeFileName(34), QStringLiteral("IPCVBS"));
    EXPECT_EQ(cardTypeName(35), QString());
    EXPECT_EQ(cardTypeName(-1), QString());
}

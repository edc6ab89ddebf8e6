// The start-up read of the preview card addresses: the codec card list names the preview
// card slots, each slot's preview settings give an address, and the console ends with the
// address list the preview streams start from. Driven against the controller emulator.

#include "codecs/preview/preview_card_ips.h"
#include "codecs/switching/decoder_records.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/emulator_link_fixture.h"

namespace vx::codecs {
namespace {

using ::vx::test::Via;

// Checks how preview card records become the stream address list, first on hand-made records and
// then over a link to the controller emulator. A record holds the slot in byte 0, then the card
// address in bytes 1 to 4, the mask in 5 to 8 and the gateway in 9 to 12; bytes not given stay 0.
// The emulator tests read the codec card list first, copy its slots into PreviewCards and let
// loadPreviewCardIPs query them. The frames the emulator received show what was really asked.
PreviewRecord recordOf(int slot, std::initializer_list<int> address) {
    PreviewRecord r{};
    r[0] = quint8(slot);
    // Starts at 1 because byte 0 already holds the slot.
    int i = 1;
    for (int v : address)
        r[size_t(i++)] = quint8(v);
    return r;
}

// On device kind 2 each record adds a "slot=address" line and the last record also sets cardIP; on
// kind 3 cardIP becomes the controller's address and no lines are made. An empty read leaves
// cardIP alone on both kinds.
TEST(PreviewRecordsTest, AddressesByDeviceKind) {
    struct Case {
        const char* name;
        int deviceKind;
        QList<PreviewRecord> records;
        QString cardIP;
        QStringList lines;
    };
    const QString before = QStringLiteral("10.0.0.1");
    const Case cases[] = {
        {"one card",
         2,
         {recordOf(9, {192, 168, 1, 50})},
         QStringLiteral("192.168.1.50"),
         {QStringLiteral("9=192.168.1.50")}},
        {"the last card's address is kept",
         2,
         {recordOf(1, {10, 1, 1, 1}), recordOf(255, {10, 1, 1, 255})},
         QStringLiteral("10.1.1.255"),
         {QStringLiteral("1=10.1.1.1"), QStringLiteral("255=10.1.1.255")}},
        {"device kind 3 streams from the controller",
         3,
         {recordOf(9, {192, 168, 1, 50})},
         QStringLiteral("192.168.1.100"),
         {}},
        {"nothing read keeps the address", 2, {}, before, {}},
        {"nothing read on kind 3 keeps it too", 3, {}, before, {}},
    };
    for (const Case& c : cases) {
        // A fresh object per case, so an address or line from the case before cannot satisfy this
        // one.
        PreviewCards cards;
        cards.cardIP = before;
        applyPreviewRecords(cards, c.records, c.deviceKind, QStringLiteral("192.168.1.100"));
        EXPECT_EQ(cards.cardIP, c.cardIP) << c.name;
        EXPECT_EQ(cards.previewIPs, c.lines) << c.name;
    }
}

TEST(PreviewRecordsTest, OnlyChangedRecordsAreWrittenAndFailedWritesLeaveTheList) {
    const QList<PreviewRecord> read = {recordOf(1, {10, 0, 0, 1, 255, 255, 255, 0, 10, 0, 0, 254}),
                                       recordOf(3, {10, 0, 0, 3, 255, 255, 255, 0, 10, 0, 0, 254}),
                                       recordOf(5, {10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 254})};
    // The copy keeps the read records as they were, which gives the comparison its old side.
    QList<PreviewRecord> edited = read;
    edited[0][4] = 11;   // new address: written, and it goes through
    edited[1][12] = 1;   // new gateway: written, but the card refuses it
    edited[2][13] = 99;  // beyond the three addresses: not a change
    QList<int> written;
    // The callback stands for sending one record to the card, and its result says whether the card
    // took it. The returned lines hold the new address of a written record and the old one of an
    // unchanged record, but leave out a refused one.
    const QStringList lines =
        writeChangedPreviewRecords(read, edited, [&written](const PreviewRecord& r) {
            written << r[0];
            return r[0] != 3;
        });
    // Slot 3 is noted before its refusal, so it counts as tried although it is missing from the
    // lines below. Slot 5 was never sent.
    EXPECT_EQ(written, (QList<int>{1, 3}));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1=10.0.0.11"), QStringLiteral("5=10.0.0.5")}));

    // A record the read did not have is new: written.
    written.clear();
    writeChangedPreviewRecords({}, {recordOf(7, {1, 2, 3, 4})}, [&written](const PreviewRecord& r) {
        written << r[0];
        return true;
    });
    EXPECT_EQ(written, (QList<int>{7}));
}

// Runs against the emulator over the link type given by the test parameter. The helpers split a
// test into two stages: the inventory read, then the frames sent after a remembered point.
class PreviewCardIPsTest : public ::vx::test::EmulatorLinkTest {
protected:
    // The codec card list as the connection reads it.
    CodecCardInventory readInventory() {
        ControllerQueries queries(channel());
        CardList list;
        int kind = 0;
        // A count of 0 or less means the card list was not read, and the inventory built from it
        // would say nothing about the cards.
        const int read = queries.readDecoderCards(list, kind);
        EXPECT_GT(read, 0);
        QList<int> codes;
        for (quint8 code : list.types)
            codes << code;
        return codecCardInventory(codes);
    }

    // Takes the frame count noted before the call under test, so the frames of the inventory read
    // do not appear in the comparison.
    QList<QByteArray> framesAfter(qsizetype from) const {
        return emulator->receivedFrames().mid(from);
    }
};

TEST_P(PreviewCardIPsTest, CardsFromTheCodecListGiveTheStreamAddresses) {
    QString error;
    // Slot 13 is added before slot 9 on purpose: the slots are kept in a std::set, so queries and
    // address lines still come in ascending order.
    ASSERT_TRUE(emu::addPreviewCard(state(), QStringLiteral("13=127.0.0.21"), &error));
    ASSERT_TRUE(emu::addPreviewCard(state(), QStringLiteral("9=127.0.0.22"), &error));
    const CodecCardInventory inventory = readInventory();
    EXPECT_TRUE(inventory.previewCard);
    EXPECT_EQ(inventory.previewSlots, (std::set<int>{9, 13}));

    PreviewCards cards;
    cards.enabled = inventory.previewCard;
    cards.cardSlots = inventory.previewSlots;
    // A leftover line shows that a successful load replaces the list instead of adding to it.
    cards.previewIPs = {QStringLiteral("1=stale")};
    const qsizetype sent = emulator->receivedFrames().size();
    PreviewCardCommands commands(channel());
    EXPECT_TRUE(loadPreviewCardIPs(commands, cards, 2, QStringLiteral("127.0.0.1"), false));
    // One query per slot, 9 before 13, which also makes slot 13 the last answer and its address
    // the cardIP.
    EXPECT_EQ(framesAfter(sent), (QList<QByteArray>{"rpr1,9", "rpr1,13"}));
    EXPECT_EQ(cards.previewIPs,
              (QStringList{QStringLiteral("9=127.0.0.22"), QStringLiteral("13=127.0.0.21")}));
    EXPECT_EQ(cards.cardIP, QStringLiteral("127.0.0.21"));

    // A controller of device kind 3 serves the previews from its own address.
    PreviewCards kind3 = cards;
    EXPECT_TRUE(loadPreviewCardIPs(commands, kind3, 3, QStringLiteral("127.0.0.1"), false));
    EXPECT_EQ(kind3.cardIP, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(kind3.previewIPs.isEmpty());
}

TEST_P(PreviewCardIPsTest, NothingIsAskedWithoutACardOrInSimulation) {
    const CodecCardInventory inventory = readInventory();
    EXPECT_FALSE(inventory.previewCard);
    PreviewCards cards;
    cards.enabled = inventory.previewCard;
    cards.cardIP = QStringLiteral("10.0.0.1");
    PreviewCardCommands commands(channel());
    const qsizetype sent = emulator->receivedFrames().size();
    EXPECT_FALSE(loadPreviewCardIPs(commands, cards, 2, QStringLiteral("127.0.0.1"), false));
    cards.enabled = true;
    // With the card enabled and a slot to ask, only the simulation flag in the last argument can
    // still stop the query.
    cards.cardSlots = {13};
    EXPECT_FALSE(loadPreviewCardIPs(commands, cards, 2, QStringLiteral("127.0.0.1"), true));
    // The count was taken before both calls, so this covers the missing card and the simulation
    // together.
    EXPECT_TRUE(framesAfter(sent).isEmpty());
    EXPECT_EQ(cards.cardIP, QStringLiteral("10.0.0.1"));
}

TEST_P(PreviewCardIPsTest, AnUnansweredSlotEmptiesTheListButKeepsTheAddress) {
    PreviewCards cards;
    cards.enabled = true;
    cards.cardSlots = {13};  // the emulator has no card there: it refuses
    cards.cardIP = QStringLiteral("10.0.0.1");
    cards.previewIPs = {QStringLiteral("13=10.0.0.1")};
    PreviewCardCommands commands(channel());
    EXPECT_FALSE(loadPreviewCardIPs(commands, cards, 2, QStringLiteral("127.0.0.1"), false));
    // The old line must go, since the slot it names did not answer; cardIP stays as the last known
    // address.
    EXPECT_TRUE(cards.previewIPs.isEmpty());
    EXPECT_EQ(cards.cardIP, QStringLiteral("10.0.0.1"));
}

// Each test of the fixture runs twice, once over UDP and once over TCP.
INSTANTIATE_TEST_SUITE_P(Links, PreviewCardIPsTest, ::testing::Values(Via::Udp, Via::Tcp),
                         ::vx::test::viaName);

}  // namespace
}  // namespace vx::codecs

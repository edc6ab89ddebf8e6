#include "main/channels/input_status.h"

#include "main/channels/channel_list.h"

#include "channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using test::addEntry;
using ST = SignalType;

namespace {

std::string describe(const std::vector<InputStatusBit>& bits) {
    std::string s;
    for (const InputStatusBit& b : bits)
        s += std::to_string(b.channel) + "." + std::to_string(b.subChannel) +
             (b.present ? "+ " : "- ");
    return s;
}

}  // namespace

TEST(InputStatus, BitWalks) {
    struct Case {
        const char* label;
        QList<int> counts;
        int kind;
        QByteArray states;
        const char* bits;
    };
    const Case cases[] = {
        // Two single inputs, then a nine-way and a four-way card of a kind 3 controller.
        {"kind3 2,9,4",
         {2, 9, 4},
         3,
         QByteArray("\xA5\x5A", 2),
         "1.0+ 2.0- 3.1+ 3.2- 3.3- 3.4+ 3.5- 3.6+ 3.7- 3.8+ 3.9- 5.1+ 5.2+ 5.3- 5.4+ "},
        // An odd count on a kind 2 controller skips its bits.
        {"kind2 3 skipped", {3, 1}, 2, QByteArray("\x10", 1), "3.0+ "},
        {"kind2 9 skipped", {9, 1}, 2, QByteArray("\x00\x40", 2), "3.0+ "},
        // Even counts other than the kind 3 layouts split over both channels.
        {"kind2 4", {4}, 2, QByteArray("\xA0", 1), "1.1+ 1.2- 2.1+ 2.2- "},
        {"kind3 16",
         {16},
         3,
         QByteArray("\x80\x01", 2),
         "1.1+ 1.2- 1.3- 1.4- 1.5- 1.6- 1.7- 1.8- 1.9- 1.10- 1.11- 1.12- 1.13- 1.14- 1.15- 1.16+ "},
        {"kind3 6", {6}, 3, QByteArray("\xFC", 1), "1.1+ 1.2+ 1.3+ 2.1+ 2.2+ 2.3+ "},
        // Empty and negative counts give no bits.
        {"zero", {0, -3, 1}, 2, QByteArray("\x80", 1), "5.0+ "},
        // Bits past the end of the reply are left out.
        {"short", {2, 2}, 2, QByteArray(), ""},
        {"partial",
         {4, 4, 4},
         2,
         QByteArray("\xFF", 1),
         "1.1+ 1.2+ 2.1+ 2.2+ 3.1+ 3.2+ 4.1+ 4.2+ "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(walkInputStatusBits(c.counts, c.kind, c.states)), c.bits) << c.label;
}

TEST(InputStatus, BitsSetEntriesAndSinglePaneDecodersReportForTheirMainEntry) {
    ChannelList list;
    ChannelData& vga = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& vga2 = addEntry(list, {2, 0, ST::VGA, 2});
    ChannelData& dec = addEntry(list, {3, 0, ST::DECODERII, -1});
    ChannelData& pane1 = addEntry(list, {3, 1, ST::DECODERII, 1});
    ChannelData& other = addEntry(list, {9, 0, ST::HDMI, 1});
    other.signalStatus = 1;

    struct Case {
        WndMode mode;
        int mainStatus;
        int paneStatus;
    };
    const Case cases[] = {
        {WndMode::wmSingle, 1, 0},
        {WndMode::wmSingleCycle, 1, 0},
        {WndMode::wmSub4, 0, 1},
    };
    for (const Case& c : cases) {
        dec.setDecoderMode(c.mode);
        applyInputStatus(list, {{1, 0, true}, {2, 0, false}, {3, 1, true}, {7, 0, true}});
        EXPECT_EQ(vga.signalStatus, 1);
        EXPECT_EQ(vga2.signalStatus, 2);
        EXPECT_EQ(dec.signalStatus, c.mainStatus);
        EXPECT_EQ(pane1.signalStatus, c.paneStatus);
        EXPECT_EQ(other.signalStatus, 0);  // cleared: no bit for it
    }
}

TEST(InputStatus, MonitorPollsAndForgetsStaleStatus) {
    ChannelList list;
    ChannelData& a = addEntry(list, {1, 0, ST::VGA, 1});
    ChannelData& b = addEntry(list, {2, 0, ST::VGA, 2});
    InputStatusMonitor m;

    // Off until the controller reports input status.
    EXPECT_FALSE(m.poll(true, 0, list).query);
    m.reset(true, {2});
    EXPECT_FALSE(m.poll(false, 0, list).query);
    EXPECT_TRUE(m.poll(true, 0, list).query);

    EXPECT_TRUE(m.onReply(7, QByteArray("\x80", 1), 1000, 2, list));
    EXPECT_EQ(m.lastValue(), 7u);
    EXPECT_EQ(a.signalStatus, 1);
    EXPECT_EQ(b.signalStatus, 2);

    // A reply without states refreshes the time and keeps every status.
    EXPECT_FALSE(m.onReply(9, std::nullopt, 10000, 2, list));
    EXPECT_EQ(m.lastValue(), 7u);
    EXPECT_EQ(a.signalStatus, 1);

    // 17.5 s after the last reply the statuses are kept; after that they go.
    auto p = m.poll(true, 10000 + InputStatusMonitor::kStaleAfterMs, list);
    EXPECT_TRUE(p.query);
    EXPECT_FALSE(p.cleared);
    p = m.poll(true, 10001 + InputStatusMonitor::kStaleAfterMs, list);
    EXPECT_TRUE(p.cleared);
    EXPECT_EQ(a.signalStatus, 0);
    EXPECT_EQ(b.signalStatus, 0);
    EXPECT_EQ(m.lastValue(), 0u);
    EXPECT_FALSE(m.lastReplyMs().has_value());
    EXPECT_FALSE(m.poll(true, 100000, list).cleared);
}

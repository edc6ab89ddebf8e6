/*
 * Checks the exact bytes that the maker protocols produce, the frame helpers for addresses and
 * ids, and the reply check of one DLP protocol. Each table case names a protocol and a function
 * that fills a CmdList; the test creates the protocol through the registry, gives it a 4 x 4 wall,
 * runs the function and compares the list as hex text. Expected texts separate the frames of a
 * multi-part command with " | ", so the number and order of frames are checked along with their
 * bytes.
 */
#include "drivers/panels/maker_protocols.h"
#include "drivers/panels/frame_rules.h"
#include "drivers/panels/large_scr_registry.h"

#include "panel_fixture.h"

#include <functional>

using namespace vx;
using test::hex;

namespace {

using LC = LargeChannel;
// The command methods take the channel as a plain byte, so the enum value is narrowed here once.
constexpr auto ch = [](LC c) { return static_cast<std::uint8_t>(c); };

// A protocol bound to a 4 x 4 main wall of group 0 (panels numbered row by row).
std::unique_ptr<BaseLargeScr> make(const QString& id) {
    const LargeScrClass* cls = findLargeScrClass(id);
    EXPECT_NE(cls, nullptr) << id.toStdString();
    auto scr = cls->create();
    // The wall size must be set before any command is built, because panel numbers depend on the
    // columns: row 3, column 4 is (3 - 1) * 4 + 4 = 12.
    scr->rows = 4;
    scr->cols = 4;
    return scr;
}

struct FrameCase {
    // Becomes the last part of the GoogleTest name, so it must be unique and may hold only
    // letters, digits and underscores.
    const char* name;
    const char* protocol;
    std::function<void(BaseLargeScr&, CmdList&)> build;
    const char* expected;
};

// PanelTest gives every case its own temporary data root and fresh wall configurations, so no case
// depends on another.
class MakerFrames : public test::PanelTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(MakerFrames, BuildsTheBytesThePanelsExpect) {
    const FrameCase& c = GetParam();
    auto scr = make(QString::fromLatin1(c.protocol));
    CmdList list;
    c.build(*scr, list);
    EXPECT_EQ(hex(list).toStdString(), std::string(c.expected));
}

// Rect takes column before row: left, top, right, bottom. The row and column arguments of
// addChannelCmds come the other way round.
const Rect kCell11(1, 1, 1, 1);

// Korvane frames end with the low byte of the sum of all bytes after EC: B1 + 01 + 01 + 01 + 01 =
// B5 for the first case, and the HDMI case overflows from 10C to 0C. In the DLP frames the byte
// before the closing 03 sums only the data. For Orb2200AutoAdjustWall the length byte 08 covers F5
// to BE, and those eight bytes add up to 231, hence 31. Orb2300 frames have a command one byte
// longer, but count and sum the data the same way.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, MakerFrames,
    ::testing::Values(
        FrameCase{"KorvaneOpenCell", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) { s.addOpenCmds(kCell11, false, l); },
                  "EC B1 01 01 01 01 00 00 00 00 B5"},
        FrameCase{"KorvaneOpenWallSumsWithoutLead", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) { s.addOpenCmds({}, true, l); },
                  "EC B1 00 01 01 01 00 00 00 00 B4"},
        FrameCase{"KorvaneCloseAddressesTopLeftCell", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) { s.addCloseCmds(Rect(2, 2, 3, 3), false, l); },
                  "EC B1 06 01 01 00 00 00 00 00 B9"},
        FrameCase{"KorvaneAutoAdjust", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) { s.addAutoAdjustCmds(kCell11, false, l); },
                  "EC B1 01 05 03 02 02 00 00 00 BE"},
        FrameCase{"KorvaneChannelAloneTwoParts", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) {
                      // With the region flag off two frames are enough. With it on, as in the next
                      // case, a frame with the cell's place and the region's size comes between
                      // them, and the seventh byte of the last frame changes from 00 to 01.
                      s.addChannelCmds(1, 1, kCell11, ch(LC::lcDVI), false, l);
                  },
                  "EC B1 01 03 01 40 00 00 00 00 F6 | EC B1 01 04 01 01 00 00 00 00 B8"},
        FrameCase{"KorvaneChannelInRegionThreeParts", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) {
                      // A region of two rows and three columns; the cell at its second row
                      // and third column is panel 7.
                      s.addChannelCmds(2, 3, Rect(1, 1, 3, 2), ch(LC::lcHDMI), true, l);
                  },
                  "EC B1 07 03 01 50 00 00 00 00 0C | EC B1 07 04 01 02 03 02 03 02 C9 | "
                  "EC B1 07 04 01 01 01 00 00 00 BF"},
        FrameCase{"KorvaneUnknownChannelUsesDvi", "Korvane",
                  [](BaseLargeScr& s, CmdList& l) {
                      int n = 1;
                      // Asks for part 0 alone, so only the channel byte matters. SDI is not among
                      // Korvane's channels, and the frame equals the first one of the DVI case,
                      // with 40 in the same place.
                      l.add(s.getChannelCmd(1, 1, kCell11, ch(LC::lcSDI), false, 0, n));
                  },
                  "EC B1 01 03 01 40 00 00 00 00 F6"},
        FrameCase{"OrvaskLcdOpenRegion", "OrvaskLCD",
                  [](BaseLargeScr& s, CmdList& l) { s.addOpenCmds(Rect(2, 1, 3, 2), false, l); },
                  "F5 8F 21 32 10 01 BE"},
        FrameCase{"OrvaskLcdCloseWall", "OrvaskLCD",
                  [](BaseLargeScr& s, CmdList& l) { s.addCloseCmds({}, true, l); },
                  "F5 8F 11 FF 10 00 BE"},
        FrameCase{"OrvaskLcdChannelTilesRegion", "OrvaskLCD",
                  [](BaseLargeScr& s, CmdList& l) {
                      // One frame serves the whole region: 11 and 22 are its top left and bottom
                      // right corners, each with the column in the high half and the row in the
                      // low half.
                      s.addChannelCmds(1, 1, Rect(1, 1, 2, 2), ch(LC::lcHDMI), true, l);
                  },
                  "F5 8F 11 22 30 0F BE"},
        FrameCase{"Orb1100LampB", "OrvaskORB1100",
                  [](BaseLargeScr& s, CmdList& l) { s.addLampCmds(kCell11, false, kLampB, l); },
                  "D5 11 11 81 02 33"},
        FrameCase{"Orb1100LampBothIsZero", "OrvaskORB1100",
                  [](BaseLargeScr& s, CmdList& l) { s.addLampCmds({}, true, kLampBoth, l); },
                  "D5 11 FF 81 00 33"},
        FrameCase{"Orb1100ChannelVideo", "OrvaskORB1100",
                  [](BaseLargeScr& s, CmdList& l) {
                      // Row 1, column 2 is the same cell as Rect(2, 1, 2, 1). The pair 21 21 shows
                      // the column in the high half; swapped arguments would give 12 12.
                      s.addChannelCmds(1, 2, Rect(2, 1, 2, 1), ch(LC::lcVIDEO), false, l);
                  },
                  "D5 21 21 20 03 33"},
        FrameCase{"NsOpenWallUsesZZ", "OrvaskNS",
                  [](BaseLargeScr& s, CmdList& l) { s.addOpenCmds({}, true, l); },
                  "02 41 44 5A 5A 3B 50 4F 4E 03"},
        FrameCase{"NsCloseCellTwelve", "OrvaskNS",
                  [](BaseLargeScr& s, CmdList& l) { s.addCloseCmds(Rect(4, 3, 4, 3), false, l); },
                  "02 41 44 31 32 3B 50 4F 46 03"},
        FrameCase{"NsLampIgnoresWholeWallFlag", "OrvaskNS",
                  [](BaseLargeScr& s, CmdList& l) {
                      // The whole-wall flag is set, yet the frame addresses panel 2, the
                      // rectangle's top left cell, as the digits 30 32 and not as the 5A 5A that
                      // power-on uses for the wall.
                      s.addLampCmds(Rect(2, 1, 4, 4), true, kLampSingle, l);
                  },
                  "02 41 44 30 32 3B 4C 50 4D 3A 31 03"},
        FrameCase{"NsChannelRgb2", "OrvaskNS",
                  [](BaseLargeScr& s, CmdList& l) {
                      s.addChannelCmds(1, 1, kCell11, ch(LC::lcRGB2), false, l);
                  },
                  "02 41 44 30 31 3B 49 49 53 3A 52 47 32 03"},
        FrameCase{"Orb2200AutoAdjustWall", "OrvaskDLP",
                  [](BaseLargeScr& s, CmdList& l) { s.addAutoAdjustCmds({}, true, l); },
                  "02 FF 30 08 F5 01 11 11 5A 01 00 BE 31 03"},
        FrameCase{"Orb2200OpenCell", "OrvaskDLP",
                  [](BaseLargeScr& s, CmdList& l) { s.addOpenCmds(kCell11, false, l); },
                  "02 01 FE 01 01 01 03"},
        FrameCase{"Orb2200LampBoth", "OrvaskDLP",
                  [](BaseLargeScr& s, CmdList& l) { s.addLampCmds({}, true, kLampBoth, l); },
                  "02 FF 20 01 03 03 03"},
        FrameCase{
            "Orb2200ChannelPositionInRegion", "OrvaskDLP",
            [](BaseLargeScr& s,
               CmdList& l) { s.addChannelCmds(2, 2, Rect(1, 1, 2, 2), ch(LC::lcVGA), true, l); },
            "02 06 30 08 F5 01 22 22 30 0C 00 BE 34 03"},
        FrameCase{"Orb2300CloseCell", "OrvaskDLP2",
                  [](BaseLargeScr& s, CmdList& l) { s.addCloseCmds(kCell11, false, l); },
                  "02 01 02 01 01 02 02 03"},
        FrameCase{"Orb2300LampA", "OrvaskDLP2",
                  [](BaseLargeScr& s, CmdList& l) { s.addLampCmds(kCell11, false, kLampA, l); },
                  "02 01 28 02 01 01 01 03"},
        FrameCase{"Orb2300AutoColorWall", "OrvaskDLP2",
                  [](BaseLargeScr& s, CmdList& l) { s.addAutoColorCmds({}, true, l); },
                  "02 FF 22 02 0A F5 01 11 11 5B 01 00 00 00 BE 32 03"},
        FrameCase{"Orb2300ChannelDvi2", "OrvaskDLP2",
                  [](BaseLargeScr& s,
                     CmdList& l) { s.addChannelCmds(1, 1, kCell11, ch(LC::lcDVI2), false, l); },
                  "02 01 22 02 0A F5 01 11 11 30 0F 00 00 00 BE 15 03"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

// A rectangle packs each corner into one byte, and the two helpers differ only in which half holds
// the column: corner (2, 1) is 21 or 12. The whole wall is 11 FF whatever the rectangle, so an
// empty one will do. Without the region flag a panel counts as a 1 x 1 region, giving 11 11.
TEST(FrameRules, NibblePairsAndIds) {
    EXPECT_EQ(hex(frame::rectPairColHigh(Rect(2, 1, 3, 2), false)), "21 32");
    EXPECT_EQ(hex(frame::rectPairRowHigh(Rect(2, 1, 3, 2), false)), "12 23");
    EXPECT_EQ(hex(frame::rectPairColHigh(Rect(2, 1, 3, 2), true)), "11 FF");
    EXPECT_EQ(hex(frame::rectPairRowHigh({}, true)), "11 FF");
    EXPECT_EQ(hex(frame::regionNibblePair(2, 3, Rect(1, 1, 3, 2), true)), "32 32");
    EXPECT_EQ(hex(frame::regionNibblePair(2, 3, Rect(1, 1, 3, 2), false)), "11 11");
    // Positions are relative to the region and start at 1. Columns 2 to 4 give w = 3 and rows 1 to
    // 2 give h = 2; wall column 3 becomes x = 3 - 2 + 1 = 2, row 2 stays y = 2, and n = (2 - 1) *
    // 3 + 2 = 5.
    const frame::RegionNumbers n = frame::regionNumbers(2, 3, Rect(2, 1, 4, 2));
    EXPECT_EQ(n.w, 3);
    EXPECT_EQ(n.h, 2);
    EXPECT_EQ(n.x, 2);
    EXPECT_EQ(n.y, 2);
    EXPECT_EQ(n.n, 5);
    // Ids below ten are padded with a zero, so the field stays two characters wide. For 100 the
    // tens value is 10, and '0' + 10 is ':'.
    EXPECT_EQ(frame::decimalIdPair(7), QByteArray("07"));
    EXPECT_EQ(frame::decimalIdPair(99), QByteArray("99"));
    // Ids of 100 and above are not clamped: the first character is no digit.
    EXPECT_EQ(frame::decimalIdPair(100), QByteArray(":0"));
}

// The return value tells whether the reply was accepted, while complete tells whether the work is
// done. An accepted reply with 01 as its third byte is valid but clears complete; a fifth byte
// does no harm.
TEST(OrvaskDlpReply, CompleteOnlyForStateTwo) {
    OrvaskDlpLargeScr scr;
    struct Case {
        const char* reply;
        bool result;
        bool complete;  // starting from true
    };
    const Case cases[] = {
        {"4C01024F", true, true},
        {"4C01014F00", true, false},
        {"4C0102", false, true},    // too short: complete untouched
        {"4C02024F", false, true},  // wrong second byte
    };
    for (const Case& c : cases) {
        // Set again for each case, because the second one leaves it false and the refused replies
        // after it are expected to keep true.
        bool complete = true;
        EXPECT_EQ(scr.checkReply(QByteArray::fromHex(c.reply), complete), c.result) << c.reply;
        EXPECT_EQ(complete, c.complete) << c.reply;
    }
}

TEST(OrvaskDlpProgram, StartsNothingWithoutAConfiguredProgram) {
    // The control program is an optional setting, off by default; attaching the protocol to
    // a wall without it must not fail or start anything.
    OrvaskDlpLargeScr scr;
    scr.attached();
    // Nothing is compared: the test passes when attached() returns without a crash or an
    // exception.
    SUCCEED();
}

}  // namespace

// The panel protocol catalogue, one table per family of makes: every command listed is what
// the panels of that make expect. Rows named "Derived..." were worked out by hand from the
// frame rule of the make where its documentation prints no example.

#include "catalogue_cases.h"

using namespace vx;
using namespace vx::test;

namespace {

// Runs once for each row of the tables below, as a test of its own with a fresh fixture, so one
// wrong row does not hide the others. The table's prefix and caseName make up the full name, for
// example DisplayPanels/CatalogueFrames.BuildsTheBytesThePanelsExpect/SamsungOpenWall. GoogleTest
// therefore needs row names that are unique within a table and hold only letters, digits and
// underscores. The body knows nothing of any protocol: what is particular to a make stands in the
// row, and covering another command means adding a row, not code.
TEST_P(CatalogueFrames, BuildsTheBytesThePanelsExpect) {
    // A row may stop after the expected text, and the wall is then 4 by 4. The columns given to
    // idCell only turn an id into a cell and never reach the wall, so a wider wall needs its size
    // at the end of the row too. In Det4210OpenCell26, idCell(26, 8) gives row 25 / 8 + 1 = 4 and
    // column 25 % 8 + 1 = 2; the trailing 4, 8 lets the protocol count back 3 * 8 + 2 = 26, hex
    // 1A, sent as the characters 1 and colon. On four columns the same cell would be panel 14.
    const FrameCase& c = GetParam();
    // Each row gets a new object, so nothing is carried from one command to the next, and its size
    // is set before anything is built. Some frames carry that size themselves: QXHA writes 04 04,
    // and Flowvia ends its whole-wall rectangle at 44. A row may also declare a wall larger than
    // the protocol can address. Panel 65 lies at row 17, column 1, so the Philips row for it needs
    // 17 rows and expects nothing to be built, while panel 63 on a 16 by 4 wall still gets its
    // frame with the address 3F.
    auto scr = make(c);
    // An ASSERT and not an EXPECT, because the lines below dereference the pointer: make returns
    // null for an id the registry does not know, and the test has to end here. The printed id
    // tells a misspelled row from a wrong frame. Rows use the registry ids and not the class
    // names, so TWP_BOMA_LargeScr is written WPBOMA. Makes that share another make's frames are
    // still looked up under their own id, as DETLCD is for the MV frames, which checks their
    // registration along with their bytes.
    ASSERT_NE(scr, nullptr) << c.protocol;
    // Starts empty, so whatever it holds afterwards comes from this row's operation. Parts stay in
    // the order they were added, and an empty part keeps its place: the SVA channel rows expect a
    // frame, an empty part and another frame, and the DET4230 power row has five parts of which
    // the first and last are empty, so its text begins and ends with a separator. Repeats are
    // separate parts as well, ten for the Delta wall. An expected text of "" stands for a command
    // that is not sent, and reads the same for no part and for one empty part.
    CmdList list;
    // Runs the operation the row stored; its arguments were captured by value when the table was
    // made. Coordinates change order on the way: cell(1, 2) is row 1, column 2, but becomes
    // Rect(2, 1, 2, 1). The frames then show how a make packs them, 12 for Geniusun and 21 for
    // GeniusunA. A cell on the diagonal gives the same byte both ways, so a row meant to pin the
    // order needs a row and a column that differ. Likewise alone and tiled lead to different
    // Geniusun frames: 12 12 31 for the cell, 11 23 30 for the region.
    c.build(*scr, list);
    // Compares the whole text, so the order and number of parts, the upper-case digits and the
    // single spaces count as well as the bytes. Where a frame ends in a check value, changing one
    // byte of a row means working out that value again. Samsung adds up the bytes after AA and
    // keeps the low one: 11 + FE + 01 + 01 = 111, so 11. Hisense does so after AA BB. The E5
    // frames invert the low byte of the sum: E5 + FD + 20 + 71 = 273, and 73 inverted is 8C.
    EXPECT_EQ(hex(list).toStdString(), c.expected);
}

// Expected by the NEC, VTRON06 and GoodView rows. The NEC row builds the line through the NEC
// protocol, so the text the other two must send stays tied to a real NEC frame. The byte before
// the closing 0D is the exclusive or of the bytes after the leading 01, up to and including 03,
// which gives 18 here. The fourth byte is the address: the whole wall has 2A where cell 1 has 41.
// Since 2A xor 41 is 6B, the check for cell 1 becomes 18 xor 6B = 73, as NecOpenCell1 expects.
const std::string kNecWallOn = "01 30 2A 30 41 30 43 02 43 32 30 33 44 36 30 30 30 31 03 18 0D";
// Differs from the power-on line in two bytes: the 31 near the end becomes 34, and the check
// follows it, since 31 xor 34 is 05 and 18 xor 05 is 1D. Neither can be changed without the other.
// Expected by the NEC and VTRON06 rows. VTRON06 needs both lines checked because its cells are
// switched by one frame, 89 76 20 85, for on and off alike, whereas its whole wall has a separate
// line for each. Taking the cell rule over to the wall would make its close row fail.
const std::string kNecWallOff = "01 30 2A 30 41 30 43 02 43 32 30 33 44 36 30 30 30 34 03 1D 0D";

// Samsung, NEC, LG, WP and ChangRui.
INSTANTIATE_TEST_SUITE_P(
    DisplayPanels, CatalogueFrames,
    ::testing::Values(
        FrameCase{"SamsungOpenWall", "Samsung", open(kWall), "AA 11 FE 01 01 11"},
        FrameCase{"DerivedSamsungOpenPanel255", "Samsung", open(idCell(255, 16)),
                  "AA 11 FF 01 01 12", 16, 16},
        FrameCase{"DerivedSamsungVgaOnCell1", "Samsung", channel(aloneId(1), LC::lcVGA),
                  "AA 14 01 01 14 2A"},
        FrameCase{"DerivedSamsungUnlistedIsDvi", "Samsung", channel(aloneId(1), LC::lcSDI),
                  "AA 14 01 01 18 2E"},
        FrameCase{"NecOpenCell1", "NEC", open(idCell(1)),
                  "01 30 41 30 41 30 43 02 43 32 30 33 44 36 30 30 30 31 03 73 0D"},
        // The whole-wall lines other makes reuse are exactly NEC's whole-wall frames.
        FrameCase{"NecOpenWallIsTheSharedLine", "NEC", open(kWall), kNecWallOn},
        FrameCase{"NecCloseWallIsTheSharedLine", "NEC", close(kWall), kNecWallOff},
        FrameCase{"DerivedNecHdmiOnCell1", "NEC", channel(aloneId(1), LC::lcHDMI),
                  "01 30 41 30 45 30 41 02 30 30 36 30 30 30 30 34 03 76 0D"},
        FrameCase{"LgCloseCell10", "LG", close(idCell(10)), text("ka 0A 00\r")},
        FrameCase{"DerivedLgOpenWall", "LG", open(kWall), text("ka 00 01\r")},
        FrameCase{"DerivedLgVgaNeverWholeWall", "LG", channel(aloneId(12), LC::lcVGA),
                  text("xb 0C 60\r")},
        FrameCase{"WpOpenCell1", "WP", open(idCell(1)), "D5 EE 01 10 01 A8"},
        FrameCase{"WpCloseSendsTheOpenFrame", "WP", close(idCell(1)), "D5 EE 01 10 01 A8"},
        FrameCase{"Wp2OpenWallTwoParts", "WP2", open(kWall),
                  "B2 00 00 3A 01 FF 16 D2 | B2 00 00 29 01 FF 00 D7"},
        FrameCase{"Wp2OpenCellOnePart", "WP2", open(idCell(1)), "B2 00 00 29 01 01 00 29"},
        FrameCase{"DerivedWp2CloseWall", "WP2", close(kWall),
                  "B2 00 00 3A 01 FF 17 D3 | B2 00 00 29 01 FF 01 D6"},
        FrameCase{"ChangRuiSaveScene3", "ChangRui", saveScene(3), "D5 11 FF A0 03 AA"},
        FrameCase{"ChangRuiLoadScene3", "ChangRui", loadScene(3), "D5 11 FF A1 03 AA"},
        FrameCase{"DerivedChangRuiHdmiOnRegion", "ChangRui",
                  channel(tiled(1, 2, rows(1, 2, 2, 3)), LC::lcHDMI), "D5 21 32 20 05 AA"},
        FrameCase{"DerivedWp3FramesAreChangRuis", "WP3", open(cell(1, 2)), "D5 21 21 10 01 AA"}),
    caseName);

// Delta and Lumens.
INSTANTIATE_TEST_SUITE_P(
    Projection, CatalogueFrames,
    ::testing::Values(
        FrameCase{"DeltaOpenWallTenTimes", "DeltaCimic", open(kWall),
                  times(10, "02 04 2A 2A 50 4F 4E 03")},
        FrameCase{"DeltaOpenCellOnce", "DeltaCimic", open(idCell(1)), "02 04 30 31 50 4F 4E 03"},
        FrameCase{"DerivedDeltaLampB", "DeltaCimic", lamp(idCell(1), kLampB),
                  "02 04 30 31 2B 01 00 03"},
        FrameCase{"DerivedDelta2PowerOnce", "DeltaCimic2", open(kWall), "02 04 2A 2A 50 57 52 03"},
        FrameCase{"DeltaM1TiledCell", "DeltaCimicM1",
                  channel(tiled(1, 2, rows(1, 2, 1, 3)), LC::lcDVI),
                  "02 04 30 32 17 32 00 03 | 02 04 30 32 18 21 00 03 | 02 04 30 32 49 4E 33 03"},
        FrameCase{"DerivedDeltaM2TiledCell", "DeltaCimicM2",
                  channel(tiled(1, 2, rows(1, 2, 1, 3)), LC::lcVGA),
                  "12 14 30 32 0A 00 01 32 21 13"},
        FrameCase{"LumensOpenCell1", "LUMENS", open(idCell(1)),
                  times(3, text("Y 1 0 43690 43690 43690 0\r"))},
        FrameCase{"LumensOpenWall", "LUMENS", open(kWall),
                  times(3, text("Y 4000 0 43690 43690 43690 61537\r"))},
        FrameCase{"LumensCloseWall", "LUMENS", close(kWall),
                  times(3, text("Y 4000 0 21845 21845 21845 61536\r"))},
        FrameCase{"LumensDviOnCell1", "LUMENS", channel(aloneId(1), LC::lcDVI),
                  text("Y 1 2 2 100 0 65430\r")},
        FrameCase{"LumensM1NegativeOffsetCheckAbove65535", "LUMENSM1",
                  [](BaseLargeScr& s, CmdList& l) {
                      // A FrameCase carries the rows and columns of the wall but not the size of a
                      // cell in pixels, so this row wraps channel in a lambda that sets the size
                      // first; the offsets are worked out while the command is built, and a later
                      // change would not reach them. The width shows up in two parts: 5760 = 3 *
                      // 1920 in the one with 40, and -3840 = -(3 - 1) * 1920 in the one with 42,
                      // since the cell stands two columns to the right of the region's left edge.
                      // Region width and cell column are both 3 here.
                      s.cellWidth = 1920;
                      // The height enters the part with 41 as 1 * 1080, the region being one row
                      // high. The part with 43 is the vertical counterpart of the one with 42 and
                      // comes out as 0, because the cell is in the region's top row. Both values
                      // feed the number at the end of their lines, which is 65535 less the sum of
                      // the numbers before it: 65535 - (3 + 2 + 0 + 41 + 1080) = 64409, and 65535
                      // - (3 + 2 + 0 + 43 + 0) = 65487. Another height would change two numbers in
                      // the line with 41.
                      s.cellHeight = 1080;
                      // channel only returns an operation; the second pair of parentheses runs it
                      // at once on the wall just sized. With the offset -3840 the numbers add up
                      // to 3 + 2 + 0 + 42 - 3840 = -3793, and 65535 + 3793 = 69328 is expected as
                      // it is, although it exceeds 65535. Large positive sums do wrap: the wall's
                      // power-on adds 4000 and 3 * 43690 to 135070, which leaves 3998 after taking
                      // off 2 * 65536, and 65535 - 3998 = 61537. Cutting the result to 16 bits
                      // would turn 69328 into 3792 and fail this row.
                      channel(tiled(1, 3, rows(1, 1, 1, 3)), LC::lcDVI)(s, l);
                  },
                  text("Y 3 2 2 65 0 65463\r") + " | " + text("Y 3 2 0 40 5760 59730\r") + " | " +
                      text("Y 3 2 0 41 1080 64409\r") + " | " + text("Y 3 2 0 42 -3840 69328\r") +
                      " | " + text("Y 3 2 0 43 0 65487\r") + " | " + text("Y 3 2 2 100 0 65428\r")},
        FrameCase{"LumensCu003OpenFixed", "LUMENS003", open(kWall),
                  times(3, text("J 99 9999 43690 43690 43690 55439\r"))},
        FrameCase{"DerivedLumensCu102OwnSources", "LUMENS102", channel(aloneId(1), LC::lcDVI),
                  text("Y 1 2 2 100 4 65426\r")},
        FrameCase{"DerivedLumensCu102M1Alone", "LUMENS102M1", channel(aloneId(1), LC::lcVGA),
                  text("Y 1 2 0 40 1 65491\r") + " | " + text("Y 1 2 0 41 1 65490\r") + " | " +
                      text("Y 1 2 0 42 0 65490\r") + " | " + text("Y 1 2 0 43 0 65489\r") + " | " +
                      text("Y 1 2 2 100 0 65430\r")},
        FrameCase{"DerivedLumensCu403Hdmi", "LUMENS403", channel(aloneId(1), LC::lcHDMI),
                  text("Y 1 2 2 28 5 65497\r")}),
    caseName);

// MV, SVA, C-DLP and FXD.
INSTANTIATE_TEST_SUITE_P(
    Cubes, CatalogueFrames,
    ::testing::Values(
        FrameCase{"MvOpenRectRowHigh", "MV", open(rows(1, 2, 2, 3)), "F5 B0 12 23 10 01 AE"},
        FrameCase{"DerivedDetLcdIsMv", "DETLCD", open(kWall), "F5 B0 11 FF 10 01 AE"},
        FrameCase{"SvaOpenTwice", "SVA", open(kWall),
                  times(2, "BE EF 02 06 00 AE D7 07 00 00 00 00 00")},
        FrameCase{"SvaDviOnCell1PauseThenSingle", "SVA", channel(aloneId(1), LC::lcDVI),
                  "BE EF 1B 03 00 E8 01 01 17 05 |  | BE EF 1B 03 00 3E 02 01 60 12"},
        FrameCase{"SvaOneCellRegionIsNotTiled", "SVA", channel(tiled(1, 1, cell(1, 1)), LC::lcDVI),
                  "BE EF 1B 03 00 E8 01 01 17 05 |  | BE EF 1B 03 00 3E 02 01 60 12"},
        FrameCase{"DerivedSvaTiledFourParts", "SVA",
                  channel(tiled(1, 2, rows(1, 1, 1, 2)), LC::lcVGA),
                  "BE EF 1B 03 00 F2 01 02 17 0E |  | "
                  "BE EF 1B 0A 00 F0 01 02 16 02 01 02 01 00 00 00 00 | "
                  "BE EF 1B 03 00 3E 02 02 60 11"},
        FrameCase{"Sva2OpenWallAddress00", "SVA2", open(kWall), "02 14 00 03 00 34 33 00 7E"},
        FrameCase{"Sva2CloseWallAddress63", "SVA2", close(kWall), "02 14 63 03 00 34 35 01 E4"},
        FrameCase{"DerivedSva2OpenCell1", "SVA2", open(idCell(1)), "02 14 01 03 00 34 33 00 7F"},
        FrameCase{"DerivedCdlpOpenWall", "CECVDLP", open(kWall), "F5 B0 11 FF 10 01 00 AE"},
        FrameCase{"DerivedWpDlpWallEndsAA", "WPDLP", open(kWall), "F5 B0 11 AA 10 01 00 AE"},
        FrameCase{"FxdOpenCell1", "FXD", open(idCell(1)), "02 14 01 04 00 34 02 00 00 4F"},
        FrameCase{"DerivedFxdChannelAlone", "FXD", channel(aloneId(1), LC::lcDVI),
                  "02 14 01 05 00 34 02 09 75 00 CE | 02 14 01 04 00 34 10 1C 00 79"},
        FrameCase{"DerivedFxdLampA", "FXD", lamp(idCell(1), kLampA),
                  "02 14 01 05 00 34 05 0B 21 02 81"},
        FrameCase{"Fxd2OpenCell1", "FXD2", open(idCell(1)), "E0 14 07 8A 01 " + zeros(14) + " 79"}),
    caseName);

// DET, BBC and Twinflag.
INSTANTIATE_TEST_SUITE_P(
    DetAndTwinflag, CatalogueFrames,
    ::testing::Values(
        FrameCase{"Det4210OpenCell26", "DET4210", open(idCell(26, 8)), text("6;4=1:526>\r"), 4, 8},
        FrameCase{"Det4210CloseWall", "DET4210", close(kWall), text("6;4=?>5266\r")},
        FrameCase{"DerivedDet4210OpenPanel255", "DET4210", open(idCell(255, 16)),
                  text("6;4=??526>\r"), 16, 16},
        FrameCase{"Det4230VgaAloneCell2", "DET4230", channel(aloneId(2), LC::lcVGA),
                  "0A 0D | " + text("6;4=024=7370010101\r") + " | 0A 0D"},
        FrameCase{"DerivedDet4230OpenWithPauses", "DET4230", open(idCell(1)),
                  " | 0A 0D | " + text("6;4=01526>\r") + " | 0A 0D | "},
        FrameCase{"Det4250OpenCellTwoParts", "DET4250", open(idCell(1)),
                  "02 40 02 01 00 03 | 02 40 02 01 01 03"},
        FrameCase{"DerivedDet4250CloseWall", "DET4250", close(kWall), "02 41 01 00 03"},
        FrameCase{"BbcVgaIsNotSent", "BBC", channel(aloneId(1), LC::lcVGA), ""},
        FrameCase{"DerivedBbcInput3OnRegion", "BBC",
                  channel(tiled(1, 1, rows(1, 2, 1, 2)), LC::lcUser3), "D8 11 22 20 02 EE"},
        FrameCase{"TwinflagOpenCell5", "TWINFLAG", open(idCell(5)),
                  text("IDSL0005\r\n") + " | " + text("POWR0001\r\n")},
        FrameCase{"TwinflagOpenWall", "TWINFLAG", open(kWall), text("POWR001+\r\n")},
        FrameCase{"DerivedTwinflagChannelAlwaysCellForm", "TWINFLAG",
                  channel(aloneId(2), LC::lcDVI3),
                  text("IDSL0002\r\n") + " | " + text("INPS0010\r\n")}),
    caseName);

// Geniusun, Rayborn, XK, MT7200, ODIN, Flowvia and GFGD LS2000.
INSTANTIATE_TEST_SUITE_P(
    RectFrames, CatalogueFrames,
    ::testing::Values(
        FrameCase{"GeniusunOpenCellRowHigh", "Geniusun", open(cell(1, 2)), "F5 B0 12 12 10 01 AE"},
        FrameCase{"GeniusunAOpenCellColumnHigh", "GeniusunA", open(cell(1, 2)),
                  "F5 B0 21 21 10 01 AE"},
        FrameCase{"GeniusunOpenWall", "Geniusun", open(kWall), "F5 B0 11 FF 10 01 AE"},
        FrameCase{"GeniusunAOpenWall", "GeniusunA", open(kWall), "F5 B0 11 FF 10 01 AE"},
        FrameCase{"GeniusunCellAloneUses31", "Geniusun", channel(alone(1, 2), LC::lcVGA),
                  "F5 B0 12 12 31 0C AE"},
        FrameCase{"GeniusunTiledUses30AndRegion", "Geniusun",
                  channel(tiled(1, 2, rows(1, 2, 1, 3)), LC::lcVGA), "F5 B0 11 23 30 0C AE"},
        FrameCase{"GeniusunDviAndUnlistedAre0E", "Geniusun", channel(alone(1, 1), LC::lcHDMI),
                  "F5 B0 11 11 31 0E AE"},
        FrameCase{"DerivedGeniusun2OpenWall", "Geniusun2", open(kWall),
                  "F5 B0 01 01 1E 1E 10 01 AE"},
        FrameCase{"Geniusun3OpenWall", "Geniusun3", open(kWall),
                  "F5 B1 01 01 FF FF 10 00 01 00 00 00 00 00 B7"},
        FrameCase{"Geniusun3VgaOnTiledRegion", "Geniusun3",
                  channel(tiled(1, 1, rows(1, 2, 1, 3)), LC::lcVGA),
                  "F5 B1 01 01 02 03 30 0D 01 00 00 00 00 00 EB"},
        FrameCase{"RaybornOpenCell", "Rayborn", open(cell(2, 3)), "F0 23 23 03 B0 10 01 C1 F1"},
        FrameCase{"RaybornDviIs0E", "Rayborn", channel(alone(1, 1), LC::lcDVI),
                  "F0 11 11 03 B0 30 0E EE F1"},
        FrameCase{"RaybornUnlistedIs0E", "Rayborn", channel(alone(1, 1), LC::lcSDI),
                  "F0 11 11 03 B0 30 0E EE F1"},
        FrameCase{"Rayborn2CloseWall", "Rayborn2", close(kWall), "F0 01 01 FF FF 10 00 10 FF"},
        FrameCase{"XkOpenCellColumnHigh", "XK", open(cell(1, 2)),
                  "E8 21 21 10 01 00 00 00 00 00 EE"},
        FrameCase{"XkSvideoIsNotSent", "XK", channel(alone(1, 1), LC::lcSVIDEO), ""},
        FrameCase{"Mt7200ColorWall", "MT7200", color(kWall), "C6 11 FF 4D 01 BB"},
        FrameCase{"OdinOpenWall", "ODIN", open(kWall), "D5 10 11 FF 01 09"},
        FrameCase{"OdinVgaCellTwoParts", "ODIN", channel(alone(1, 1), LC::lcVGA),
                  "D5 22 11 11 00 E6 | D5 20 11 11 00 E8"},
        FrameCase{"FlowviaOpenCell", "Flowvia", open(cell(1, 2)), "D5 12 12 10 01 AA"},
        FrameCase{"FlowviaOpenWall4x4", "Flowvia", open(kWall), "D5 11 44 10 01 AA"},
        // Row 12 would be written 23 and reach the panel of row 2, column 3: refused.
        FrameCase{"FlowviaRow12IsRefusedNotSentToRow2", "Flowvia", open(cell(12, 3)), "", 12, 4},
        FrameCase{"FlowviaRow9Col9", "Flowvia", open(cell(9, 9)), "D5 99 99 10 01 AA", 9, 9},
        FrameCase{"DerivedGfgd3ReservedByte", "GFGD3", open(cell(1, 1)),
                  "F5 B0 11 11 10 01 00 AE"}),
    caseName);

// Hisense, Twinflag2, VTRON LCD and QXHA.
INSTANTIATE_TEST_SUITE_P(
    CellFrames, CatalogueFrames,
    ::testing::Values(
        FrameCase{"HisenseOpenCell1", "Hisense", open(idCell(1)),
                  "AA BB 02 01 15 AA AA 55 55 55 55 C0"},
        FrameCase{"HisenseCloseWall", "Hisense", close(kWall),
                  "AA BB 02 00 15 BB BB 55 55 55 55 E1"},
        FrameCase{"HisenseAdjustCell3", "Hisense", adjust(idCell(3)),
                  "AA BB 02 03 01 55 55 55 55 55 55 04"},
        FrameCase{"HisenseVgaAlone", "Hisense", channel(aloneId(1), LC::lcVGA),
                  "AA BB 02 01 08 02 55 55 55 55 55 B6 | AA BB 02 01 0A 01 01 01 55 55 55 0F"},
        FrameCase{
            "HisenseVgaTiledCell6", "Hisense", channel(tiled(2, 3, rows(1, 2, 1, 3)), LC::lcVGA),
            "AA BB 02 06 08 02 55 55 55 55 55 BB | AA BB 02 06 0A 03 02 06 55 55 55 1C", 2, 3},
        FrameCase{"HisenseDviIs06", "Hisense", channel(aloneId(1), LC::lcDVI),
                  "AA BB 02 01 08 06 55 55 55 55 55 BA | AA BB 02 01 0A 01 01 01 55 55 55 0F"},
        FrameCase{"HisenseUnlistedIs06", "Hisense", channel(aloneId(1), LC::lcHDMI),
                  "AA BB 02 01 08 06 55 55 55 55 55 BA | AA BB 02 01 0A 01 01 01 55 55 55 0F"},
        FrameCase{"Twinflag2OpenWall", "TWINFLAG2", open(kWall),
                  "AA BB 02 00 00 FF FF 15 AA AA 55 55 55 55 BD"},
        FrameCase{"Twinflag2OpenRegion", "TWINFLAG2", open(rows(1, 2, 1, 3)),
                  "AA BB 02 00 00 01 02 15 AA AA 55 55 55 55 C2"},
        FrameCase{"Twinflag2DviCell", "TWINFLAG2", channel(alone(2, 3), LC::lcDVI),
                  "AA BB 02 01 02 01 02 08 06 55 55 55 55 55 BF"},
        FrameCase{"Vtron03OpenCell1", "VTRON03", open(idCell(1)),
                  "AA 88 00 01 03 00 00 00 00 00 00 00 00 00 00 36"},
        FrameCase{"Vtron03CloseWall", "VTRON03", close(kWall),
                  "AA 88 00 00 83 00 01 00 00 00 00 00 00 00 00 B6"},
        FrameCase{"Vtron06OpenCell5", "VTRON06", open(idCell(5)), "89 76 20 85"},
        FrameCase{"Vtron06CloseCell5SameFrame", "VTRON06", close(idCell(5)), "89 76 20 85"},
        FrameCase{"Vtron06OpenWallNecLine", "VTRON06", open(kWall), kNecWallOn},
        FrameCase{"Vtron06CloseWallNecLine", "VTRON06", close(kWall), kNecWallOff},
        FrameCase{"VtronComOpenCell1", "VTRONCOM", open(idCell(1)),
                  "AA 88 08 00 03 00 00 00 00 00 00 00 00 00 00 3D"},
        FrameCase{"VtronComCloseCell2", "VTRONCOM", close(idCell(2)),
                  "AA 88 08 01 03 00 01 00 00 00 00 00 00 00 00 3F"},
        FrameCase{"QxhaOpenWall4x4", "QXHA", open(kWall),
                  "AA BB CC 01 00 05 04 04 01 10 00 1F DD EE FF"},
        FrameCase{"QxhaCloseCell6", "QXHA", close(idCell(6)),
                  "AA BB CC 01 00 05 04 04 06 06 01 1B DD EE FF"}),
    caseName);

// KTC, GoodView, VisView and Shengxian.
INSTANTIATE_TEST_SUITE_P(
    E5Frames, CatalogueFrames,
    ::testing::Values(
        FrameCase{"KtcCloseIsTheE5Frame", "KTC", close(kWall), "E5 FD 20 71 8C"},
        FrameCase{"KtcOpenFixed", "KTC", open(kWall), "69 D0 C6"},
        FrameCase{"JvcCloseIsTheE5Frame", "JVC", close(kWall), "E5 FD 20 71 8C"},
        FrameCase{"DerivedJvcOpen", "JVC", open(kWall), "E5 FD 20 70 8D"},
        FrameCase{"SantachiCloseIsTheE5Frame", "Santachi", close(kWall), "E5 FD 20 71 8C"},
        FrameCase{"KtcVgaAlone", "KTC", channel(aloneId(1), LC::lcVGA),
                  "E6 01 20 50 00 A8 | EA 01 20 00 01 00 00 01 01 F1"},
        FrameCase{"KtcTiledCell6", "KTC", channel(tiled(2, 3, rows(1, 2, 1, 3)), LC::lcVGA),
                  "E6 06 20 50 00 A3 | EA 06 20 00 01 03 02 03 02 E4", 2, 3},
        FrameCase{"SantachiTiledCell6ZeroBased", "Santachi",
                  channel(tiled(2, 3, rows(1, 2, 1, 3)), LC::lcVGA),
                  "E6 06 20 50 00 A3 | EA 06 20 00 01 02 01 03 02 E6", 2, 3},
        FrameCase{"SantachiAloneCell1", "Santachi", channel(aloneId(1), LC::lcVGA),
                  "E6 01 20 50 00 A8 | EA 01 20 00 00 00 00 01 01 F2"},
        FrameCase{"DerivedVtron08IsKtc", "VTRON08", channel(aloneId(1), LC::lcHDMI),
                  "E6 01 20 50 01 A7 | EA 01 20 00 01 00 00 01 01 F1"},
        FrameCase{"GoodViewHdmiAlone", "GoodView", channel(aloneId(1), LC::lcHDMI),
                  "FF 06 41 82 11 11"},
        FrameCase{"GoodViewVgaTiled", "GoodView", channel(tiled(1, 2, rows(1, 2, 1, 3)), LC::lcVGA),
                  "FF 06 42 A2 32 21"},
        FrameCase{"GoodViewPowerNecLines", "GoodView", open(kWall), kNecWallOn},
        FrameCase{"VisViewOpenRegion", "VisView", open(rows(1, 2, 1, 3)),
                  "E0 10 07 02 1F 00 00 01 02 04 04 00 00 00 00 DC"},
        FrameCase{"VisViewAdjustIgnoresWholeWallFlag", "VisView", adjust({Rect(1, 1, 4, 4), true}),
                  "E0 10 07 02 12 00 00 03 03 04 04 00 00 00 00 E6"},
        FrameCase{"VisViewHdmiAlone", "VisView", channel(alone(1, 1), LC::lcHDMI),
                  "E0 10 07 02 11 00 00 00 00 04 04 06 01 00 00 E6"},
        FrameCase{"VisViewOpenWallFixed", "VisView", open(kWall),
                  "E0 10 07 02 4A 00 00 00 00 00 00 00 00 00 00 BC"},
        FrameCase{"DerivedSzsxIsVisView", "SZSX", close(kWall),
                  "E0 10 07 02 4B 00 00 00 00 00 00 00 00 00 00 BB"},
        FrameCase{"ShengxianOpen", "Shengxian", open(kWall), "E0 05 07 02 4A"},
        FrameCase{"ShengxianClose", "Shengxian", close(kWall), "E0 05 07 02 4B"}),
    caseName);

// Philips, TCL, TCNP-S, CR-LVD, GFGD, COET and the fixed power frames.
INSTANTIATE_TEST_SUITE_P(
    MixedFrames, CatalogueFrames,
    ::testing::Values(
        FrameCase{"PhilipsOpenCell1", "Philips", open(idCell(1)), "05 01 18 02 1E"},
        FrameCase{"PhilipsCloseWall", "Philips", close(kWall), "05 80 18 03 9E"},
        FrameCase{"PhilipsAdjustCell1", "Philips", adjust(idCell(1)), "06 01 70 40 00 37"},
        FrameCase{"PhilipsHdmi2Cell2", "Philips", channel(aloneId(2), LC::lcHDMI2),
                  "08 02 AC 09 01 01 00 AF"},
        // Six bits would make id 65 reach monitor 1: refused.
        FrameCase{"PhilipsId65IsRefusedNotSentToMonitor1", "Philips", open(idCell(65)), "", 17, 4},
        FrameCase{"PhilipsId63", "Philips", open(idCell(63)), "05 3F 18 02 20", 16, 4},
        FrameCase{"Philips2OpenCell1", "Philips2", open(idCell(1)), "06 01 00 18 02 1D"},
        FrameCase{"Philips2CloseWall", "Philips2", close(kWall), "06 00 00 18 01 1F"},
        FrameCase{"Philips2HdmiCell3", "Philips2", channel(aloneId(3), LC::lcHDMI),
                  "09 03 00 AC 09 00 01 00 AE"},
        FrameCase{"TclOpenWallFourTimes", "TCL", open(kWall),
                  times(4, "A5 7E 01 01 10 04 00 AA AA AA 6D")},
        FrameCase{"TclPcMonitorOpenWallOnce", "TCLPCMonitor", open(kWall),
                  "A5 E3 02 01 10 04 01 AA AA AA 06"},
        FrameCase{"TcnpsOpenCell", "TCNPS", open(cell(1, 2)),
                  "5A 01 02 00 10 00 01 00 00 00 00 00 00 00 12 5A"},
        FrameCase{"TcnpsCloseWall", "TCNPS", close(kWall),
                  "5A FF FF 00 10 00 00 00 00 00 00 00 00 00 10 5A"},
        FrameCase{"CrLvdOpenCell", "CRLVD", open(cell(2, 3)), "FA 01 04 02 03 01 00 0B FC"},
        FrameCase{"CrLvdAdjustWall", "CRLVD", adjust(kWall), "FA 01 11 FF FF 00 10 FC"},
        FrameCase{"CrLvdVgaCell", "CRLVD", channel(alone(1, 1), LC::lcVGA),
                  "FA 01 01 01 01 01 04 09 FC"},
        FrameCase{"GfgdCloseCell1", "GFGD", close(idCell(1)), "02 14 01 04 00 34 02 FF 00 4E"},
        FrameCase{"FxdCloseCell1", "FXD", close(idCell(1)), "02 14 01 04 00 34 02 01 00 50"},
        FrameCase{"Gfgd2OpenCell", "GFGD2", open(cell(1, 2)),
                  "F6 02 01 02 01 12 03 01 " + zeros(11) + " 12"},
        FrameCase{"Gfgd2CloseWall", "GFGD2", close(kWall),
                  "F6 01 01 0F 0F 12 03 00 " + zeros(11) + " 2B"},
        FrameCase{"CoetEngOpenCell1", "COETENG", open(idCell(1)), "02 00 01 04 00 34 02 00 00 3B"},
        FrameCase{"CoetEngCloseWall", "COETENG", close(kWall), "02 00 00 04 00 34 02 F0 00 2A"},
        FrameCase{"CoetEngVgaCell1", "COETENG", channel(aloneId(1), LC::lcVGA),
                  "02 00 01 05 00 34 02 04 32 00 72"},
        FrameCase{"DerivedCoetIsFxd", "COET", open(idCell(1)), "02 14 01 04 00 34 02 00 00 4F"},
        FrameCase{"DerivedDmVisionLStoresScenes", "DMVisionL", saveScene(3), "D5 11 FF A0 03 AA"},
        FrameCase{"WpkgSvideoIsNotSent", "WPKG", channel(alone(1, 2), LC::lcSVIDEO), ""},
        FrameCase{"WpkgHdmiCell", "WPKG", channel(alone(1, 2), LC::lcHDMI), "D8 21 21 20 05 EE"},
        FrameCase{"DerivedWpBomaIsBbc", "WPBOMA", open(kWall), "D8 11 FF 10 01 EE"},
        FrameCase{"DerivedSkyworthOpen", "Skyworth", open(kWall), "80 74 3F FF FF FF FF FF"},
        FrameCase{"Hisense2Close", "Hisense2", close(kWall),
                  "DD FF 00 08 C1 15 00 00 00 AA AA DC BB CC"},
        FrameCase{"WpSpDlpOpen", "WPSPDLP", open(kWall),
                  "02 04 FF FF 50 57 52 57 30 31 00 00 00 00 03"},
        FrameCase{"WpSpDlpClose", "WPSPDLP", close(kWall),
                  "02 04 FF FF 50 57 52 57 30 30 00 00 00 00 03"}),
    caseName);

// DT, Orion, DMVision V, Mitsubishi, Konze, EyeVis and Christie text commands.
INSTANTIATE_TEST_SUITE_P(
    TextCommands, CatalogueFrames,
    ::testing::Values(
        FrameCase{"DtOpenCell", "DT", open(cell(2, 3)), "3C 63 62 63 62 70 77 6F 6E 20 20 3E"},
        FrameCase{"DtCloseWall3x4", "DT", close(kWall), "3C 61 61 64 63 70 77 6F 66 66 20 3E", 3,
                  4},
        FrameCase{"DtVgaOnRegion", "DT", channel(tiled(1, 1, rows(1, 2, 1, 3)), LC::lcVGA),
                  "3C 61 61 63 62 63 68 76 67 61 20 3E"},
        FrameCase{"DerivedViewSonicIsDt", "ViewSonic", adjust(cell(1, 1)), text("<aaaacmscan>")},
        FrameCase{"OrionOpenCell5", "Orion", open(idCell(5)),
                  "0F 30 30 35 50 57 52 57 2D 4F 4E 00 0D"},
        FrameCase{"OrionCloseWall", "Orion", close(kWall),
                  "0F 30 30 30 50 57 52 57 4F 46 46 00 0D"},
        FrameCase{"OrionComponentCell12", "Orion", channel(aloneId(12), LC::lcComponent),
                  "0F 30 31 32 4D 49 4E 57 43 4F 4D 00 0D"},
        FrameCase{"OrionHdmiIsNotSent", "Orion", channel(aloneId(1), LC::lcHDMI), ""},
        FrameCase{"DmVisionVOpenCell7", "DMVisionV", open(idCell(7)), "30 37 76 50 20 31 0D"},
        FrameCase{"DmVisionVOpenWall", "DMVisionV", open(kWall), "30 30 76 50 20 31 0D"},
        FrameCase{"MitsubishiOpenWall", "Mitsubishi", open(kWall), "30 30 76 50 20 31 0D"},
        FrameCase{"MitsubishiOpenCell12", "Mitsubishi", open(idCell(12)), "31 32 76 50 20 31 0D"},
        FrameCase{"MitsubishiDviCell12", "Mitsubishi", channel(aloneId(12), LC::lcDVI),
                  "31 32 50 69 6E 70 20 31 0D"},
        FrameCase{"Mitsubishi2OpenCell3", "Mitsubishi2", open(idCell(3)), "30 33 21 0D"},
        FrameCase{"Mitsubishi2CloseCell3", "Mitsubishi2", close(idCell(3)), "30 33 22 0D"},
        FrameCase{"Mitsubishi2HdmiCell3", "Mitsubishi2", channel(aloneId(3), LC::lcHDMI),
                  "30 33 5F 72 31 0D"},
        FrameCase{"KonzeOpenCell2", "Konze", open(idCell(2)), "50 4F 57 52 30 32 30 30 30 31 0D"},
        FrameCase{"KonzeCloseWall", "Konze", close(kWall), "50 4F 57 52 30 30 30 30 30 30 0D"},
        FrameCase{"KonzeHdmi2Cell2", "Konze", channel(aloneId(2), LC::lcHDMI2),
                  "49 4E 50 53 30 32 30 30 30 32 0D"},
        FrameCase{"EyeVisOpenCell3", "EyeVis", open(idCell(3)),
                  "53 45 54 28 33 3B 50 6F 77 65 72 3B 31 29"},
        FrameCase{"EyeVisCloseWall", "EyeVis", close(kWall),
                  "53 45 54 28 30 3B 50 6F 77 65 72 3B 30 29"},
        FrameCase{"EyeVisRgbCell3", "EyeVis", channel(aloneId(3), LC::lcRGB),
                  "53 45 54 28 33 3B 49 6E 70 75 74 5F 53 77 69 74 63 68 3B 32 29"},
        FrameCase{"ChristieOpenWall", "Christie", open(kWall), "28 50 57 52 31 29"},
        FrameCase{"ChristieCloseCell4", "Christie", close(idCell(4)), "28 34 50 57 52 30 29"},
        FrameCase{"DerivedChristie750Open", "Christie750", open(kWall), text("C00\r")}),
    caseName);

// BARCO, Mitsubishi 70 series and VTRON DLP.
INSTANTIATE_TEST_SUITE_P(
    HttpAndActions, CatalogueFrames,
    ::testing::Values(FrameCase{"BarcoOpenText", "BARCO", open(cell(2, 2)),
                                text("{action:{name:switchOn}}")},
                      FrameCase{"DerivedBarcoCloseText", "BARCO", close(kWall),
                                text("{action:{name:switchIdle}}")},
                      FrameCase{"Mitsubishi70Action0", "Mitsubishi70", action(0),
                                "30 30 50 69 6E 70 20 31 20 31 0D"},
                      FrameCase{"Mitsubishi70Action1", "Mitsubishi70", action(1),
                                "30 30 50 69 6E 70 20 31 20 32 0D"},
                      FrameCase{"Mitsubishi70OtherIndexIsAction1", "Mitsubishi70", action(7),
                                "30 30 50 69 6E 70 20 31 20 32 0D"},
                      FrameCase{"VtronDlpOpen", "VTRONDLP", open(kWall),
                                "BB BB BB BB 00 00 00 01 03 DD DD DD DD"},
                      FrameCase{"DerivedVtronDlpClose", "VTRONDLP", close(kWall),
                                "BB BB BB BB 00 00 00 01 05 DD DD DD DD"}),
    caseName);

}  // namespace

// Wall layout commands: each write shows in the matching read.

#include "emulator_fixture.h"

namespace vx::emu::test {
namespace {

class WallCommands : public EmulatorTest {};

TEST_F(WallCommands, CombinationWrittenAndReadBack) {
    EXPECT_EQ(ask("<rcn2>"),
              lines({"RCN2,88,1920,2200,44,0,4,1080,1125,5,0,60,2,2,0,0,1,1,4", "RCN2,OK"}));
    EXPECT_EQ(ask("<scn2,1,1280,2,3,4,5,720,7,8,9,50,4,3,12,14,2,2,8>"), lines({"SCN2,OK"}));
    EXPECT_EQ(ask("<rcn2>"),
              lines({"RCN2,1,1280,2,3,4,5,720,7,8,9,50,4,3,12,14,2,2,8", "RCN2,OK"}));
    const Combination& c = state().walls[0].combination;
    EXPECT_EQ(c.scrLine, 4);
    EXPECT_EQ(c.scrColumn, 3);
    EXPECT_EQ(c.mode, 8);
    // The layer mode is the combination's mode.
    EXPECT_EQ(ask("<wnum,4,0>"), lines({"WNUM,OK"}));
    EXPECT_EQ(ask("<rnum,0>"), lines({"RNUM,4,0", "RNUM,OK"}));
    EXPECT_EQ(ask("<rcn2>").first().section(u',', -1), QStringLiteral("4"));
    for (const char* f : {"<scn2,1,2,3>", "<rcn2,2>", "<wnum,0,0>", "<rnum>"})
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
}

// The stored timing means what the console's timing dialog shows: totals hold the active
// area, its front porch and its sync, and the clock is a real one (not thousands of MHz).
TEST(EmulatorOutputTiming, TotalsHoldTheActiveAreaAndTheClockIsReal) {
    const struct {
        int width, height;
        double clockMHz;  // at 60 Hz
    } cases[] = {{1920, 1080, 148.5}, {1280, 720, 1440 * 751 * 60 / 1e6},
                 {1080, 1920, 1240 * 1961 * 60 / 1e6}, {3840, 2160, 4000 * 2191 * 60 / 1e6}};
    for (const auto& c : cases) {
        const OutputTiming t = outputTiming(c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(t[1], c.width);
        EXPECT_EQ(t[6], c.height);
        EXPECT_GT(t[2], t[1] + t[0] + t[3]);  // horizontal total
        EXPECT_GT(t[7], t[6] + t[5] + t[8]);  // vertical total
        EXPECT_TRUE(t[4] == 0 || t[4] == 1);
        EXPECT_TRUE(t[9] == 0 || t[9] == 1);
        EXPECT_NEAR(60.0 * t[7] * t[2] / 1e6, c.clockMHz, 1e-6);
    }
    // A fresh wall has the 1080p60 timing.
    const Combination fresh;
    EXPECT_EQ(fresh.timing, (OutputTiming{88, 1920, 2200, 44, 0, 4, 1080, 1125, 5, 0}));
}

TEST_F(WallCommands, IrregularWallOnlyAfterItWasWritten) {
    // A regular wall refuses both LED reads.
    EXPECT_EQ(ask("<ryx1>"), lines({"ERR"}));
    EXPECT_EQ(ask("<ryx2>"), lines({"ERR"}));
    EXPECT_EQ(ask("<syx1,1,2,3,4,5,6,7,8,9,10,60,3,4,5,0>"), lines({"SYX1,OK"}));
    EXPECT_EQ(ask("<syx2,0,1,640,480,0,0,0,0>"), lines({"SYX2,OK"}));
    EXPECT_EQ(ask("<syx2,0,2,640,480,1,1,640,0>"), lines({"SYX2,OK"}));
    EXPECT_EQ(ask("<syx2,0,1,800,600,0,0,0,0>"), lines({"SYX2,OK"}));  // replaces number 1
    EXPECT_EQ(ask("<ryx1>"), lines({"RYX1,1,2,3,4,5,6,7,8,9,10,60,3,4,5,0", "RYX1,OK"}));
    EXPECT_EQ(ask("<ryx2>"),
              lines({"RYX2,0,1,800,600,0,0,0,0", "RYX2,0,2,640,480,1,1,640,0", "RYX2,OK"}));
    // A combination of fewer screens drops those beyond its count; the list is by number.
    EXPECT_EQ(ask("<syx1,1,2,3,4,5,6,7,8,9,10,60,3,4,1,0>"), lines({"SYX1,OK"}));
    EXPECT_EQ(ask("<ryx2>"), lines({"RYX2,0,1,800,600,0,0,0,0", "RYX2,OK"}));
}

TEST_F(WallCommands, AppearanceSettings) {
    EXPECT_EQ(ask("<SCOR,1,255,128,0>"), lines({"SCOR,OK"}));
    EXPECT_EQ(ask("<RCOR,1>"), lines({"RCOR,1,255,128,0", "RCOR,OK"}));
    EXPECT_EQ(ask("<RCOR,2>"), lines({"RCOR,2,0,0,0", "RCOR,OK"}));
    EXPECT_EQ(ask("<wrot,1>"), lines({"WROT,OK"}));
    EXPECT_EQ(ask("<rrot>"), lines({"RROT,1", "RROT,OK"}));
    EXPECT_EQ(ask("<rotc,1>"), lines({"ROTC,1,0,0,0", "ROTC,OK"}));
    EXPECT_EQ(ask("<tcol,255,0,0>"), lines({"TCOL,OK"}));
    EXPECT_EQ(ask("<tgrd,8,8>"), lines({"TGRD,OK"}));
    EXPECT_EQ(ask("<tmod,2>"), lines({"TMOD,OK"}));
    EXPECT_EQ(state().walls[0].testColor, (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(state().walls[0].testGrid, (std::array<int, 2>{8, 8}));
    EXPECT_EQ(state().walls[0].testMode, 2);
}

TEST_F(WallCommands, OutputMap) {
    // One output per screen of the 2 x 2 wall.
    EXPECT_EQ(ask("<rotm>"), lines({"ROTM,1,2,3,4", "ROTM,OK"}));
    EXPECT_EQ(ask("<wotm,4,3,2,1>"), lines({"WOTM,OK"}));
    EXPECT_EQ(ask("<rotm>"), lines({"ROTM,4,3,2,1", "ROTM,OK"}));
    // A controller without a map refuses the read.
    EXPECT_EQ(ask("<wotm>"), lines({"WOTM,OK"}));
    EXPECT_EQ(ask("<rotm>"), lines({"ERR"}));
}

TEST_F(WallCommands, LogosAndPictures) {
    EXPECT_EQ(ask("<rlog>"), lines({"RLOG,0", "RLOG,OK"}));
    EXPECT_EQ(ask("<wlog,1>"), lines({"WLOG,OK"}));
    EXPECT_EQ(ask("<rlog>"), lines({"RLOG,1", "RLOG,OK"}));
    EXPECT_EQ(ask("<wpcd,1,0,10,20,255,255,255,0,0,0,1>"), lines({"WPCD,OK"}));
    EXPECT_EQ(ask("<rpis,1,0>"), lines({"RPIS,0,1,0", "RPIS,OK"}));
    EXPECT_EQ(ask("<spis,1,0,1>"), lines({"SPIS,OK"}));
    EXPECT_EQ(ask("<rpis,1,0>"), lines({"RPIS,1,1,0", "RPIS,OK"}));

    const QByteArray page = QByteArray(128, '\x5A').toHex().toUpper();
    EXPECT_EQ(ask("<wpid,1," + page + ">"), lines({"WPID,OK"}));
    EXPECT_EQ(ask("<wpid,2," + page.left(254) + ">"), lines({"ERR"}));  // a short page
    EXPECT_EQ(state().logoPages.at(1), QByteArray(128, '\x5A'));
}

TEST_F(WallCommands, BaseMaps) {
    EXPECT_EQ(ask("<RBML>"), lines({"RBML", "RBML,OK"}));
    state().baseMapNames = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(ask("<RBML>"), lines({"RBML,a,b", "RBML,OK"}));
    EXPECT_EQ(ask("<SBMS,1,2,3,4,5,6>"), lines({"SBMS,OK"}));
    EXPECT_EQ(ask("<RBMS>"), lines({"RBMS,1,2,3,4,5,6", "RBMS,OK"}));
}

TEST_F(WallCommands, ScreenSettingsTakeWholeTriples) {
    EXPECT_EQ(ask("<scn1,1,2,3,4,5,6>"), lines({"SCN1,OK"}));
    EXPECT_EQ(state().screenSettings.size(), 2u);
    EXPECT_EQ(ask("<scn1,1,2>"), lines({"ERR"}));
    EXPECT_EQ(ask("<scn1>"), lines({"ERR"}));
}

}  // namespace
}  // namespace vx::emu::test

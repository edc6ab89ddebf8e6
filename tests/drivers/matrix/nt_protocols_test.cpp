// The two-letter-prefix "NT" text family.

#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Pins the exact text these drivers build, then checks one vendor's drivers against another's. The
// table fixes literal commands for switching, calling and saving scenes. The second test takes its
// expected bytes from the SZHAISUN drivers instead, so it leans on the literals pinned here.
TEST(NtProtocols, CommandRows) {
    // Numbers are padded to two digits but never cut: address 12, input 100, output 7 gives "12",
    // "100", "07". A scene number takes the input's place and 00 the output's.
    const CmdCase rows[] = {
        {"SZHAISUN_VGA", Op::Switch, 1, 0xA0, 1, 2, "PV01SV0102NT"},
        {"SZHAISUN_VGA", Op::Switch, 1, 0xA2, 1, 2, "PV01SA0102NT"},
        {"SZHAISUN_VGA", Op::Switch, 1, 0xA3, 1, 2, "PV01SW0102NT"},
        {"SZHAISUN_RGB", Op::Switch, 1, 0xA0, 1, 2, "PR01SV0102NT"},
        {"SZHAISUN_AV", Op::Switch, 1, 0xA1, 1, 2, "PA01SV0102NT"},
        {"SZHAISUN_AV", Op::Call, 1, 0xA0, 5, 0, "PL01RF0500NT"},
        {"SZHAISUN_RGB", Op::Save, 1, 0xA0, 5, 0, "PL01SF0500NT"},
        {"CECV_DVI", Op::Switch, 1, 0xA0, 1, 2, "PD01SW0102NT"},
        {"CECV_DVI", Op::Switch, 1, 0xA2, 1, 2, "PD01SW0102NT"},
        {"CECV_HDMI", Op::Save, 1, 0xA0, 5, 0, "PH01SF0500NT"},
        {"CECV_SDI", Op::Call, 1, 0xA0, 5, 0, "PS01RF0500NT"},
        {"RT_VGA", Op::Switch, 1, 0xA0, 1, 2, "PV01SV0102NT"},
        {"RT_VGA", Op::Switch, 1, 0xA2, 1, 2, "PV01SA0102NT"},
        {"RT_RGB", Op::Switch, 1, 0xA6, 1, 2, "PR01SW0102NT"},
        {"RT_AV", Op::Switch, 12, 0xA0, 100, 7, "PA12SV10007NT"},
        {"ChangRui_AV", Op::Switch, 1, 0xA2, 1, 2, "PA01SW0102NT"},
        {"ChangRui_VGA", Op::Switch, 1, 0xA0, 1, 2, "PV01SW0102NT"},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
}

TEST(NtProtocols, RtRowsSwitchLikeSzhaisunRowsButHaveNoScenes) {
    const std::pair<const char*, const char*> twins[] = {
        {"RT_RGB", "SZHAISUN_RGB"}, {"RT_VGA", "SZHAISUN_VGA"}, {"RT_AV", "SZHAISUN_AV"}};
    for (const auto& [rtId, szId] : twins) {
        // Address 3, input 4 and output 5 all differ, so swapped fields in one driver would show.
        for (int k : {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xB0, 0xB1, 0xB2, 0xB3}) {
            EXPECT_EQ(run({rtId, Op::Switch, 3, k, 4, 5, ""}).bytes,
                      run({szId, Op::Switch, 3, k, 4, 5, ""}).bytes)
                << rtId << " kind " << k;
        }
        // Scene support is the one intended difference between twins.
        EXPECT_FALSE(matrixRegistry().create(QString::fromLatin1(rtId))->supportsScene());
        EXPECT_TRUE(matrixRegistry().create(QString::fromLatin1(szId))->supportsScene());
    }
}

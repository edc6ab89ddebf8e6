// Vendor protocols whose switch is a binary frame, without scenes.

#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Checks the exact bytes a switch request yields in vendor protocols with binary frames, using
// tables of request and expected result. The first table covers switches sent as one block of
// bytes, the second requests whose numbers a protocol can't carry, and the third protocols that
// need a list of commands instead. Triolion and AB link the three: their single frame is empty, so
// only the list table shows their bytes.
TEST(BinaryProtocols, SwitchRows) {
    // Numbers after the protocol name are the device address, the signal code, the input and the
    // output. Rows differing in one number show how it is encoded. FTR sends input 300 (0x012C)
    // low byte first as 2C 01, while WM2 counts from zero and sends 299 as 2B 01. PelcoCM9700
    // writes decimal digits, 123 as 01 23, and closes with the XOR of the bytes before it. NETWORK
    // adds the address to A0 and keeps one byte, so 0x70 gives 10.
    const CmdCase rows[] = {
        {"BR", Op::Switch, 1, 0xA0, 1, 2, hex("96 01 01 04 A0 01 00 00")},
        {"ABON", Op::Switch, 3, 0xA1, 1, 2, hex("96 03 01 04 A0 01 00 00")},
        {"LIGO", Op::Switch, 1, 0xA0, 1, 2, hex("EB 01 02 02 01 00 06")},
        // Bytes 1..5 adding up to EB: the check byte is 14.
        {"LIGO", Op::Switch, 0xE6, 0xA0, 1, 2, hex("EB E6 02 02 01 00 14")},
        {"DPTECH", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 03 01 02 AA")},
        {"DPTECH_VIDEO", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 04 01 02 AA")},
        {"DPTECH_AUDIO", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 05 01 02 AA")},
        {"Korvane_D", Op::Switch, 2, 0xA2, 1, 2, hex("FF 02 03 01 02 AA")},
        {"FTR", Op::Switch, 1, 0xA0, 1, 2, hex("BB 01 02 01 00 00 00 BF")},
        {"FTR", Op::Switch, 1, 0xA0, 300, 2, hex("BB 01 02 2C 01 00 00 EB")},
        {"MCON", Op::Switch, 1, 0xA2, 1, 2, hex("BB 04 00 03 01 02 55")},
        {"MCON", Op::Switch, 1, 0xA4, 1, 2, hex("BB 04 00 01 01 02 55")},
        {"Kceye", Op::Switch, 1, 0xA0, 1, 2, hex("BB 04 00 02 01 02 55")},
        {"PANGU", Op::Switch, 1, 0xA0, 1, 2, hex("BB 01 00 01")},
        {"HOPETIDE", Op::Switch, 1, 0xA0, 1, 2, hex("BB 01 00 01")},
        {"HOPETIDE2", Op::Switch, 1, 0xA0, 1, 2, hex("BA 01 00 01")},
        {"Fertile", Op::Switch, 1, 0xA0, 1, 2, hex("BB 01 01 00 00 00 00 BD")},
        {"WM2", Op::Switch, 3, 0xA0, 300, 2, hex("BB 01 01 2B 01 00 02 EB")},
        {"PelcoCM9700", Op::Switch, 1, 0xA0, 123, 45, hex("A0 B2 45 01 23 AF DA")},
        {"PelcoCM9700", Op::Switch, 1, 0xA0, 1, 2, hex("A0 B2 02 00 01 AF BE")},
        {"NETWORK", Op::Switch, 1, 0xA0, 1, 2, hex("A1 01 00")},
        {"NETWORK", Op::Switch, 0x70, 0xA0, 1, 2, hex("10 01 00")},
        {"Kramer_DVI", Op::Switch, 1, 0xA0, 1, 2, hex("01 81 82 81")},
        {"ScmLink", Op::Switch, 1, 0xA0, 1, 2, hex("A5 01 00 81 02 00 00 84")},
        {"ScmLink", Op::Switch, 1, 0xA0, 300, 2, hex("A5 2C 01 81 02 00 00 B0")},
        {"Sddpm", Op::Switch, 1, 0xA0, 1, 2, hex("BB 01 00 3C 99")},
        {"HC", Op::Switch, 1, 0xA0, 1, 2, hex("BB 02 01 01 00 00 00 BF BB 02 02 00 00 00 00 BF")},
        {"AnYiKong", Op::Switch, 1, 0xA0, 1, 2, hex("EB 00 10 01 00 02 01 02")},
        {"MMJ", Op::Switch, 1, 0xA0, 1, 2, hex("23 41 00 03 04 00 01 46 FF")},
        {"Sating", Op::Switch, 1, 0xA0, 1, 2, hex("A5 00 01 01 02 01 02 AC")},
        {"Sating", Op::Switch, 1, 0xA3, 1, 2, hex("A5 00 01 01 02 01 01 AB")},
        {"Sating", Op::Switch, 1, 0xA2, 1, 2, hex("A5 00 01 01 02 01 03 AD")},
        // Triolion and AB switch only through their command lists.
        {"Triolion", Op::Switch, 1, 0xA0, 1, 2, ""},
        {"AB", Op::Switch, 1, 0xA0, 1, 2, ""},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
}

TEST(BinaryProtocols, NumbersThatDoNotFitTheirFieldAreRefused) {
    // The trailing true marks a refusal, which an empty frame alone would not show, since Triolion
    // and AB also give one for a valid switch. Limits follow the encoding: PelcoCM9700 has two
    // digits for the output and four for the input, so 100 and 10000 fail, and Kramer_DVI sets the
    // top bit of each number's byte, leaving 127 as the maximum.
    const CmdCase rows[] = {
        {"DPTECH", Op::Switch, 1, 0xA0, 256, 2, "", true},
        {"DPTECH", Op::Switch, 1, 0xA0, 1, 300, "", true},
        {"BR", Op::Switch, 1, 0xA0, 257, 2, "", true},
        {"BR", Op::Switch, 1, 0xA0, 0, 2, "", true},  // no zero-based number for input 0
        {"PANGU", Op::Switch, 1, 0xA0, 1, 0, "", true},
        {"PelcoCM9700", Op::Switch, 1, 0xA0, 1, 100, "", true},
        {"PelcoCM9700", Op::Switch, 1, 0xA0, 10000, 1, "", true},
        {"Kramer_DVI", Op::Switch, 1, 0xA0, 128, 1, "", true},
        {"FTR", Op::Switch, 1, 0xA0, 70000, 1, "", true},
        {"Sating", Op::Switch, 1, 0xA0, 1, 256, "", true},
        {"Triolion", Op::Switch, 1, 0xA0, 300, 2, "", true},
        {"AB", Op::Switch, 1, 0xA0, 256, 2, "", true},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
    // The largest numbers that fit still go.
    EXPECT_TRUE(run({"DPTECH", Op::Switch, 1, 0xA0, 255, 255, ""}).ok());
    // BR counts from zero, so 256 is sent as FF and still fits one byte, where DPTECH stops at
    // 255.
    EXPECT_TRUE(run({"BR", Op::Switch, 1, 0xA0, 256, 256, ""}).ok());
}

TEST(BinaryProtocols, SwitchesOfSeveralCommands) {
    // Commands are joined by '|' in sending order. AB spends one byte per decimal digit without
    // padding, output first: output 7 is 07 before 13, then input 12 is 01 02 before 11. Frame
    // length therefore varies with the number.
    const struct {
        CmdCase request;
        QByteArray list;
    } rows[] = {
        {{"Triolion", Op::Switch, 1, 0xA0, 1, 2, ""},
         hex("EB 01 05 01 01 08") + '|' + hex("EB 01 06 01 00 08")},
        // Bytes 1..4 adding up to EB are sent as 14.
        {{"Triolion", Op::Switch, 0xE4, 0xA0, 1, 2, ""},
         hex("EB E4 05 01 01 14") + '|' + hex("EB E4 06 01 00 14")},
        {{"AB", Op::Switch, 1, 0xA0, 12, 7, ""},
         hex("FE 01 2E FF") + '|' + hex("FE 07 13 FF") + '|' + hex("FE 01 02 11 FF")},
        {{"AB", Op::Switch, 1, 0xA0, 255, 12, ""},
         hex("FE 01 2E FF") + '|' + hex("FE 01 02 13 FF") + '|' + hex("FE 02 05 05 11 FF")},
    };
    for (const auto& r : rows) {
        MatrixResult result;
        // Compared as spaced hex text, so a mismatch prints readable bytes.
        EXPECT_EQ(runList(r.request, &result).toHex(' '), r.list.toHex(' ')) << r.request;
        EXPECT_TRUE(result.ok());
    }
}

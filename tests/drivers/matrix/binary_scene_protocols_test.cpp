// Vendor protocols with binary frames and scenes, with the two multi-switch families.

#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Pins the exact bytes that the matrix drivers build for single switches, multi switches and scene
// calls or saves. Most checks are table rows that name a protocol, an operation and its numbers,
// which expectCase compares with the expected frame. The later tests create drivers from the
// registry to check their limits, and feed in numbers or list ranges that a frame cannot carry.
// Those must give a result that is not ok instead of a truncated frame.
TEST(BinarySceneProtocols, CommandRows) {
    // Rows give the input before the output, but TRICOLORHEX sends the output first and both
    // zero-based, so 1 to 2 becomes 01 00. Its length byte counts kind, pairs and checksum. The
    // checksum is the low byte of the sum before it: 96+01+01+04+A0+01+00 = 13D gives 3D. At
    // address 59 that sum ends in 96, the frame's own first byte, and the row expects 6A, which is
    // 100-96 in hex. Input 70 needs the wide form with four bytes a pair: 69 goes out as 01 05,
    // that is 1*64+5.
    const CmdCase rows[] = {
        {"LANMAR", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 05 01 02 AA")},
        {"LANMAR", Op::Switch, 1, 0xA2, 1, 2, hex("FF 01 04 01 02 AA")},
        {"LANMAR", Op::Switch, 1, 0xA4, 1, 2, hex("FF 01 03 01 02 AA")},
        {"LANMAR_AV", Op::Switch, 1, 0xA2, 1, 2, hex("FF 01 03 01 02 AA")},
        {"CORICH", Op::Switch, 1, 0xA1, 1, 2, hex("FF 01 05 01 02 AA")},
        {"CORICHA", Op::Switch, 1, 0xA1, 1, 2, hex("FF 01 03 01 02 AA")},
        {"LANMAR", Op::Call, 1, 0xA0, 5, 0, hex("FF 01 06 01 05 AA")},
        {"CORICH", Op::Save, 1, 0xA0, 5, 0, hex("FF 01 06 02 05 AA")},
        {"TDWEIY", Op::Switch, 1, 0xA0, 1, 2, hex("FA FA 0C 81 C0 00 02 00 01 01 FD FD")},
        {"TDWEIY", Op::Switch, 1, 0xA0, 300, 258, hex("FA FA 0C 81 C0 01 02 01 2C 01 FD FD")},
        {"TDWEIY", Op::Call, 1, 0xA0, 5, 0, hex("FA FA 0E 89 C0 00 05 00 01 00 01 01 FD FD")},
        {"MAINVAN", Op::Switch, 1, 0xA0, 1, 2, hex("F4 01 21 02 00 00 24")},
        {"MAINVAN", Op::Switch, 1, 0xA0, 300, 2, hex("F4 2C 21 02 00 10 5F")},
        {"MAINVAN", Op::Call, 1, 0xA0, 5, 0, hex("F4 00 29 00 05 00 2E")},
        {"MAINVAN2", Op::Switch, 1, 0xA0, 1, 2, hex("F2 00 01 22 02 00 00 21")},
        {"MAINVAN2", Op::Call, 1, 0xA0, 5, 0, hex("F2 00 05 28 00 00 00 2D")},
        {"ANKUI", Op::Switch, 1, 0xA0, 1, 2, hex("F4 01 21 02 00 00 69 00")},
        {"ANKUI", Op::Switch, 1, 0xA0, 300, 2, hex("F4 2C 21 02 00 00 12 10")},
        {"ANKUI", Op::Call, 1, 0xA0, 5, 0, hex("F4 00 29 00 05 00 62 01")},
        {"TRICOLORHEX", Op::Switch, 1, 0xA0, 1, 2, hex("96 01 01 04 A0 01 00 3D")},
        {"TRICOLORHEX", Op::Switch, 1, 0xA0, 70, 2, hex("96 01 01 06 50 00 01 01 05 F5")},
        {"TRICOLORHEX", Op::Switch, 0x59, 0xA0, 2, 2, hex("96 59 01 04 A0 01 01 6A")},
        {"TRICOLORHEX",
         Op::Multi,
         1,
         0xA0,
         0,
         0,
         hex("96 01 01 06 A0 01 00 03 02 44"),
         false,
         {1, 3},
         {2, 4}},
        {"TRICOLORHEX",
         Op::Multi,
         1,
         0xA2,
         0,
         0,
         hex("96 01 01 06 A2 01 00 03 02 46"),
         false,
         {1, 3},
         {2, 4}},
        {"TRICOLORHEX", Op::Multi, 1, 0xA0, 0, 0, hex("96 01 01 02 A0 3A"), false, {1}, {2}, 0, -1},
        {"TRICOLORHEX", Op::Call, 1, 0xA0, 5, 0, hex("96 01 15 03 00 05 B4")},
        {"TRICOLORHEX", Op::Save, 1, 0xA0, 5, 0, hex("96 01 11 03 00 05 B0")},
        {"TRICOLORHEXAV", Op::Switch, 1, 0xA0, 1, 2, hex("96 01 01 04 A3 01 00 40")},
        {"TRICOLORHEXRGB", Op::Switch, 1, 0xA1, 1, 2, hex("96 01 01 04 A5 01 00 42")},
        {"ORVASK_A", Op::Switch, 1, 0xA0, 1, 2, hex("96 01 01 04 AF 01 00 4C")},
        {"TRICOLORHEX2", Op::Switch, 1, 0xA0, 1, 2, hex("96 01 01 06 50 00 01 00 00 EF")},
        {"PANGU2", Op::Switch, 1, 0xA0, 1, 2, hex("BA 01 01 04 A0 01 00 61")},
        {"PANGU2",
         Op::Multi,
         1,
         0xB0,
         0,
         0,
         hex("BA 01 01 06 AF 01 00 03 02 77"),
         false,
         {1, 3},
         {2, 4}},
        {"PANGU3", Op::Switch, 1, 0xA0, 1, 2, hex("BA 01 01 04 A6 01 00 67")},
        {"TCNP", Op::Switch, 1, 0xA0, 1, 2, hex("BA 01 01 04 A0 01 00 61")},
        {"PANGU2", Op::Call, 1, 0xA0, 5, 0, hex("BA 01 15 03 00 05 D8")},
        {"HSFHVGA", Op::Switch, 1, 0xA5, 1, 2, hex("96 01 01 04 A1 01 00 3E")},
        {"HSFHVGA", Op::Save, 1, 0xA0, 5, 0, hex("96 01 11 03 00 05 B0")},
        {"ODIN", Op::Switch, 1, 0xA0, 1, 2, hex("FF 07 01 03 00 01 F5")},
        {"ODIN", Op::Call, 1, 0xA0, 5, 0, hex("FF 06 01 05 05 F0")},
        {"ODIN", Op::Save, 1, 0xA0, 5, 0, hex("FF 06 01 04 05 F1")},
        {"Silmicro", Op::Switch, 1, 0xA0, 1, 2, hex("23 41 00 03 04 01 00 56 FF")},
        {"Silmicro", Op::Switch, 0, 0xA2, 1, 2, hex("23 2A 00 03 04 01 00 41 FF")},
        {"Silmicro", Op::Switch, 2, 0xA3, 1, 2, hex("23 42 00 03 04 01 00 46 FF")},
        {"Silmicro", Op::Call, 1, 0xA0, 5, 0, hex("23 41 00 01 07 04 FF")},
        {"Silmicro", Op::Save, 1, 0xA0, 5, 0, hex("23 41 00 01 06 04 FF")},
        {"CKDZ", Op::Switch, 1, 0xA2, 1, 2, hex("FF 01 02 01 02 AA")},
        {"CKDZ", Op::Switch, 1, 0xA1, 1, 2, hex("FF 01 03 01 02 AA")},
        {"CKDZ", Op::Switch, 1, 0xA0, 1, 2, hex("FF 01 04 01 02 AA")},
        {"CKDZ", Op::Switch, 1, 0xA5, 1, 2, hex("FF 01 09 01 02 AA")},
        {"CKDZ", Op::Call, 1, 0xA0, 5, 0, hex("FF 01 06 05 00 AA")},
        {"CKDZ", Op::Save, 1, 0xA0, 5, 0, hex("FF 01 05 05 00 AA")},
        {"PowerVideo", Op::Switch, 1, 0xA5, 1, 2, hex("C8 A5 00 01 01 02 55 AA")},
        {"PowerVideo", Op::Switch, 1, 0xB0, 1, 2, hex("C8 A5 00 02 01 02 55 AA")},
        {"PowerVideo", Op::Switch, 1, 0xA0, 1, 2, hex("C8 A5 00 03 01 02 55 AA")},
        {"PowerVideo", Op::Switch, 1, 0xA1, 1, 2, hex("C8 A5 00 04 01 02 55 AA")},
        {"PowerVideo", Op::Switch, 1, 0xA2, 1, 2, hex("C8 A5 00 05 01 02 55 AA")},
        {"PowerVideo", Op::Switch, 1, 0xB3, 1, 2, hex("C8 A5 00 01 01 02 55 AA")},
        {"PowerVideo", Op::Call, 1, 0xA0, 5, 0, hex("C8 A5 02 01 05 00 55 AA")},
        {"PowerVideo", Op::Save, 1, 0xA0, 5, 0, hex("C8 A5 01 01 05 00 55 AA")},
    };
    // MAINVAN packs 12-bit numbers: input 300 is 12C, sent as 2C with the 1 in the high half of
    // the sixth byte, and its last byte sums what follows F4, 2C+21+02+10 = 5F. MAINVAN2 ends in
    // an XOR instead, 01^22^02 = 21. ODIN's last byte brings the sum of the whole frame to a
    // multiple of 256.
    for (const CmdCase& c : rows)
        expectCase(c);
}

// The limit counts routes, not bytes, so it does not promise that a frame fits: TRICOLORHEX
// reports 64, yet 64 wide pairs are refused below. TCNP and PANGU2 build the same frame for 1 to 2
// but report 1 and 16.
TEST(BinarySceneProtocols, LimitsAndReplyWaits) {
    struct Row {
        const char* id;
        int maxPerCmd;
        int timeout;
    };
    const Row rows[] = {
        {"TRICOLORHEX", 64, 100}, {"TRICOLORHEX2", 32, 100}, {"ORVASK_A", 4, 100},
        {"PANGU2", 16, 200},      {"PANGU3", 16, 200},       {"TCNP", 1, 200},
        {"Silmicro", 1, 100},     {"LANMAR", 1, 100},
    };
    for (const Row& r : rows) {
        auto d = matrixRegistry().create(QString::fromLatin1(r.id));
        EXPECT_EQ(d->getMaxSwitchsPerCmd(), r.maxPerCmd) << r.id;
        EXPECT_EQ(d->getReplyTimeout(), r.timeout) << r.id;
        EXPECT_TRUE(d->supportsScene()) << r.id;
    }
}

TEST(BinarySceneProtocols, ProtocolsWithoutASaveCommandSaySo) {
    for (const char* id : {"MAINVAN", "MAINVAN2", "TDWEIY", "ANKUI"}) {
        auto d = matrixRegistry().create(QString::fromLatin1(id));
        EXPECT_TRUE(d->supportsScene()) << id;
        CmdList list;
        // supportsScene is true for these drivers although they can only call scenes, so a caller
        // has to look at this result before it counts on a save.
        const MatrixResult r = d->addSaveSceneCmds(1, 5, 0xA0, list);
        EXPECT_FALSE(r.ok()) << id;
        EXPECT_EQ(list.count(), 0) << id;
        // The same list is reused, which works because the refused save left it empty.
        EXPECT_TRUE(d->addCallSceneCmds(1, 5, 0xA0, list).ok()) << id;
    }
}

TEST(BinarySceneProtocols, NumbersThatDoNotFitAreRefused) {
    std::vector<int> many(64, 1);
    // Output 200 forces the wide form, so the pairs alone take 64*4 = 256 bytes; kind and checksum
    // make 258.
    std::vector<int> wideOut(64, 200);
    const CmdCase rows[] = {
        {"LANMAR", Op::Switch, 1, 0xA0, 256, 2, "", true},
        {"MAINVAN", Op::Switch, 1, 0xA0, 4096, 2, "", true},
        {"ANKUI", Op::Switch, 1, 0xA0, 4096, 2, "", true},
        {"TDWEIY", Op::Switch, 1, 0xA0, 65536, 2, "", true},
        {"PANGU2", Op::Switch, 1, 0xA0, 0, 2, "", true},
        {"Silmicro", Op::Call, 1, 0xA0, 0, 0, "", true},  // scene 0 has no zero-based number
        {"CKDZ", Op::Switch, 1, 0xA0, 1, 256, "", true},
        // 64 wide pairs need a length of 258, more than its byte holds.
        {"TRICOLORHEX", Op::Multi, 1, 0xA0, 0, 0, "", true, many, wideOut},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
    // 64 narrow pairs fit: length 130.
    const MatrixCmd narrow = run({"TRICOLORHEX", Op::Multi, 1, 0xA0, 0, 0, "", false, many, many});
    ASSERT_TRUE(narrow.ok());
    // The cast matters where char is signed: 130 would otherwise read back as -126.
    EXPECT_EQ(quint8(narrow.bytes[3]), 130);
    // Five bytes come before the pairs (start, address, command, length, kind), then 64*2 pair
    // bytes and the checksum, 134 in all.
    EXPECT_EQ(narrow.bytes.size(), 5 + 128 + 1);
}

TEST(BinarySceneProtocols, AMultiSwitchRangeOutsideItsListsIsRefused) {
    auto d = matrixRegistry().create(QStringLiteral("TRICOLORHEX"));
    const int in[2] = {1, 2};
    const int out[2] = {3, 4};
    // The last two arguments are the first and last index, both included, so 0 to 2 reaches past a
    // list of two while 1 to 1 is a single pair.
    EXPECT_FALSE(d->getMultiSwitchCmd(1, 0xA0, in, out, 0, 2).ok());
    EXPECT_FALSE(d->getMultiSwitchCmd(1, 0xA0, in, out, -1, 0).ok());
    EXPECT_TRUE(d->getMultiSwitchCmd(1, 0xA0, in, out, 1, 1).ok());
}

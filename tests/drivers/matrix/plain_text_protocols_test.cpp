// Vendor protocols whose only command is a text switch.

#include "drivers/matrix/matrix_cases.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Checks switch-only drivers from three sides: the bytes they build, the limits they report, and
// how they refuse an operation they lack. The table runs each row through the shared case helper.
// The other two tests create drivers by id from the registry and question them directly, so a
// changed id breaks them as surely as a changed format.
TEST(PlainTextProtocols, SwitchRows) {
    // A row gives id, operation, address, signal kind, input, output and expected bytes; a true
    // after the bytes means the request must be refused. Multi rows leave input and output at 0
    // and pass two parallel lists, so {1, 3} and {2, 4} mean 1 to 2 and 3 to 4. The KD row ending
    // in 0, -1 selects an empty range and still gets its frame, "*#". Number formats differ by
    // driver: KD2 writes hexadecimal, turning input 26 into 1A and output 255 into FF.
    const CmdCase rows[] = {
        {"V-TECH", Op::Switch, 1, 0xA0, 1, 2, "0201C"},
        {"V-TECH", Op::Switch, 1, 0xA0, 100, 2, "02100C"},  // pad2 keeps all digits
        {"FLTCH", Op::Switch, 1, 0xA0, 1, 2, "#105V0201"},
        {"FLTCH2", Op::Switch, 1, 0xA0, 1, 2, "#105G0201"},
        {"IWESUN", Op::Switch, 1, 0xA0, 12, 5,
         "\002"
         "0100F1205\003"},
        {"IWESUN", Op::Switch, 1, 0xA1, 12, 5,
         "\002"
         "00F0C05\003"},
        {"IWESUN", Op::Switch, 1, 0xA5, 12, 5, "", true},  // no command for DVI
        {"IWESUN2", Op::Switch, 1, 0xA0, 1, 2, "G02<01\r"},
        {"IWESUN2", Op::Switch, 1, 0xA2, 1, 2, "A02<01\r"},
        {"IWESUN2", Op::Switch, 1, 0xA3, 1, 2, "S02<01\r"},
        {"IWESUN2", Op::Switch, 1, 0xA1, 1, 2, "V02<01\r"},
        {"IWESUN2", Op::Switch, 1, 0xB0, 1, 2, "S02<01\r"},
        {"KD", Op::Switch, 1, 0xA0, 1, 2, "*01N02#"},
        {"KD", Op::Multi, 1, 0xA0, 0, 0, "*01N02;03N04#", false, {1, 3}, {2, 4}},
        {"KD", Op::Multi, 1, 0xA0, 0, 0, "*#", false, {1}, {2}, 0, -1},
        {"KD2", Op::Switch, 1, 0xA0, 1, 2, "*WRNX02Y01--#"},
        {"KD2", Op::Switch, 1, 0xA0, 26, 255, "*WRNXFFY1A--#"},
        {"WM", Op::Switch, 1, 0xA1, 1, 2, "01V01V02"},
        {"WM", Op::Switch, 7, 0xA0, 1, 2, "00V01M02"},
        {"HONEWELL", Op::Switch, 1, 0xA0, 1, 2, "switch 1,2\r\n"},
        {"TRICOLOR2", Op::Switch, 1, 0xA0, 1, 2, "1,2,V"},
        {"TRICOLOR_MM", Op::Switch, 1, 0xA0, 1, 2, "<swit,2,1>"},
        {"JINCAN", Op::Switch, 1, 0xA0, 1, 2, "*2<1!"},
        {"BLACKSON", Op::Switch, 1, 0xA0, 1, 2, "A02[01!"},
        {"BLACKSON", Op::Switch, 0, 0xA2, 1, 2, "*02{01!"},
        {"BLACKSON", Op::Switch, 2, 0xA4, 1, 2, "B02<01!"},
        {"WVSilmicro", Op::Switch, 0, 0xA0, 1, 2, "*02[01!"},
        {"WVSilmicro", Op::Switch, 2, 0xA0, 1, 2, "B02[01!"},
        {"BLACKSON", Op::Switch, 200, 0xA0, 1, 2, "", true},  // no letter for address 200
        {"LINGXUN", Op::Switch, 1, 0xA0, 1, 2, "L1001>002R#"},
        {"LINGXUN", Op::Switch, 1, 0xA2, 1, 2, "L1001>002A#"},
        {"LINGXUN", Op::Multi, 3, 0xA1, 0, 0, "L3001>002V003>004V#", false, {1, 3}, {2, 4}},
        {"Pelco", Op::Switch, 1, 0xA0, 1, 2, "2Ma1#a"},
        {"Infinova", Op::Switch, 1, 0xA0, 1, 2, "2Ma1#a"},
        {"TOP", Op::Switch, 1, 0xA0, 1, 2, "1*2%"},
        {"CINCON", Op::Switch, 1, 0xA0, 1, 2, "AI1O2<!"},
        {"CINCON", Op::Switch, 0, 0xA0, 1, 2, "@I1O2<!"},
        {"Kramer_V", Op::Switch, 1, 0xA0, 1, 2, "**Y2,1!!"},
        {"PearMain", Op::Switch, 1, 0xA0, 1, 2, "A002001031000000B"},
        {"SIMPLYCONNECT", Op::Switch, 0, 0xA0, 1, 2, "(1,2,B)"},
        {"SIMPLYCONNECT", Op::Switch, 1, 0xA0, 1, 2, "(1,2,1,D,B)"},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
}

TEST(PlainTextProtocols, LimitsAndTimeouts) {
    struct Row {
        const char* id;
        int maxPerCmd;
        int timeout;
        bool scenes;
    };
    // KD's 16 and LINGXUN's 32 go with the joined multi-route commands in the table above; a limit
    // of 1 means one command per route.
    const Row rows[] = {
        {"KD", 16, 500, false},    {"KD2", 1, 100, false},   {"LINGXUN", 32, 100, false},
        {"V-TECH", 1, 100, false}, {"Pelco", 1, 100, false},
    };
    for (const Row& r : rows) {
        auto d = matrixRegistry().create(QString::fromLatin1(r.id));
        // Stops the test on an unknown id, since the next lines dereference the driver.
        ASSERT_TRUE(d) << r.id;
        EXPECT_EQ(d->getMaxSwitchsPerCmd(), r.maxPerCmd) << r.id;
        EXPECT_EQ(d->getReplyTimeout(), r.timeout) << r.id;
        EXPECT_EQ(d->supportsScene(), r.scenes) << r.id;
    }
}

TEST(PlainTextProtocols, ASceneRequestToASwitchOnlyProtocolIsNotAvailable) {
    auto d = matrixRegistry().create(QStringLiteral("Pelco"));
    CmdList list;
    const MatrixResult r = d->addCallSceneCmds(1, 5, 0xA0, list);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, matrixCommandNotAvailable());
    // The literal text is compared as well as the function's result, so a changed message fails
    // here even though both sides of the previous check would change together.
    EXPECT_EQ(r.error, QStringLiteral("矩阵协议没有这个操作的命令。"));
    // A refusal must leave the list untouched, or a caller could send part of a command.
    EXPECT_EQ(list.count(), 0);
}

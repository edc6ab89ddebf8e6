// The matrix emulator's framing, protocols and fault switches.

#include "drivers/matrix/matrix_cases.h"
#include "matrix_emulator/matrix_emulator_core.h"

using namespace vx::matrixemu;
using vx::matrix::test::hex;

TEST(MatrixEmulator, FramerCutsEveryProtocolOutOfAStream) {
    Framer f;
    const QByteArray decoder("#@D2#SRC_SEL E1\0", 16);
    const QByteArray stream = "1,2,1,D,V" + hex("96 01 01 04 A0 01 00 3D") + "<1,2,V>" +
                              "\002CMD:H02CS001\003" + decoder + "5,R" + "xx";
    Framer::Result all;
    for (char c : stream) {  // one byte at a time, as a slow serial line delivers
        const Framer::Result r = f.feed(QByteArray(1, c));
        all.frames += r.frames;
        all.noise += r.noise;
    }
    EXPECT_EQ(all.frames, (QByteArrayList{"1,2,1,D,V", hex("96 01 01 04 A0 01 00 3D"), "<1,2,V>",
                                          "\002CMD:H02CS001\003", decoder, "5,R"}));
    EXPECT_EQ(all.noise, "xx");
    EXPECT_TRUE(f.feed("<1,2").frames.isEmpty());
    EXPECT_EQ(f.flush(), "<1,2");
    // A digit run that is not the basic protocol is noise.
    EXPECT_EQ(f.feed("12x").noise, "12x");
}

TEST(MatrixEmulator, ProtocolsChangeAndReportTheRoutes) {
    MatrixEmulatorCore core(16, 16);
    const struct {
        QByteArray frame;
        QByteArray answer;
    } rows[] = {
        {"3,4,1,D,V", "OK\r\n"},
        {"17,4,1,D,V", "ERR\r\n"},  // no input 17
        {"1,S", "OK\r\n"},
        {hex("96 01 01 06 A0 01 00 03 02 44"), hex("96 01 01 01 00")},
        {hex("96 01 01 04 A0 01 00 3E"), {}},  // a wrong check byte is not answered
        {"<5,6,7,8,1,D,V>", "<OK>"},
        {"<6,O>", "IN5->OUT6"},
        {"<2,1,D,O>", "IN1->OUT2"},
        {"<99,O>", "<ERR>"},
        {"<F>", "<F,16,16>"},
        {"\002CMD:H02CS001\003", "\002ERR\003"},  // not logged in
        {"\002CMD:W73594-73594\003", "\002OK\003"},
        {"\002CMD:H09CS011\003", "\002OK\003"},
        {"\002CMD:H09LG\003", "\002OK\003"},
        {"<7,R>", "<ERR>"},                           // no scene 7
        {QByteArray("#@D3#SRC_SEL E2\0", 16), {}},    // decoder 3 shows encoder 2
        {QByteArray("#@Wall#SRC_SEL E2\0", 18), {}},  // an unknown decoder changes nothing
        {QByteArray("#@D17#SRC_SEL E1\0", 17), {}},   // no output 17
    };
    for (const auto& r : rows)
        EXPECT_EQ(core.handleFrame(r.frame, "test").toHex(' '), r.answer.toHex(' '))
            << r.frame.toHex(' ').constData();
    EXPECT_EQ(core.routeOf(4), 3);
    EXPECT_EQ(core.routeOf(2), 1);
    EXPECT_EQ(core.routeOf(6), 5);
    EXPECT_EQ(core.routeOf(8), 7);
    EXPECT_EQ(core.routeOf(9), 11);
    EXPECT_EQ(core.loggedOutMonitors(), QList<int>{9});
    EXPECT_EQ(core.routeOf(3), 2);
    EXPECT_EQ(core.log().filter(QStringLiteral("unknown")).size(), 2);
    // A line for every frame received and sent (and one for the bad check byte).
    EXPECT_EQ(core.log().size(), 2 * int(std::size(rows)));
}

TEST(MatrixEmulator, ScenesStoreAndRecallTheRoutingTable) {
    MatrixEmulatorCore core(8, 8);
    core.handleFrame("1,2,1,D,V", "t");
    EXPECT_EQ(core.handleFrame("<3,S>", "t"), "<OK>");
    core.handleFrame("4,2,1,D,V", "t");
    EXPECT_EQ(core.routeOf(2), 4);
    EXPECT_EQ(core.handleFrame("3,R", "t"), "OK\r\n");
    EXPECT_EQ(core.routeOf(2), 1);
    EXPECT_EQ(core.handleFrame("9,R", "t"), "ERR\r\n");
}

TEST(MatrixEmulator, FaultSwitches) {
    MatrixEmulatorCore core(8, 8);
    core.faults.errors = true;
    EXPECT_EQ(core.handleFrame("<1,2,V>", "t"), "<ERR>");
    EXPECT_EQ(core.handleFrame("\002CMD:W73594-73594\003", "t"), "\002ERR\003");
    core.faults.errors = false;
    core.faults.refuseLogin = true;
    EXPECT_EQ(core.handleFrame("\002CMD:W73594-73594\003", "t"), "\002ERR\003");
    EXPECT_FALSE(core.loggedIn());
    core.faults.silent = true;
    EXPECT_EQ(core.handleFrame("<1,2,V>", "t"), "");
    EXPECT_EQ(core.routeOf(2), 1);  // a silent matrix still switches
}

TEST(MatrixEmulator, KeypadKeysSwitchACameraOntoAMonitor) {
    MatrixEmulatorCore core(16, 16);
    // MON 1 2 ENT, CAM 7 ENT: each key pressed (1) and released (0).
    const int keys[] = {61, 62, 63, 76, 73, 70, 76};
    QByteArrayList frames;
    for (int key : keys) {
        frames << QByteArray("*801K0,") + QByteArray::number(key) + ",1\r";
        frames << QByteArray("*801K0,") + QByteArray::number(key) + ",0\r";
    }
    Framer f;
    const Framer::Result cut = f.feed(frames.join());
    EXPECT_EQ(cut.frames, frames);
    for (const QByteArray& frame : frames)
        EXPECT_TRUE(core.handleFrame(frame, QStringLiteral("udp")).isEmpty());
    EXPECT_EQ(core.routeOf(12), 7);
    EXPECT_TRUE(core.log().contains(QStringLiteral("keypad route 7 -> 12")));
    // A camera beyond the inputs is refused and logged.
    for (int key : {73, 63, 70, 76})
        core.handleFrame(QByteArray("*801K0,") + QByteArray::number(key) + ",1\r",
                         QStringLiteral("udp"));
    EXPECT_EQ(core.routeOf(12), 7);
    EXPECT_TRUE(core.log().last().endsWith(QStringLiteral("refused")));
}

/*
 * Checks the frames and return codes of the wall appearance and logo commands without a device. A
 * scripted channel stands in for the link: it collects queued writes, records sent frames and
 * replies with the lines last given to answer(), which stay in force for further calls until
 * replaced. Writes are compared as exact frame text, reads by their return code and by what they
 * leave in the caller's variable. The codes are not uniform: some reads return a count of fields
 * and others 0, and an ERR reply gives -2 in most reads but -1 for the base map list.
 */
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(WallAppearance, QueuedWritesCarryTheirValues) {
    test::ScriptedChannel ch;
    WallAppearanceCommands wall(ch);
    LogoCommands logos(ch);
    OutputMap map;
    map.values = {3, 1, 2};
    // A TColor keeps red in its lowest byte, while the frame wants red, green, blue, so clRed goes
    // out as 255,0,0.
    wall.writeBackgroundColor(1, colors::clRed);
    wall.writeBackgroundColor(0, 0x804020);  // TColor: blue 0x80, green 0x40, red 0x20
    wall.writeRotation(2);
    // The map is sent as bare values: the leading 3 in the expected frame is the first value, not
    // a count.
    wall.writeOutputMap(map);
    // The first argument of testColor and testMode goes to the end of the frame, and that of
    // testGrid does not appear in it at all.
    wall.testColor(2, 255, 0, 0);
    wall.testGrid(0, 16, 10);
    wall.testMode(1, 3);
    logos.writeLogoEnable(true);
    // Each of the two colours spreads into three fields, so these seven values become eleven in
    // the frame.
    logos.writeChannelLogo({4, 1, 10, 20, colors::clRed, colors::clBlue, true});
    logos.showChannelLogo(4, 1, false);
    EXPECT_EQ(ch.queuedFrames(),
              (QByteArrayList{"<SCOR,1,255,0,0>", "<SCOR,0,32,64,128>", "<wrot,2>", "<wotm,3,1,2>",
                              "<tcol,255,0,0,2>", "<tgrd,16,10>", "<tmod,3,1>", "<wlog,1>",
                              "<wpcd,4,1,10,20,255,0,0,0,0,255,1>", "<spis,4,1,0>"}));
}

TEST(WallAppearance, ReadBackgroundColor) {
    struct Case {
        QByteArrayList lines;
        int result;
        TColor color;
    };
    // The positive result counts the fields of the reply line including its name, five in the
    // first case. 33023 is 0x0080FF: blue 0, green 128, red 255. A bare OK without a colour line
    // counts as refused, like ERR.
    const Case cases[] = {
        {{"RCOR,1,255,128,0", "RCOR,OK"}, 5, 33023},
        {{"RCOR,OK"}, -2, -1},
        {{"ERR"}, -2, -1},
        {{"RCOR,1,255"}, -1, -1},  // too few fields: no colour read, colour untouched
        {{"RCOR,1,255,0x1A,0"}, -1, -1},  // a field that is no decimal number
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        WallAppearanceCommands wall(ch);
        TColor color = -1;
        EXPECT_EQ(wall.readBackgroundColor(1, color), c.result) << c.lines.join('|').constData();
        EXPECT_EQ(color, c.color) << c.lines.join('|').constData();
        EXPECT_EQ(ch.sent, QByteArrayList{"<RCOR,1>"});
        // Exclusive use of the channel must be given back on every path, failed reads included, or
        // later commands would find it held.
        EXPECT_EQ(ch.exclusiveDepth, 0);
    }
}

TEST(WallAppearance, ReadRotationAndOutputMap) {
    struct RotCase {
        QByteArrayList lines;
        int result;
        int value;
    };
    // Success is 0 here, not a field count. The start value 7 shows that a failed read leaves the
    // caller's variable alone, and 0x1A must be refused, not read as hexadecimal or cut to 0.
    for (const RotCase& c : {RotCase{{"RROT,1", "RROT,OK"}, 0, 1}, RotCase{{"RROT,x"}, -1, 7}, RotCase{{"RROT,0x1A"}, -1, 7},
                             RotCase{{"ERR"}, -2, 7}, RotCase{{}, -1, 7}}) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        int value = 7;
        EXPECT_EQ(WallAppearanceCommands(ch).readRotation(value), c.result);
        EXPECT_EQ(value, c.value);
    }

    test::ScriptedChannel ch;
    ch.answer({"ROTM,4,3,2,1", "ROTM,OK"});
    OutputMap map;
    // An old value that must be gone after the read: the map is replaced, not extended.
    map.values = {9};
    WallAppearanceCommands wall(ch);
    // Five fields: the name and four values. As in the write, the leading 4 is a value and not a
    // count.
    EXPECT_EQ(wall.readOutputMap(map), 5);
    EXPECT_EQ(map.values, (QList<qint32>{4, 3, 2, 1}));
    EXPECT_TRUE(wall.hasOutputMap());
    ch.answer({"ERR"});
    EXPECT_EQ(wall.readOutputMap(map), -2);
    // Unlike a failed colour or rotation read, a refused map read empties the caller's map.
    EXPECT_TRUE(map.values.isEmpty());
    EXPECT_FALSE(wall.hasOutputMap());
}

TEST(WallAppearance, AnOversizedOutputMapIsCutAt1024Values) {
    QByteArray line = "ROTM";
    for (int i = 0; i < 2000; ++i)
        line += "," + QByteArray::number(i);
    test::ScriptedChannel ch;
    ch.answer({line, "ROTM,OK"});
    OutputMap map;
    // The result still counts every field received, the name and 2000 values, although only the
    // first 1024 values, 0 to 1023, are kept.
    EXPECT_EQ(WallAppearanceCommands(ch).readOutputMap(map), 2001);
    EXPECT_EQ(map.values.size(), OutputMap::kMaxValues);
    EXPECT_EQ(map.values.last(), 1023);
}

TEST(WallAppearance, ReadRotc) {
    struct Case {
        QByteArray line;
        int result;
        int a, b, c;
    };
    // The first two replies are refused as a whole with -2. In the fourth only the 160 becomes 0
    // and its neighbours stay. The last is too short, yet returns its field count of three.
    const Case cases[] = {
        {"ROTC,1,255,127,255", -2, 0, 0, 0},
        {"ROTC,1,0,127,127", -2, 0, 0, 0},
        {"ROTC,1,50,60,70", 5, 50, 60, 70},
        {"ROTC,1,50,160,70", 5, 50, 0, 70},
        {"ROTC,1,2", 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer({c.line, "ROTC,OK"});
        // Starting at -1 shows that the zeros expected in the failed cases are really written by
        // the read.
        int a = -1, b = -1, cc = -1;
        EXPECT_EQ(WallAppearanceCommands(ch).readRotc(1, a, b, cc), c.result) << c.line.data();
        EXPECT_EQ(std::tuple(a, b, cc), std::tuple(c.a, c.b, c.c)) << c.line.data();
    }
}

TEST(Logos, ReadLogoStateAndChannelLogo) {
    test::ScriptedChannel ch;
    LogoCommands logos(ch);
    bool on = false;
    ch.answer({"RLOG,1", "RLOG,OK"});
    EXPECT_EQ(logos.readLogoEnable(on), 2);
    EXPECT_TRUE(on);
    // A lower-case name with no closing OK line is accepted here. The result is 0, while
    // readLogoEnable returns the field count.
    ch.answer({"rpis,1"});
    bool shown = false;
    EXPECT_EQ(logos.readChannelLogo(1, 0, shown), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ch.sent.last(), QByteArray("<rpis,1,0>"));
    ch.answer({"ERR"});
    EXPECT_EQ(logos.readChannelLogo(1, 0, shown), -2);
    EXPECT_FALSE(logos.hasChannelLogo());
    // Any proper reply proves that the device knows the command: the logo is off here, and the
    // answer is still true.
    ch.answer({"RPIS,0", "RPIS,OK"});
    EXPECT_TRUE(logos.hasChannelLogo());
}

TEST(Logos, UploadSendsPagesWithProgress) {
    test::ScriptedChannel ch;
    ch.answer({"WPID,OK"});
    LogoCommands logos(ch);
    // 1024 bytes make eight pages of 128 bytes, each sent as 256 hex digits and numbered from 1.
    // Progress is the whole percentage after each page, so page 3 of 8 gives 37.
    QByteArray picture(1024, '\0');
    picture[0] = char(0xAB);
    EXPECT_EQ(logos.uploadChannelLogo(picture), 0);
    ASSERT_EQ(ch.sent.size(), 8);
    EXPECT_TRUE(ch.sent[0].startsWith("<wpid,1,AB0000"));
    EXPECT_EQ(ch.sent[0].size(), QByteArray("<wpid,1,>").size() + 256);
    EXPECT_TRUE(ch.sent[7].startsWith("<wpid,8,"));
    EXPECT_EQ(ch.progress, (std::vector<int>{12, 25, 37, 50, 62, 75, 87, 100}));

    EXPECT_EQ(logos.uploadChannelLogo(QByteArray(100, 'x')), -1);  // not whole pages
    EXPECT_EQ(logos.uploadChannelLogo(QByteArray()), 0);
    // With no lines to play back, every page goes unconfirmed.
    ch.answer({});
    ch.sent.clear();
    EXPECT_EQ(logos.uploadChannelLogo(QByteArray(256, 'x')), -1);
    EXPECT_EQ(ch.sent.size(), 1);  // stops at the first unconfirmed page
    // Even a picture of exactly one page fails while the link is not free.
    ch.linkFree = false;
    EXPECT_EQ(logos.uploadChannelLogo(QByteArray(128, 'x')), -1);
}

TEST(Logos, BaseMaps) {
    test::ScriptedChannel ch;
    LogoCommands logos(ch);
    QStringList list;
    ch.answer({"RBMS,1,2,3,4,5,6,7,8,9", "RBMS,OK"});
    EXPECT_EQ(logos.readBaseMaps(list), 0);
    EXPECT_EQ(list.size(), 9);
    // Nine entries are a full set and give 0. With eight the read reports 2.
    ch.answer({"RBMS,1,2,3,4,5,6,7,8", "RBMS,OK"});
    EXPECT_EQ(logos.readBaseMaps(list), 2);
    ch.answer({"RBMS"});
    EXPECT_EQ(logos.readBaseMaps(list), -1);
    ch.answer({"RBML,a,b", "RBML,OK"});
    // This read returns the number of entries, without the name.
    EXPECT_EQ(logos.readBaseMapList(list), 2);
    EXPECT_EQ(list, (QStringList{"a", "b"}));
    EXPECT_TRUE(logos.hasBaseMaps());
    ch.answer({"ERR"});
    EXPECT_EQ(logos.readBaseMapList(list), -1);

    ch.answer({"SBMS,OK"});
    EXPECT_EQ(logos.writeBaseMaps({"1", "2", "3"}), 0);
    EXPECT_EQ(ch.sent.last(), QByteArray("<SBMS,1,2,3>"));
    ch.answer({"err"});
    EXPECT_EQ(logos.writeBaseMaps({"1"}), -1);
    ch.answer({});
    EXPECT_EQ(logos.writeBaseMaps({"1"}), -1);  // the 10 s idle limit
    ch.sent.clear();
    // A comma would split one name into two fields and a > would end the frame early, so such
    // names are refused before anything is sent.
    EXPECT_EQ(logos.writeBaseMaps({"1,2", "3"}), -1);
    EXPECT_EQ(logos.writeBaseMaps({"a>"}), -1);
    EXPECT_TRUE(ch.sent.isEmpty());
}

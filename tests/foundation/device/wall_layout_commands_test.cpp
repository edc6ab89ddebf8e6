/*
 * Checks how wall layouts are turned into frames and read back, using a scripted channel in place
 * of a device. Writes only queue frames, and bad input is refused before it reaches the queue.
 * Reads send a frame and parse the lines given to answer(), which stay in force until replaced, so
 * one reply can serve two calls. Results are checked together with the caller's record, because
 * short replies may fill it in part or not at all.
 */
#include "foundation/device/wall_layout_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// Most values differ from each other, so a field written in the wrong place changes the frame.
Combination sample() {
    Combination c;
    c.timing.hFrontPorch = 88;
    c.timing.deLength = 1920;
    c.timing.pixelreate = 14850;
    c.timing.hActive = 2200;
    c.timing.hPolarity = 1;
    c.timing.vFrontPorch = 4;
    c.timing.deHeight = 1080;
    c.timing.lineRate = 6750;
    c.timing.vActive = 1125;
    c.timing.vPolarity = 1;
    c.timing.vsync = QStringLiteral("60RB");
    c.timing.edgeX = 5;
    c.timing.edgeY = 6;
    c.scrLine = 3;
    c.scrColumn = 4;
    c.scrSubLine = 1;
    c.scrSubColumn = 2;
    c.mode = 8;
    return c;
}

}  // namespace

TEST(WallLayout, QueuedWrites) {
    test::ScriptedChannel ch;
    WallLayoutCommands layout(ch);
    // After the refresh rate, where 60RB is sent as plain 60, come lines, columns, both edges,
    // sub-lines, sub-columns and mode. The wall number 2 closes the frame.
    EXPECT_EQ(layout.writeCombination(2, sample()), 0);
    YxCombination yx;
    yx.timing = sample().timing;
    yx.v1 = 2;
    yx.v2 = 3;
    yx.v3 = 1;
    EXPECT_EQ(layout.writeYxCombination(1, yx), 0);
    // The rows are joined into one frame, while writeYxScreens sends one frame per screen with the
    // wall number in front.
    EXPECT_EQ(layout.writeScreenSettings({{1, 2, 3}, {4, 5, 6}}), 0);
    EXPECT_EQ(layout.writeYxScreens(1, {{1, 640, 480, 7, 8, 0, 0}, {2, 640, 480, 7, 8, 640, 0}}),
              0);
    EXPECT_EQ(layout.writeLayerMode(8, 1), 0);
    EXPECT_EQ(ch.queuedFrames(),
              (QByteArrayList{"<scn2,88,1920,14850,2200,1,4,1080,6750,1125,1,60,3,4,5,6,1,2,8,2>",
                              "<syx1,88,1920,14850,2200,1,4,1080,6750,1125,1,60,2,3,1,1>",
                              "<scn1,1,2,3,4,5,6>", "<syx2,1,1,640,480,7,8,0,0>",
                              "<syx2,1,2,640,480,7,8,640,0>", "<wnum,8,1>"}));
    EXPECT_EQ(ch.queued[0].second, 10000);
    EXPECT_EQ(ch.queued[1].second, 5000);

    EXPECT_EQ(layout.writeScreenSettings({}), -1);
    EXPECT_EQ(layout.writeYxScreens(1, {}), -1);
    Combination odd = sample();
    odd.timing.vsync = QStringLiteral("59.94");
    EXPECT_EQ(layout.writeCombination(0, odd), -1);
    // Still the six frames from above: neither the empty lists nor the rate 59.94 added one.
    EXPECT_EQ(ch.queued.size(), 6u);
}

TEST(WallLayout, ReadCombination) {
    struct Case {
        QByteArray line;
        int result;
        int subLine;
        int mode;
    };
    // The result counts the values without the name, and 16 is the least accepted. With 16 or more
    // but fewer than 18, as in the second case, the sub-lines and the mode keep their old 9.
    const Case cases[] = {
        {"RCN2,88,1920,14850,2200,1,4,1080,6750,1125,1,60,3,4,5,6,1,2,8", 18, 1, 8},
        {"RCN2,88,1920,14850,2200,1,4,1080,6750,1125,1,60,3,4,5,6,1", 16, 9, 9},
        {"RCN2,88,1920,14850,2200,1,4,1080,6750,1125,1,60,3,4,5,6", -1, 9, 9},
        {"RCN2,88,1920", -1, 9, 9},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer({c.line, "RCN2,OK"});
        Combination comb;
        comb.scrSubLine = 9;
        comb.mode = 9;
        EXPECT_EQ(WallLayoutCommands(ch).readCombination(0, comb), c.result) << c.line.data();
        EXPECT_EQ(comb.scrSubLine, c.subLine) << c.line.data();
        EXPECT_EQ(comb.mode, c.mode) << c.line.data();
        // Wall 0 is asked for without a number. Other walls add theirs, as the <rcn2,3> below
        // shows.
        EXPECT_EQ(ch.sent, QByteArrayList{"<rcn2>"});
        if (c.result > 0) {  // a failed read leaves the record as it was
            EXPECT_EQ(comb.timing.deLength, 1920);
            EXPECT_EQ(comb.timing.vsync, QStringLiteral("60"));
            EXPECT_EQ(comb.scrColumn, 4);
            EXPECT_EQ(comb.timing.edgeY, 6);
        }
    }
    test::ScriptedChannel ch;
    ch.answer({});
    Combination comb;
    WallLayoutCommands(ch).readCombination(3, comb);
    EXPECT_EQ(ch.sent, QByteArrayList{"<rcn2,3>"});
}

TEST(WallLayout, IrregularCombinationAndScreens) {
    test::ScriptedChannel ch;
    WallLayoutCommands layout(ch);
    YxCombination yx;
    ch.answer({"RYX1,1,2,3,4,5,6,7,8,9,10,60RB,2,3,1,0", "RYX1,OK"});
    // Fifteen values without the name. Here the rate keeps its suffix, whereas the write cuts it
    // to 60.
    EXPECT_EQ(layout.readYxCombination(0, yx), 15);
    EXPECT_EQ(yx.timing.vsync, QStringLiteral("60RB"));
    EXPECT_EQ(yx.v2, 3);
    EXPECT_EQ(ch.sent.last(), QByteArray("<ryx1>"));
    // The same reply serves this query, which returns 1 or 0 and names wall 0 in its frame, unlike
    // the read.
    EXPECT_EQ(layout.hasYxCombination(0), 1);
    EXPECT_EQ(ch.sent.last(), QByteArray("<ryx1,0>"));
    ch.answer({"Err"});
    EXPECT_EQ(layout.hasYxCombination(0), 0);
    ch.answer({});
    EXPECT_EQ(layout.hasYxCombination(0), 0);

    QStringList lines;
    ch.answer({"RYX2,1,640,480,0,0,7,8", "RYX2,OK"});
    EXPECT_EQ(layout.readYxScreens(1, lines), 0);
    // The closing OK line is handed over too, so one screen gives two lines.
    EXPECT_EQ(lines.size(), 2);
    ch.answer({"Err"});
    EXPECT_EQ(layout.readYxScreens(1, lines), -2);
    // Without the closing OK line the reply is incomplete and gives -1, apart from the -2 of a
    // refusal.
    ch.answer({"RYX2,1"});
    EXPECT_EQ(layout.readYxScreens(1, lines), -1);

    ch.answer({"RNUM,8,1", "RNUM,OK"});
    EXPECT_EQ(layout.readLayerMode(1), 8);
    // The first value is the result, but a reply lacking the second one is refused.
    ch.answer({"RNUM,8", "RNUM,OK"});
    EXPECT_EQ(layout.readLayerMode(1), -1);
}

// Replies whose numbers no controller can report are refused before any arithmetic on them;
// the caller's record stays as it was.

#include "foundation/device/controller_queries.h"
#include "foundation/device/scripted_channel.h"
#include "foundation/device/wall_layout_commands.h"

#include <gtest/gtest.h>

using namespace vx;

// Each refused row spoils one number of an otherwise plausible reply and must come back as exactly
// -1; an accepted reply gives a result above 0.
TEST(ReplyRanges, CombinationsWithImpossibleNumbersAreRefused) {
    struct Case {
        const char* name;
        QByteArrayList lines;
        bool used;
    };
    // The last row marks where refusal ends: its edges of -8 are accepted, although a negative
    // width is not.
    const Case cases[] = {
        {"plain", {"RCN2,88,1920,2200,148,0,4,1080,1125,36,0,60,2,3,0,0,2,2,0", "RCN2,OK"}, true},
        {"huge height", {"RCN2,0,1920,0,0,0,0,675001125,0,0,0,60,2,2,0,0,2", "RCN2,OK"}, false},
        {"negative width", {"RCN2,0,-1920,0,0,0,0,1080,0,0,0,60,2,2,0,0,2", "RCN2,OK"}, false},
        {"huge rows", {"RCN2,0,1920,0,0,0,0,1080,0,0,0,60,2147483647,2,0,0,2", "RCN2,OK"}, false},
        {"huge sub-columns",
         {"RCN2,0,1920,0,0,0,0,1080,0,0,0,60,2,2,0,0,2,99999,0", "RCN2,OK"},
         false},
        {"negative edge", {"RCN2,0,1920,0,0,0,0,1080,0,0,0,60,2,2,-8,-8,2", "RCN2,OK"}, true},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(c.lines);
        Combination comb;
        // A marker set before the read; still finding 7 after a refusal shows that the reply was
        // not partly stored here.
        comb.scrLine = 7;
        const int result = WallLayoutCommands(ch).readCombination(0, comb);
        EXPECT_EQ(result > 0, c.used) << c.name;
        if (!c.used) {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_EQ(comb.scrLine, 7) << c.name;
        }
    }

    // The RYX1 reply is held to limits too: 2147483647 fits an int, yet the read gives -1 and v1
    // stays 0.
    test::ScriptedChannel ch;
    ch.answer({"RYX1,0,1920,0,0,0,0,1080,0,0,0,60,2147483647,1,1", "RYX1,OK"});
    YxCombination yx;
    EXPECT_EQ(WallLayoutCommands(ch).readYxCombination(1, yx), -1);
    EXPECT_EQ(yx.v1, 0);
}

TEST(ReplyRanges, StatusValuesThatDoNotFitAreRefused) {
    struct Case {
        QByteArray line;
        int result;
        int value;
    };
    // The last two fields combine as high * 256 + low, so 3 and 4 give 772. With 100000000 the
    // product would be 25600000000, far past the 2147483647 an int holds; the negative row passes
    // the lower end likewise.
    const Case cases[] = {
        {"RDDR,1,2,3,4", 5, 3 * 256 + 4},
        {"RDDR,1,2,100000000,4", -1, -99},
        {"RDDR,1,2,-100000000,4", -1, -99},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer({c.line, "RDDR,OK"});
        int value = -99;
        EXPECT_EQ(ControllerQueries(ch).readDDR3Status(1, 2, value), c.result) << c.line.data();
        EXPECT_EQ(value, c.value) << c.line.data();
    }
}

TEST(ReplyRanges, LedScreenLinesBeyondAnyWallAreSkipped) {
    struct Case {
        const char* line;
        std::optional<LedScreenValues> screen;
    };
    // A y of -50 is accepted, a width of -1920 is not. The x of 2147483647 fits an int by itself,
    // but adding the width of 1920 to it would overflow.
    const Case cases[] = {
        {"RYX2,1,3,1920,1080,7,8,100,-50", LedScreenValues{3, 1920, 1080, 7, 8, 100, -50}},
        {"RYX2,1,3,x,1080,7,8,100,50", std::nullopt},  // a field that is no number
        {"RYX2,1,3,0x1A,1080,7,8,100,50", std::nullopt},
        {"RYX2,1,3,1920,1080,7,8,100", std::nullopt},  // too short
        {"RYX2,1,3,1920,1080,7,8,2147483647,0", std::nullopt},
        {"RYX2,1,3,-1920,1080,7,8,0,0", std::nullopt},
        {"RYX2,1,3,1920,675001125,7,8,0,0", std::nullopt},
        {"RYX2,1,-2147483648,1920,1080,7,8,0,0", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<LedScreenValues> v = ledScreenFromLine(QString::fromLatin1(c.line));
        // ASSERT ends the test on a mismatch, so past the skip below both optionals hold a value
        // and may be dereferenced.
        ASSERT_EQ(v.has_value(), c.screen.has_value()) << c.line;
        if (!v)
            continue;
        EXPECT_EQ(v->number, c.screen->number) << c.line;
        EXPECT_EQ(v->width, c.screen->width) << c.line;
        EXPECT_EQ(v->height, c.screen->height) << c.line;
        EXPECT_EQ(v->ownerValue1, c.screen->ownerValue1) << c.line;
        EXPECT_EQ(v->ownerValue2, c.screen->ownerValue2) << c.line;
        EXPECT_EQ(v->x, c.screen->x) << c.line;
        EXPECT_EQ(v->y, c.screen->y) << c.line;
    }
}

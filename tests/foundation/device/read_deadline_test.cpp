// Reads that wait for lines with an idle limit end at that limit, counted from their start,
// however many lines of other commands keep arriving; only their own lines restart it.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/manual_clock.h"
#include "foundation/device/reply_wait.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/scripted_channel.h"
#include "foundation/device/wall_layout_commands.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vx;

namespace {

// Lines of another command, one per millisecond of the scripted clock, for far longer than
// any idle limit.
QByteArrayList otherCommandLines(int count) {
    QByteArrayList out;
    for (int i = 0; i < count; ++i)
        out.append("RCIS," + QByteArray::number(i % 2));
    return out;
}

}  // namespace

TEST(ReadDeadline, LinesOfOtherCommandsDoNotHoldAnIdleLimitedReadOpen) {
    struct Case {
        const char* name;
        std::function<int(test::ScriptedChannel&)> read;
        int failure;
        qint64 idleMs;
    };
    const Case cases[] = {
        {"scene read-back",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return SceneCommands(ch).readSceneFromDevice(0, 1, lines);
         },
         -1, 3000},
        {"scene list",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return SceneCommands(ch).readSceneList(0, lines);
         },
         -1, 3000},
        {"LED combination probe",
         [](test::ScriptedChannel& ch) { return WallLayoutCommands(ch).hasYxCombination(0); }, 0,
         3000},
        {"LED screens",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return WallLayoutCommands(ch).readYxScreens(0, lines);
         },
         -1, 3000},
        {"hardware versions",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return ControllerQueries(ch).readHardwareVersions(1, 2, lines);
         },
         -1, 3000},
        {"codec pass-through (two sends)",
         [](test::ScriptedChannel& ch) {
             return CodecPassThrough(ch).sendTMsg("{\"MsgType\":1}", 1, 0).isEmpty() ? -1 : 0;
         },
         -1, 2 * 4000},
    };
    for (const Case& c : cases) {
        test::ScriptedChannel ch;
        ch.answer(otherCommandLines(20000));
        const qint64 start = ch.clock.nowMs();
        EXPECT_EQ(c.read(ch), c.failure) << c.name;
        const qint64 took = ch.clock.nowMs() - start;
        EXPECT_GE(took, c.idleMs) << c.name;
        EXPECT_LT(took, c.idleMs + 100) << c.name;
    }
}

TEST(ReadDeadline, OwnLinesRestartTheIdleLimit) {
    // A long scene arrives slowly: one own line every 2 s, more than the 3 s limit in all.
    test::ScriptedChannel ch;
    QByteArrayList script;
    for (int i = 0; i < 3; ++i) {
        script += otherCommandLines(2000);
        script.append("CALL," + QByteArray::number(i + 1) + ",2,0,0,10,10,0");
    }
    script.append("CALL,OK");
    ch.answer(script);
    QStringList lines;
    EXPECT_EQ(SceneCommands(ch).readSceneFromDevice(0, 1, lines), 0);
    EXPECT_EQ(lines.size(), 4);
}

// A read that comes back empty at once, with no time passing, could not wait (a link that is
// gone, or a device wait asked for on the window's thread): the loops end there instead of
// asking again until their deadline. A read that waited out its time keeps the loop going.
TEST(ReadDeadline, AReadThatCannotWaitEndsTheLoopInsteadOfSpinning) {
    struct Case {
        const char* name;
        bool waits;          // the empty read lets its time pass
        int expectedReads;   // how many reads the loop made
    };
    const Case cases[] = {{"cannot wait", false, 1}, {"waits", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool idleLoop : {false, true}) {
            SCOPED_TRACE(idleLoop ? "readLinesWithIdleLimit" : "collectKeywordReply");
            test::ManualClock clock;
            int reads = 0;
            const LineReader readLine = [&](int waitMs) -> std::optional<QByteArray> {
                ++reads;
                // Without the end at once the loop would spin; a bound keeps this test finite.
                if (c.waits || reads > 1000)
                    clock.advance(qMax(waitMs, 1));
                return std::nullopt;
            };
            if (idleLoop) {
                EXPECT_FALSE(readLinesWithIdleLimit(clock, readLine, 500, 2000,
                                                    [](const QByteArray&) { return LineStep::Stop; }));
            } else {
                EXPECT_TRUE(collectKeywordReply("RCIS", 2000, clock, readLine).isEmpty());
            }
            EXPECT_EQ(reads, c.expectedReads);
        }
    }
}

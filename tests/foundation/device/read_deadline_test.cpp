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

#include <algorithm>
#include <functional>
#include <vector>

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

// What ends the read loops is what a read says, never how fast it came back: a read that says
// it could not wait (a link that is gone, a device wait asked for on the window's thread, a
// stopped sequence) ends the loop at once instead of asking again until the deadline; a read
// that brought nothing without saying so (the lines it found held no frame, or a serial frame
// broken by a gap) leaves the loop reading on, however little time it took.
TEST(ReadDeadline, OnlyAReadThatSaysItCouldNotWaitEndsTheLoopEarly) {
    // One scripted read: a line (taking 1 ms), or nothing after `ms` (-1: the time asked
    // for), or nothing at once from a read that could not wait. The last step repeats.
    struct Step {
        const char* line;
        int ms;
        bool couldNotWait;
    };
    const Step answer{"RCIS,OK", 1, false};
    const Step other{"RTYP,1", 1, false};
    const Step nothingAtOnce{nullptr, 0, false};
    const Step nothingIn1Ms{nullptr, 1, false};
    const Step waitedInVain{nullptr, -1, false};
    const Step cannotWait{nullptr, 0, true};
    struct Case {
        const char* name;
        std::vector<Step> script;
        QByteArray reply;  // of collectKeywordReply ("RCIS", 2000 ms)
        bool stopped;      // readLinesWithIdleLimit (500 ms reads, 2000 ms idle) stopped
        int reads;
        qint64 tookMs;
    };
    const Case cases[] = {
        {"nothing at once, then the answer", {nothingAtOnce, nothingAtOnce, answer}, "OK", true,
         3, 1},
        {"nothing at once or in a millisecond, until the deadline",
         {nothingAtOnce, nothingAtOnce, nothingIn1Ms}, "", false, 2002, 2000},
        {"waited in vain", {waitedInVain}, "", false, 4, 2000},
        {"the link is gone", {cannotWait}, "", false, 1, 0},
        {"the link goes after another command's line", {other, cannotWait}, "", false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool idleLoop : {false, true}) {
            SCOPED_TRACE(idleLoop ? "readLinesWithIdleLimit" : "collectKeywordReply");
            test::ManualClock clock;
            const qint64 start = clock.nowMs();
            int reads = 0;
            const LineReader readLine = [&](int waitMs) -> LineRead {
                const Step& step = c.script[std::min<std::size_t>(reads, c.script.size() - 1)];
                ++reads;
                // A loop that never ends is cut off here so the test stays finite.
                if (reads > 100000)
                    return LineRead::nothingWithoutWaiting();
                clock.advance(step.ms < 0 ? waitMs : step.ms);
                if (step.line)
                    return {QByteArray(step.line)};
                return {std::nullopt, step.couldNotWait};
            };
            if (idleLoop) {
                EXPECT_EQ(readLinesWithIdleLimit(clock, readLine, 500, 2000,
                                                 [](const QByteArray& line) {
                                                     return line == "RCIS,OK" ? LineStep::Stop
                                                                              : LineStep::Ignore;
                                                 }),
                          c.stopped);
            } else {
                EXPECT_EQ(collectKeywordReply("RCIS", 2000, clock, readLine), c.reply);
            }
            EXPECT_EQ(reads, c.reads);
            EXPECT_EQ(clock.nowMs() - start, c.tookMs);
        }
    }
}

// The command families' reads over a link that is gone end at their first read, without any
// time passing, where their idle limits would otherwise be waited out.
TEST(ReadDeadline, FamilyReadsEndAtOnceWhenTheLinkIsGone) {
    struct Case {
        const char* name;
        std::function<int(test::ScriptedChannel&)> read;
        int failure;
    };
    const Case cases[] = {
        {"scene list",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return SceneCommands(ch).readSceneList(0, lines);
         },
         -1},
        {"LED screens",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return WallLayoutCommands(ch).readYxScreens(0, lines);
         },
         -1},
        {"hardware versions",
         [](test::ScriptedChannel& ch) {
             QStringList lines;
             return ControllerQueries(ch).readHardwareVersions(1, 2, lines);
         },
         -1},
        {"codec pass-through",
         [](test::ScriptedChannel& ch) {
             return CodecPassThrough(ch).sendTMsg("{\"MsgType\":1}", 1, 0).isEmpty() ? -1 : 0;
         },
         -1},
        {"device id (a keyword wait)",
         [](test::ScriptedChannel& ch) {
             QString id;
             return ControllerQueries(ch).readDeviceId(id);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedChannel ch;
        ch.linkGone = true;
        const qint64 start = ch.clock.nowMs();
        EXPECT_EQ(c.read(ch), c.failure);
        EXPECT_EQ(ch.clock.nowMs() - start, 0);
        EXPECT_GE(ch.reads, 1);
        EXPECT_LE(ch.reads, 2);  // the pass-through reads once per frame it sends
    }
}

// Reads that wait for lines with an idle limit end at that limit, counted from their start,
// however many lines of other commands keep arriving; only their own lines restart it.

#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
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

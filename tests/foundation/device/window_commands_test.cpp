/*
 * Checks the text frames that WindowCommands queues on a channel, and the way back, where
 * windowFrameInfo and windowFrameGroup read kind, group and window number out of such a frame. The
 * command tests run against a ScriptedChannel, which records each queued frame with its timeout
 * and keeps the delays apart. A command returns 0 when its frame is queued and -1 when it is
 * refused, and a refusal must leave the queue empty. Both directions share one rule: the group is
 * the last number of a frame, and a frame without it means group 0.
 */
#include "foundation/device/window_commands.h"
#include "foundation/device/scripted_channel.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// The crop rectangle is filled in even when crop is false, so a frame without the numbers
// 10,20,30,40 proves that subValid decides and not the rectangle.
WindowPlacement window3(bool crop) {
    WindowPlacement w;
    w.wndId = 3;
    w.channel = 5;
    w.subChannel = 0;
    w.wndRect = Rect(0, 0, 1920, 1080);
    w.subValid = crop;
    w.subRect = Rect(10, 20, 30, 40);
    return w;
}

}  // namespace

TEST(WindowCommands, BuildTheFramesOfTheTable) {
    struct Case {
        const char* name;
        // Selects the other spelling of some commands: a plain open becomes xjck and a plain move
        // xhqh, while the cropped open stays ope2 and size stays size.
        bool brenholt;
        std::function<int(WindowCommands&)> call;
        // Window, channel and sub channel come first, then the window rectangle, then the crop if
        // there is one, then the group unless it is 0. A cropped move in group 3 therefore ends in
        // 10,20,30,40,3.
        QByteArray frame;
        // Queued next to the frame: closing all windows gets 3000 and executing a switch 10000,
        // the other rows 2000.
        int timeout;
    };
    // The calls take the group first but the frame carries it last: closeWindow(4, 7) gives
    // <shut,7,4>, and setWindowZOrder(1, 7, 2) gives <movz,7,2,1>.
    const Case cases[] = {
        {"open group 0", false, [](WindowCommands& c) { return c.openWindow(0, window3(false)); },
         "<open,3,5,0,0,0,1920,1080>", 2000},
        {"open group 2", false, [](WindowCommands& c) { return c.openWindow(2, window3(false)); },
         "<open,3,5,0,0,0,1920,1080,2>", 2000},
        {"open with crop", false, [](WindowCommands& c) { return c.openWindow(0, window3(true)); },
         "<ope2,3,5,0,0,0,1920,1080,10,20,30,40>", 2000},
        {"open OEM", true, [](WindowCommands& c) { return c.openWindow(1, window3(false)); },
         "<xjck,3,5,0,0,0,1920,1080,1>", 2000},
        {"open OEM crop", true, [](WindowCommands& c) { return c.openWindow(0, window3(true)); },
         "<ope2,3,5,0,0,0,1920,1080,10,20,30,40>", 2000},
        {"move", false, [](WindowCommands& c) { return c.moveWindow(0, window3(false)); },
         "<move,3,5,0,0,0,1920,1080>", 2000},
        {"move OEM", true, [](WindowCommands& c) { return c.moveWindow(0, window3(false)); },
         "<xhqh,3,5,0,0,0,1920,1080>", 2000},
        {"move crop", false, [](WindowCommands& c) { return c.moveWindow(3, window3(true)); },
         "<mov2,3,5,0,0,0,1920,1080,10,20,30,40,3>", 2000},
        {"size", true, [](WindowCommands& c) { return c.sizeWindow(0, window3(false)); },
         "<size,3,5,0,0,0,1920,1080>", 2000},
        {"size crop", false, [](WindowCommands& c) { return c.sizeWindow(0, window3(true)); },
         "<siz2,3,5,0,0,0,1920,1080,10,20,30,40>", 2000},
        {"close", false, [](WindowCommands& c) { return c.closeWindow(4, 7); }, "<shut,7,4>", 2000},
        {"close all", false, [](WindowCommands& c) { return c.closeAllWindows(0); }, "<sall>",
         3000},
        {"close all group", false, [](WindowCommands& c) { return c.closeAllWindows(1); },
         "<sall,1>", 3000},
        {"layer", false, [](WindowCommands& c) { return c.setWindowZOrder(1, 7, 2); },
         "<movz,7,2,1>", 2000},
        {"prepare", false, [](WindowCommands& c) { return c.prepareSwitch(); }, "<PRSW>", 2000},
        {"execute", false, [](WindowCommands& c) { return c.executeSwitch(); }, "<ENSW>", 10000},
        {"raw", false, [](WindowCommands& c) { return c.queueRawCommand(2, "wrot,1"); },
         "<wrot,1,2>", 2000},
    };
    for (const Case& c : cases) {
        // A new channel for each row, so a queue size of 1 counts this row's frame alone.
        test::ScriptedChannel ch;
        ch.brenholt = c.brenholt;
        WindowCommands cmds(ch);
        EXPECT_EQ(c.call(cmds), 0) << c.name;
        // Stops the test here, because the next lines index queued[0].
        ASSERT_EQ(ch.queued.size(), 1u) << c.name;
        EXPECT_EQ(ch.queued[0].first, c.frame) << c.name;
        EXPECT_EQ(ch.queued[0].second, c.timeout) << c.name;
    }
}

TEST(WindowCommands, TheEditModeRefusesWindowCommandsButNotTheBatchBrackets) {
    test::ScriptedChannel ch;
    // This flag alone puts the channel in the state that refuses window commands.
    ch.enabled = false;
    WindowCommands cmds(ch);
    EXPECT_EQ(cmds.openWindow(0, window3(false)), -1);
    EXPECT_EQ(cmds.moveWindow(0, window3(false)), -1);
    EXPECT_EQ(cmds.sizeWindow(0, window3(false)), -1);
    EXPECT_EQ(cmds.closeWindow(0, 1), -1);
    EXPECT_EQ(cmds.closeAllWindows(0), -1);
    EXPECT_EQ(cmds.setWindowZOrder(0, 1, 1), -1);
    // The return values alone would not show that a refused command queued nothing.
    EXPECT_TRUE(ch.queued.empty());
    // Execute is called before prepare and both are accepted, so neither depends on the other; the
    // queue keeps the order of the calls.
    EXPECT_EQ(cmds.executeSwitch(), 0);
    EXPECT_EQ(cmds.prepareSwitch(), 0);
    EXPECT_EQ(ch.queuedFrames(), (QByteArrayList{"<ENSW>", "<PRSW>"}));
}

TEST(WindowCommands, RawCommandTextThatWouldBreakTheFrameIsRefused) {
    test::ScriptedChannel ch;
    WindowCommands cmds(ch);
    // An inner > or < would end or open a frame in the wrong place, a carriage return is refused
    // as well, and an empty text holds no command.
    for (const char* text : {"open,1>", "a<b", "x\ry", ""})
        EXPECT_EQ(cmds.queueRawCommand(0, QString::fromLatin1(text)), -1) << text;
    EXPECT_TRUE(ch.queued.empty());
    // A refused text must not cost the waiting time either.
    EXPECT_TRUE(ch.delays.empty());
    EXPECT_EQ(cmds.queueRawCommand(0, "open,1,2"), 0);
    EXPECT_EQ(ch.delays, std::vector<int>{100});  // waits after queuing
}

TEST(WindowFrames, TellTheKindGroupAndWindowOfEveryWindowCommandAndNothingElse) {
    using K = WindowFrameKind;
    struct Row {
        const char* frame;
        // No value means that the frame is no window command, which differs from a window command
        // in group 0.
        std::optional<WindowFrameInfo> info;
    };
    // Where the group stands depends on the command: after seven numbers for a plain placement,
    // after eleven with a crop, after one for shut, after none for sall and after two for movz. So
    // <siz2,...,50,50,4> is group 4 and <shut,5> is group 0. Upper case is understood, and sall
    // reports window 0 because it names no window.
    const Row rows[] = {
        {"<open,1,2,0,0,0,100,100>", WindowFrameInfo{K::Place, 0, 1}},
        {"<open,1,2,0,0,0,100,100,3>", WindowFrameInfo{K::Place, 3, 1}},
        {"<MOVE,7,2,0,0,0,100,100,2>", WindowFrameInfo{K::Place, 2, 7}},
        {"<xhqh,1,2,0,0,0,100,100>", WindowFrameInfo{K::Place, 0, 1}},
        {"<size,2,5,0,0,0,3840,2160>", WindowFrameInfo{K::Place, 0, 2}},
        {"<siz2,1,2,0,0,0,100,100,0,0,50,50,4>", WindowFrameInfo{K::Place, 4, 1}},
        {"<ope2,1,2,0,0,0,100,100,0,0,50,50>", WindowFrameInfo{K::Place, 0, 1}},
        {"<shut,5,1>", WindowFrameInfo{K::Close, 1, 5}},
        {"<shut,5>", WindowFrameInfo{K::Close, 0, 5}},
        {"<sall>", WindowFrameInfo{K::CloseAll, 0, 0}},
        {"<sall,2>", WindowFrameInfo{K::CloseAll, 2, 0}},
        {"<movz,5,1,3>", WindowFrameInfo{K::Layer, 3, 5}},
        {"<open,1,2>", std::nullopt},             // too short for a window
        {"<open,1,2,0,0,0,100,100,x>", std::nullopt},
        {"<open,x,2,0,0,0,100,100>", std::nullopt},  // no window number
        {"<shut,5,1,2,3>", std::nullopt},
        {"<CALL,1>", std::nullopt},
        {"<ENSW>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) {
        const std::optional<WindowFrameInfo> info = windowFrameInfo(QByteArrayView(r.frame));
        EXPECT_EQ(info, r.info) << r.frame;
        // The short form must agree with the full one: <shut,5,1> gives 1, and <ENSW> gives no
        // value instead of 0.
        EXPECT_EQ(windowFrameGroup(QByteArrayView(r.frame)),
                  r.info ? std::optional<int>(r.info->group) : std::nullopt)
            << r.frame;
    }
}

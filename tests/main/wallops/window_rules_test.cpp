// The small rules of the wall window operations: current group, window ids, the drop and
// size rules, new-window placement, screen windows, what commands and records carry, and
// the colours by signal type.

#include "main/wallops/window_rules.h"
#include "main/oplog/operation_log_texts.h"
#include "main/wallops/wall_rights.h"
#include "wall/wall_colors.h"
#include "wall/wall_layout.h"
#include "wall/wall_model.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Checks the wall window rules by running tables of inputs through single functions and comparing
// each result with the expected one. The loops print a row's inputs on failure, because a row has
// no name of its own. Two tests need more than plain values: one sets up a 2 by 3 wall model
// before asking for screen rectangles, the other follows one window into both the placement sent
// on and the log text. A new rule case is normally just another row.
TEST(WindowRules, CurrentGroupFollowsTheTabOnlyWithGroups) {
    struct Case {
        bool hasGroups;
        int tab;
        int group;
    };
    // Without groups the tab is ignored, so tab 2 still gives group 0. With groups the tab is held
    // within 0 to 3: 7 becomes 3 and -1 becomes 0.
    const Case cases[] = {
        {false, 0, 0}, {false, 2, 0}, {true, 0, 0}, {true, 3, 3}, {true, 7, 3}, {true, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(currentWallGroup(c.hasGroups, c.tab), c.group) << c.hasGroups << ' ' << c.tab;
}

TEST(WindowRules, WindowIdByHowTheWindowIsMade) {
    struct Case {
        WndIdSource source;
        int value;
        int freeId;
        int id;
    };
    // Free ignores the value and takes the free id, while ScreenWindow adds 1000 to the value, so
    // 4 gives 1004. Remote keeps a positive value only; 0 and -3 fall back to the free id 2.
    const Case cases[] = {
        {WndIdSource::Free, 9, 3, 3},         {WndIdSource::ChannelMode, 9, 3, 9},
        {WndIdSource::NewWndAction, 5, 1, 5}, {WndIdSource::ScreenWindow, 4, 1, 1004},
        {WndIdSource::Remote, 12, 2, 12},     {WndIdSource::Remote, 0, 2, 2},
        {WndIdSource::Remote, -3, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseWndId(c.source, c.value, c.freeId), c.id) << int(c.source);
}

TEST(WindowRules, NewWindowOnDrop) {
    struct Case {
        bool always, ctrl, windowUnder, newWnd;
    };
    // A drop on an existing window makes no new one unless the always setting or Ctrl asks for it.
    // On empty wall a new window is made even with both off.
    const Case cases[] = {
        {false, false, true, false},
        {false, false, false, true},
        {false, true, true, true},
        {true, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isNewWndDrop(c.always, c.ctrl, c.windowUnder), c.newWnd)
            << c.always << c.ctrl << c.windowUnder;
}

TEST(WindowRules, DrawnSizeAndSendableArea) {
    struct Case {
        Rect r;
        bool tooSmall;
        bool sendable;
    };
    // The two limits differ. A drawn window needs at least 64 by 32, so 63 wide fails at any
    // height and 10 to 41 fails with 31 high. Sending needs only a positive width and height, so
    // 63 by 400 is too small to draw yet still sendable.
    const Case cases[] = {
        {Rect(0, 0, 64, 32), false, true},   {Rect(0, 0, 63, 400), true, true},
        {Rect(10, 10, 500, 41), true, true}, {Rect(5, 5, 5, 100), true, false},
        {Rect(0, 0, 100, -1), true, false},  {Rect(100, 0, 0, 50), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTooSmallDrawn(c.r), c.tooSmall) << c.r.left << ',' << c.r.right;
        EXPECT_EQ(isSendableRect(c.r), c.sendable) << c.r.left << ',' << c.r.right;
    }
}

TEST(WindowRules, NewWindowPlacement) {
    // The values sit around 150, the number of allowed origins per axis (100 to 249). 4000000000
    // does not fit a signed 32-bit int; converted before a remainder is taken, it could turn
    // negative and put the origin below 100.
    for (unsigned r : {0u, 1u, 149u, 150u, 4000000000u}) {
        const QPoint p = newWndOrigin(r, r + 7);
        EXPECT_GE(p.x(), 100);
        EXPECT_LE(p.x(), 249);
        EXPECT_GE(p.y(), 100);
        EXPECT_LE(p.y(), 249);
    }
    // 0.8 screens, halves to even.
    EXPECT_EQ(numberedNewWndSize(1920, 1080), QSize(1536, 864));
    EXPECT_EQ(numberedNewWndSize(1000, 805), QSize(800, 644));
    // An empty screen gives an empty size; no minimum is substituted.
    EXPECT_EQ(numberedNewWndSize(0, 0), QSize(0, 0));
}

TEST(WindowRules, ScreenWindows) {
    WallModel m;
    WallSetup s;
    s.rowCount = 2;
    s.colCount = 3;
    s.combWidth = 1920;
    s.combHeight = 1080;
    setupWall(m, s);
    struct Case {
        int screen;
        bool full;
        std::optional<Rect> rect;
    };
    // Screens count from 1, row by row, so 5 is the second row's middle screen, starting at
    // 1920,1080. Numbers outside 1 to 6 give no rectangle, even with full set. With full, screen 6
    // gives the whole wall, 3 * 1920 by 2 * 1080, instead of its own part.
    const Case cases[] = {
        {0, false, std::nullopt},
        {7, false, std::nullopt},
        {-1, true, std::nullopt},
        {1, false, Rect(0, 0, 1920, 1080)},
        {3, false, Rect(3840, 0, 5760, 1080)},
        {5, false, Rect(1920, 1080, 3840, 2160)},
        {6, true, Rect(0, 0, 5760, 2160)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenWindowRect(m, c.screen, c.full), c.rect) << c.screen;
}

TEST(WindowRules, CommandsAndRecordsCarryTheWindow) {
    WndObj w;
    w.wndId = 4;
    w.channel = 7;
    w.subChannel = 2;
    w.caption = QStringLiteral("DVI-7 - 左上");
    w.wndRect = Rect(100, 50, 900, 650);
    w.subValid = true;
    w.subRect = Rect(0, 0, 960, 540);
    const WindowPlacement p = windowPlacement(w);
    EXPECT_EQ(p.wndId, 4);
    EXPECT_EQ(p.channel, 7);
    EXPECT_EQ(p.subChannel, 2);
    EXPECT_EQ(p.wndRect, w.wndRect);
    EXPECT_TRUE(p.subValid);
    EXPECT_EQ(p.subRect, w.subRect);
    // The group comes from the argument, not from the window. Rect holds edges while the text
    // holds sizes, so 100 to 900 is logged as Width:800 and 50 to 650 as Height:600.
    EXPECT_EQ(oplog::windowText(windowLogValues(3, w)),
              QStringLiteral("Group:3 WndId:4 Caption:DVI-7 - 左上 Channel:7 SubChannel:2 "
                             "Left:100 Top:50 Width:800 Height:600"));
}

TEST(WindowRules, ColoursBySignalType) {
    struct Case {
        SignalType type;
        double hue;  // < 0: grey
    };
    const Case cases[] = {
        {SignalType::VGA, 0.15},     {SignalType::DVI, 0.85},    {SignalType::VIDEO, 0.32},
        {SignalType::HDMI, 0.75},    {SignalType::SDI, 0.62},    {SignalType::sVideo4, 0.45},
        {SignalType::sVideo8, 0.45}, {SignalType::VIDEO8, 0.45}, {SignalType::DECODER, -1},
        {SignalType::NoType, -1},    {SignalType::HDMI4K, -1},
    };
    for (const Case& c : cases) {
        // Only hue varies between coloured types; 0.6 and 0.65 are shared by them all.
        const TColor want = c.hue < 0 ? TColor(0x808080) : hslToColor(c.hue, 0.6, 0.65);
        EXPECT_EQ(wndTypeColor(c.type), want) << int(c.type);
    }
}

TEST(WallRights, WhoMayDoWhat) {
    struct Case {
        WallAction action;
        bool permitNormal;
        bool channelVersion;
        bool allowed;
    };
    // Rows with permitNormal set are all refused. With channelVersion alone, creating a window and
    // changing its layer stay allowed, while closing and numbered windows are refused.
    const Case cases[] = {
        {WallAction::CreateWindow, false, false, true},
        {WallAction::CreateWindow, true, false, false},
        {WallAction::CreateWindow, false, true, true},
        {WallAction::CloseWindow, false, false, true},
        {WallAction::CloseWindow, true, false, false},
        {WallAction::CloseWindow, false, true, false},
        {WallAction::CloseAll, false, true, false},
        {WallAction::CloseAll, true, false, false},
        {WallAction::ChangeLayer, true, false, false},
        {WallAction::ChangeLayer, false, true, true},
        {WallAction::EditProperties, true, false, false},
        {WallAction::NumberedWindow, true, false, false},
        {WallAction::NumberedWindow, false, false, true},
        {WallAction::NumberedWindow, false, true, false},
    };
    for (const Case& c : cases) {
        WallRightsFacts f;
        f.userMode = c.permitNormal ? 2 : 0;
        // Held true in every row, so the results depend only on the user mode and the channel
        // version.
        f.orvaskUserPermit = true;
        f.channelVersion = c.channelVersion;
        EXPECT_EQ(mayRun(c.action, f), c.allowed)
            << int(c.action) << c.permitNormal << c.channelVersion;
    }
}

}  // namespace
}  // namespace vx

// What a controller frame acts on, for the frames the console itself builds for one wall (in
// both command word variants, for every device group), the batch brackets, and frames it
// cannot place on one wall.

#include "foundation/device/frame_walls.h"
#include "foundation/device/scene_commands.h"
#include "foundation/device/scripted_channel.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/window_commands.h"

#include <gtest/gtest.h>
#include <functional>

using namespace vx;

// Each builder's frame is parsed back, so the parser and the command classes cannot drift apart
// unnoticed: 12 builders, 2 word variants and 5 groups give 120 frames, each checked with and
// without its brackets.
TEST(FrameWalls, EveryFrameTheConsoleBuildsForOneWallNamesItsGroup) {
    WindowPlacement plain;
    plain.wndId = 9;
    plain.channel = 3;
    plain.wndRect = Rect(0, 0, 960, 540);
    WindowPlacement cropped = plain;
    // The cropped copy differs from the plain one in its sub-rectangle alone, so the group must be
    // found with and without a crop.
    cropped.subValid = true;
    cropped.subRect = Rect(0, 0, 100, 100);
    // A builder takes the channel and the group as arguments, so one row serves both word variants
    // and the five groups. The window lambdas hold references to the two placements above, which
    // must outlive the table.
    const std::pair<const char*, std::function<int(ControllerChannel&, int group)>> builders[] = {
        {"open", [&](ControllerChannel& c, int g) { return WindowCommands(c).openWindow(g, plain); }},
        {"open cropped",
         [&](ControllerChannel& c, int g) { return WindowCommands(c).openWindow(g, cropped); }},
        {"move", [&](ControllerChannel& c, int g) { return WindowCommands(c).moveWindow(g, plain); }},
        {"size cropped",
         [&](ControllerChannel& c, int g) { return WindowCommands(c).sizeWindow(g, cropped); }},
        {"close", [](ControllerChannel& c, int g) { return WindowCommands(c).closeWindow(g, 9); }},
        {"close all", [](ControllerChannel& c, int g) { return WindowCommands(c).closeAllWindows(g); }},
        {"layer",
         [](ControllerChannel& c, int g) { return WindowCommands(c).setWindowZOrder(g, 9, 1); }},
        {"scene recall", [](ControllerChannel& c, int g) { return SceneCommands(c).callScene(g, 4); }},
        {"scene save", [](ControllerChannel& c, int g) { return SceneCommands(c).saveScene(g, 4); }},
        {"test colour",
         [](ControllerChannel& c, int g) { return WallAppearanceCommands(c).testColor(g, 1, 2, 3); }},
        {"test grid",
         [](ControllerChannel& c, int g) { return WallAppearanceCommands(c).testGrid(g, 1, 2); }},
        {"test mode",
         [](ControllerChannel& c, int g) { return WallAppearanceCommands(c).testMode(g, 1); }},
    };
    for (const bool oem : {false, true}) {
        for (const auto& [name, build] : builders) {
            for (int group = 0; group <= 4; ++group) {
                // Each frame gets a fresh channel: the checks below rely on queued[0] being the
                // frame just built and on nothing else having been queued.
                test::ScriptedChannel ch;
                ch.brenholt = oem;
                ASSERT_EQ(build(ch, group), 0) << name;
                ASSERT_EQ(ch.queued.size(), 1u) << name;
                const QByteArray& frame = ch.queued[0].first;
                // The group must come back exactly as it was passed in, counted from 0, with no
                // device group offset applied.
                EXPECT_EQ(controllerFrameWall(frame), (FrameWall{FrameReach::Wall, group}))
                    << frame.constData();
                // As an operator types it into a plan: without brackets, blanks around.
                const QByteArray typed = QByteArray(" ") + frame.mid(1, frame.size() - 2) + ' ';
                EXPECT_EQ(controllerFrameWall(typed), (FrameWall{FrameReach::Wall, group}))
                    << typed.constData();
            }
        }
    }
}

// A frame that cannot be placed counts as acting on the whole controller. An unknown word, a group
// that is not a number or one field too many therefore widens the reach and is never guessed into
// a wall.
TEST(FrameWalls, BracketsActOnNoWallAndAnythingElseOnTheWholeController) {
    const struct {
        const char* frame;
        // The whole value is compared, so a frame that reaches no single wall must also carry
        // group 0.
        FrameWall wall;
    } rows[] = {
        {"<PRSW>", {FrameReach::Brackets, 0}},
        {"<ensw>", {FrameReach::Brackets, 0}},
        {"<ENSW,2>", {FrameReach::Controller, 0}},      // brackets take no group
        {"<rinp,1>", {FrameReach::Controller, 0}},      // an input's settings
        {"<scn2,1,2,3>", {FrameReach::Controller, 0}},  // the wall layout, by the administrator
        {"<call>", {FrameReach::Controller, 0}},        // a known word in another shape
        {"<call,4,x>", {FrameReach::Controller, 0}},
        {"<open,9,3,0,0,0,960,540,0>", {FrameReach::Controller, 0}},
        {"<sren,4,name,3>", {FrameReach::Wall, 3}},
        {"<RLST,2>", {FrameReach::Wall, 2}},
        {"", {FrameReach::Controller, 0}},
        {"\x3c\x3e", {FrameReach::Controller, 0}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(controllerFrameWall(QByteArray(r.frame)), r.wall) << r.frame;
    // Device groups count from 1 and wall groups from 0, so 4 becomes 3. Device group 0 also lands
    // on wall 0, which means the mapping cannot be reversed.
    EXPECT_EQ(wallGroupOfDeviceGroup(0), 0);
    EXPECT_EQ(wallGroupOfDeviceGroup(1), 0);
    EXPECT_EQ(wallGroupOfDeviceGroup(4), 3);
}

// The rules the connection applies to what it read: the canvas shape of a group, which
// groups count, and how a device result is judged.

#include "foundation/ui/prompt.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "main/connection/wall_setup_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vx;

namespace {

// Gives each field its own value, so a swapped pair (rows and columns, width and height, edgeX and
// edgeY) changes a result the test compares instead of passing unnoticed.
WallGroupGeometry geometry() {
    WallGroupGeometry g;
    g.rows = 4;     // ScrLine
    g.columns = 3;  // ScrColumn
    g.subRows = 2;
    g.subColumns = 5;
    g.screenWidth = 1920;
    g.screenHeight = 1080;
    g.edgeX = 7;
    g.edgeY = 9;
    return g;
}

// Each case runs the same geometry through wallSetupFor with another rotation or set of display
// options. The counts are expected to be the same in every case, so neither rotation nor the logic
// size may swap them.
TEST(WallSetupRules, ShapeOfTheCanvas) {
    struct Case {
        const char* name;
        int rotation;
        WallDisplayOptions display;
        int combWidth, combHeight, spcW, spcH, fullWidth, fullHeight;
        bool fullMode;
    };
    WallDisplayOptions logic;
    logic.useLogicScreenSize = true;
    logic.fullWidth = 5000;
    logic.fullHeight = 3000;
    logic.fullMode = true;
    WallDisplayOptions logicRotated = logic;
    // Rotation 3 swaps the screen size and the gaps: 1920x1080 with 7 and 9 becomes 1080x1920 with
    // 9 and 7. With the logic screen size the gap moves into the cell instead, 1920 + 7 = 1927 and
    // 1080 + 9 = 1089, and the spacing is 0. Rotation 1 then changes nothing.
    const std::vector<Case> cases{
        {"plain", 0, {}, 1920, 1080, 7, 9, 0, 0, false},
        {"rotated", 3, {}, 1080, 1920, 9, 7, 0, 0, false},
        {"logic", 0, logic, 1927, 1089, 0, 0, 5000, 3000, true},
        {"logic ignores rotation", 1, logicRotated, 1927, 1089, 0, 0, 5000, 3000, true},
    };
    for (const Case& c : cases) {
        // The bottom monitor is switched on in every case, to show that its two values come
        // through whatever the rotation and size mode.
        WallDisplayOptions d = c.display;
        d.bottomMonitor = true;
        d.bottomMonitorCount = 2;
        const WallSetup s = wallSetupFor(geometry(), c.rotation, d);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.rowCount, 3);  // the screen columns
        EXPECT_EQ(s.colCount, 4);  // the screen rows
        EXPECT_EQ(s.subRowCount, 2);
        EXPECT_EQ(s.subColCount, 5);
        EXPECT_EQ(s.combWidth, c.combWidth);
        EXPECT_EQ(s.combHeight, c.combHeight);
        EXPECT_EQ(s.combSpcW, c.spcW);
        EXPECT_EQ(s.combSpcH, c.spcH);
        EXPECT_EQ(s.fullWidth, c.fullWidth);
        EXPECT_EQ(s.fullHeight, c.fullHeight);
        EXPECT_EQ(s.fullMode, c.fullMode);
        EXPECT_TRUE(s.bottomMonitor);
        EXPECT_EQ(s.bottomMonitorCount, 2);
    }
}

// A group counts when the device reports it valid and the permit lets it through; a device without
// groups has group 0 alone.
TEST(WallGroups, WhichGroupsCount) {
    struct Case {
        const char* name;
        bool hasGroups;
        std::array<bool, 4> deviceValid;
        GroupPermit permit;
        std::array<bool, 4> expected;
    };
    // Bit g of the mask stands for group g, so 0b0110 leaves groups 1 and 2. The third permit
    // value hides all four groups when the first is false, but loses to the mask when the first is
    // true. A default permit restricts nothing.
    const std::vector<Case> cases{
        {"no groups", false, {true, true, true, true}, {}, {true, false, false, false}},
        {"groups", true, {true, false, true, true}, {}, {true, false, true, true}},
        {"hidden by the settings",
         true,
         {true, true, true, true},
         {false, 0, true},
         {false, false, false, false}},
        {"user mask",
         true,
         {true, true, true, true},
         {true, 0b0110, false},
         {false, true, true, false}},
        {"mask ignored without groups",
         false,
         {true, true, true, true},
         {true, 0, false},
         {true, false, false, false}},
        {"permit wins over hiding",
         true,
         {true, true, true, true},
         {true, 0b0001, true},
         {true, false, false, false}},
    };
    for (const Case& c : cases) {
        ControllerInfo info;
        info.hasGroups = c.hasGroups;
        info.deviceGroupValid = c.deviceValid;
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(isGroupValid(g, info, c.permit), c.expected[size_t(g)])
                << c.name << " group " << g;
        // An index just outside 0 to 3 is refused in every case, even where all four groups are
        // valid.
        EXPECT_FALSE(isGroupValid(-1, info, c.permit));
        EXPECT_FALSE(isGroupValid(4, info, c.permit));
    }
    // The device counts groups from 1, so index 2 becomes 3; without groups the number is 0
    // whatever the index.
    EXPECT_EQ(deviceGroupNo(2, true), 3);
    EXPECT_EQ(deviceGroupNo(2, false), 0);
}

TEST(WallGroups, TabsShowTheValidGroups) {
    using Flags = std::array<bool, kWallGroupCount>;
    struct Case {
        const char* name;
        Flags valid;
        int current;
        Flags visible;
        bool bar;
        int selected;
    };
    // The current tab stays if its group is still valid, otherwise the first valid group is
    // selected: with 0 and 2 valid, 1 falls back to 0. With none valid the selection is also 0, so
    // it alone doesn't prove that group 0 can be shown.
    const std::vector<Case> cases{
        {"no groups: one tab, no tab row",
         {true, false, false, false},
         3,
         {true, false, false, false},
         false,
         0},
        {"all four", {true, true, true, true}, 2, {true, true, true, true}, true, 2},
        {"the selected group went away",
         {true, false, true, false},
         1,
         {true, false, true, false},
         true,
         0},
        {"group 0 hidden by the settings",
         {false, true, true, false},
         0,
         {false, true, true, false},
         true,
         1},
        // A user none of whose groups is known: no tab, and no wall either.
        {"none valid", {false, false, false, false}, 1, {false, false, false, false}, false, 0},
    };
    // An empty name gets the default caption, numbered from 1; captions are filled in for hidden
    // groups too.
    const std::array<QString, kWallGroupCount> names{QString(), QStringLiteral("Hall"), QString(),
                                                     QString()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GroupTabs tabs = planGroupTabs(c.valid, names, c.current);
        EXPECT_EQ(tabs.visible, c.visible);
        EXPECT_EQ(tabs.barVisible, c.bar);
        EXPECT_EQ(tabs.current, c.selected);
        EXPECT_EQ(tabs.noWall, c.visible == Flags{});
        EXPECT_EQ(tabs.captions[0], QStringLiteral("大屏幕1"));
        EXPECT_EQ(tabs.captions[1], QStringLiteral("Hall"));
    }
}

TEST(WallGroups, CheckDeviceResult) {
    std::vector<PromptRequest> asked;
    // Records each prompt and answers with its default button, so no dialog waits for a person.
    // The service it replaces is kept for the end of the test.
    auto previous =
        setPromptService(std::make_shared<FunctionPromptService>([&asked](const PromptRequest& r) {
            asked.push_back(r);
            return r.defaultButton;
        }));
    struct Case {
        int code;
        bool show;
        bool result;
        const char* text;
    };
    // Zero and positive codes succeed without a prompt. Of the negative ones, -2 has its own text
    // and -1 and -7 share the general one. With show false the failure is still returned, but
    // nothing is asked.
    const std::vector<Case> cases{
        {0, true, true, nullptr},
        {12, true, true, nullptr},
        {-2, false, false, nullptr},
        {-2, true, false, "该设备不支持此功能！"},
        {-1, true, false, "从设备中读取信息失败，请检查设备状态和通讯设置！"},
        {-7, true, false, "从设备中读取信息失败，请检查设备状态和通讯设置！"},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(checkDeviceResult(c.code, c.show), c.result) << c.code;
        if (c.text) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].kind, PromptKind::Error);
            EXPECT_EQ(asked[0].text, QString::fromUtf8(c.text));
        } else {
            EXPECT_TRUE(asked.empty());
        }
    }
    // The recording service writes into the local `asked`, so it must not stay installed once this
    // test returns.
    setPromptService(previous);
}

}  // namespace

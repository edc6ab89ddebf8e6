/*
 * Checks the plain functions behind the wall settings dialogs, without any window: protocol
 * filter, list columns, serial ports, lamp interval, cell numbering and the "id=value" lines of
 * the editors. They take and return strings, lists and numbers, so each test compares results with
 * a table or a short literal list. The number grid and the value lines go through several calls in
 * a row, where each check builds on the state the one before left.
 */
#include "drivers/panels/wall_settings_rules.h"
#include "drivers/panels/large_scr_registry.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::wallcfg;

namespace {

TEST(WallSettingsRules, FilterOffersListedProtocolsOnly) {
    const QString filter = defaultLargeScrFilter();
    // The filter compares ids with their letter case, so "korvane" is not offered although
    // "Korvane" is.
    const struct {
        const char* id;
        bool offered;
    } cases[] = {
        {"Custom", true}, {"Korvane", true},    {"KTC", true},       {"Virtual", false},
        {"DT", false},    {"OrvaskDLP", false}, {"OrvaskNS", false}, {"korvane", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(passesFilter(QString::fromLatin1(c.id), filter), c.offered) << c.id;
    EXPECT_TRUE(passesFilter(QStringLiteral("Virtual"), QString()));
    // With an empty filter (Ctrl held) every registered protocol is offered.
    int offered = 0;
    for (int i = 0; i < largeScrRegistrySize(); ++i)
        offered += passesFilter(largeScrClassId(*getLargeScrClass(i)), QString()) ? 1 : 0;
    EXPECT_EQ(offered, largeScrRegistrySize());
}

TEST(WallSettingsRules, ProtocolListColumns) {
    // The pairs stand on both sides of each step: up to 10 items one column, up to 23 two, up to
    // 30 three, and four from 31.
    const std::pair<int, int> cases[] = {{1, 1},  {10, 1}, {11, 2}, {23, 2},
                                         {24, 3}, {30, 3}, {31, 4}, {96, 4}};
    for (const auto& [items, columns] : cases)
        EXPECT_EQ(protocolListColumns(items), columns) << items;
}

TEST(WallSettingsRules, PortsAndLampInterval) {
    // Names are trimmed, blank ones dropped and repeated ones kept once. The main port gets no
    // special place: the result is sorted as text.
    EXPECT_EQ(mergeComPorts(QStringLiteral(" COM3 "),
                            {QStringLiteral("COM1"), QStringLiteral("COM3"), QString(),
                             QStringLiteral(" COM10"), QStringLiteral("  ")}),
              (QStringList{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(mergeComPorts(QString(), {QStringLiteral("com2"), QStringLiteral("COM1")}),
              (QStringList{"COM1", "com2"}));
    EXPECT_EQ(lampMinutes(0, 5), 10);
    // 2 hours and 30 minutes are 150 minutes, above the minimum of 10 and so left as they are.
    EXPECT_EQ(lampMinutes(2, 30), 150);
}

TEST(WallSettingsRules, DialogNumberingPerMode) {
    const QStringList custom = {QStringLiteral("2.3=77"), QStringLiteral("1.1=x")};
    const struct {
        LargeScreenIdMode mode;
        int row, col;
        int id;
    } cases[] = {
        {LargeScreenIdMode::lmRCS, 2, 3, 7},     {LargeScreenIdMode::lmCRS, 2, 3, 6},
        {LargeScreenIdMode::lmRCM, 2, 3, 23},    {LargeScreenIdMode::lmCRM, 2, 3, 32},
        {LargeScreenIdMode::lmCustom, 2, 3, 77}, {LargeScreenIdMode::lmCustom, 1, 1, 1},
    };
    // A custom entry that is no number, as "1.1=x", falls back to the count along the rows, here
    // 1.
    for (const auto& c : cases)
        EXPECT_EQ(cellIdOfDialog(c.mode, custom, c.row, c.col, 2, 4), c.id)
            << static_cast<int>(c.mode) << " " << c.row << "." << c.col;
    EXPECT_EQ(idPatternText(LargeScreenIdMode::lmCRS), QStringLiteral("1 3 5\r\n2 4 6"));
    EXPECT_TRUE(idPatternText(LargeScreenIdMode::lmCustom).isEmpty());
}

TEST(WallSettingsRules, CustomNumberGrid) {
    // Cells without a usable entry get their number along the rows: "bad" becomes 3 and the
    // missing 2.2 becomes 4. The keys count from 1, the grid from 0.
    auto grid = idCustomGrid({QStringLiteral("1.2=9"), QStringLiteral("2.1=bad")}, 2, 2);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], (std::vector<QString>{"1", "9"}));
    EXPECT_EQ(grid[1], (std::vector<QString>{"3", "4"}));
    EXPECT_EQ(idCustomLines(grid), (QStringList{"1.1=1", "1.2=9", "2.1=3", "2.2=4"}));
    grid[1][1] = QStringLiteral("9");
    // No result at all is returned when one number is wrong, so a grid is never stored in part.
    // Equal, negative and non-numeric values are all refused.
    EXPECT_FALSE(idCustomLines(grid));  // two equal numbers
    grid[1][1] = QStringLiteral("-1");
    EXPECT_FALSE(idCustomLines(grid));
    grid[1][1] = QStringLiteral("x");
    EXPECT_FALSE(idCustomLines(grid));
}

TEST(WallSettingsRules, ValueEditors) {
    const QStringList ids = {"1", "2", "3", "4"};
    // The ids decide which lines exist and in what order: missing ones are added empty, and "9=x"
    // is dropped because no id 9 is given.
    QStringList lines = valueLines(ids, {QStringLiteral("2=10.0.0.2"), QStringLiteral("9=x")});
    EXPECT_EQ(lines, (QStringList{"1=", "2=10.0.0.2", "3=", "4="}));
    // With true the values must be addresses, so 300 is too large for a part; with false they must
    // be numbers, so "5a" goes. The line itself stays, emptied.
    EXPECT_EQ(cleanedValueLines({QStringLiteral("1= 10.0.0.1 "), QStringLiteral("2=10.0.0.300"),
                                 QStringLiteral("3=abc")},
                                true),
              (QStringList{"1=10.0.0.1", "2=", "3="}));
    EXPECT_EQ(cleanedValueLines({QStringLiteral("1= 5"), QStringLiteral("2=5a")}, false),
              (QStringList{"1=5", "2="}));

    autoNumberBelow(lines, 0, QStringLiteral("5"), QString());
    EXPECT_EQ(lines, (QStringList{"1=5", "2=6", "3=7", "4=8"}));
    // The same value as stored (any letter case) changes nothing; text fills nothing below.
    autoNumberBelow(lines, 1, QStringLiteral("6"), QStringLiteral("6"));
    autoNumberBelow(lines, 2, QStringLiteral("x"), QStringLiteral("7"));
    EXPECT_EQ(lines, (QStringList{"1=5", "2=6", "3=x", "4=8"}));
}

}  // namespace

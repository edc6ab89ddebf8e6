/*
 * Checks that cell titles, the stay-on-top flag and disabled screens survive a save and a load,
 * and how the text of a cell's label is picked. Each WndMgr gets its grid before it is saved from
 * or loaded into, and its slot in the array passed to save and load is its group number. The label
 * tests hand a filled CellLabelInput straight to cellLabel; the last test takes its title from a
 * CellTitles first.
 */
#include "main/cells/cell_titles.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

WallSetup grid(int rows, int cols) {
    WallSetup s;
    s.rowCount = rows;
    s.colCount = cols;
    s.combWidth = 1920;
    s.combHeight = 1080;
    return s;
}

TEST(CellTitles, GroupZeroUsesTheBareWordsAndGroupOneItsNumber) {
    test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("Config.ini"));
    WndMgr c0, c1;
    c0.setupWall(grid(2, 3));
    c1.setupWall(grid(1, 2));
    CellTitles titles;
    titles.setTitle(0, cellTitleKey(2, 1), QStringLiteral("Desk, left"));
    titles.setTitle(1, ledTitleKey(0), QStringLiteral("LED one"));
    titles.setStayOnTop(true);
    c0.setScreenEnabled(1, 0, false);
    {
        EncryptIniFile ini(file, false);
        // Slot 0 goes to CellValid and Title, slot 1 to CellValid1 and Title1. Groups without a
        // wall are passed as null.
        titles.save(ini, {&c0, &c1, nullptr, nullptr});
        ini.updateFile();
    }
    const EncryptIniFile ini(file, false);
    EXPECT_TRUE(
        ini.readBool(QStringLiteral("CellTitle"), QStringLiteral("CellTitleStayOnTop"), false));
    // The default is the opposite of the expected value, so a missing key fails the check.
    EXPECT_FALSE(ini.readBool(QStringLiteral("CellValid"), QStringLiteral("1_0"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("CellValid"), QStringLiteral("0_0"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("CellValid1"), QStringLiteral("1_0"), false));
    // The quotes enclose the whole key=title pair, not the title alone.
    EXPECT_EQ(ini.readString(QStringLiteral("CellTitle"), QStringLiteral("Title")),
              QStringLiteral("\"2_1=Desk, left\""));
    EXPECT_EQ(ini.readString(QStringLiteral("CellTitle"), QStringLiteral("Title1")),
              QStringLiteral("\"LED0=LED one\""));

    WndMgr d0, d1;
    d0.setupWall(grid(2, 3));
    d1.setupWall(grid(1, 2));
    CellTitles back;
    back.load(ini, {&d0, &d1, nullptr, nullptr});
    EXPECT_TRUE(back.stayOnTop());
    EXPECT_TRUE(d0.cellTitleStayOnTop());
    EXPECT_FALSE(d0.isScreenEnabled(1, 0));
    EXPECT_TRUE(d0.isScreenEnabled(0, 1));
    EXPECT_EQ(back.title(0, cellTitleKey(2, 1)), QStringLiteral("Desk, left"));
    // Saved as LED0 and found as led0: the lookup ignores case.
    EXPECT_EQ(back.title(1, QStringLiteral("led0")), QStringLiteral("LED one"));
}

TEST(CellLabel, TitlesMonitorsAndLedNumbers) {
    struct Row {
        const char* name;
        CellLabelInput in;
        const char16_t* id;
    };
    auto input = [](int row, int col, int screenId) {
        CellLabelInput in;
        in.row = row;
        in.col = col;
        in.screenId = screenId;
        in.groupRows = 3;
        return in;
    };
    CellLabelInput monitor = input(2, 1, 9);
    // Row 2 is the last of the three group rows, so the flag takes effect and screen id 9 is not
    // shown. notMonitorRow below sets the same flag in row 1 and keeps its id.
    monitor.bottomMonitor = true;
    CellLabelInput titledMonitor = monitor;
    titledMonitor.title = QStringLiteral("Ops");
    // The expected label 5 cannot come from the screen id, which is 0 here.
    CellLabelInput led = input(4, 0, 0);
    led.irregular = true;
    CellLabelInput notMonitorRow = input(1, 1, 5);
    notMonitorRow.bottomMonitor = true;
    const Row rows[] = {
        {"screen id", input(0, 1, 2), u"2"},
        {"bottom monitor row", monitor, u"监视器2"},
        {"title wins", titledMonitor, u"Ops"},
        {"led number", led, u"5"},
        {"other rows keep the id", notMonitorRow, u"5"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(cellLabel(r.in).id, QString::fromUtf16(r.id)) << r.name;

    CellLabelInput cz = input(0, 0, 1);
    cz.styleCZ = true;
    const CellLabel l = cellLabel(cz);
    EXPECT_EQ(l.size, 22);
    EXPECT_EQ(l.fontColor, 0x808080);
    EXPECT_FALSE(cellLabel(input(0, 0, 1)).size);
}

TEST(CellTitles, AnEmptyTitleShowsTheIdAgain) {
    CellTitles t;
    t.setTitle(0, cellTitleKey(0, 0), QStringLiteral("Front"));
    t.setTitle(0, cellTitleKey(0, 0), QString());
    CellLabelInput in;
    in.screenId = 7;
    in.title = t.title(0, cellTitleKey(0, 0));
    EXPECT_EQ(cellLabel(in).id, QStringLiteral("7"));
    // The empty title replaces the text under its key but leaves the line in place.
    EXPECT_EQ(t.lines(0).size(), 1);
}

}  // namespace

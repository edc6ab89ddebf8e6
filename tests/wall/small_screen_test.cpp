// Small-screen groups: layout around the wall and persistence in an INI file.

#include "foundation/ini/ini_file.h"
#include "testsupport/temp_data_root.h"
#include "wall/small_screen_layout.h"
#include "wall/small_screen_store.h"
#include "wall/wall_geometry.h"
#include "wall/wall_layout.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Makes the group active and fills it with rows x cols screens. The INI file is empty, so the
// screens hold default values. The group number must exist, since the pointer is used without a
// check.
SmallScrGroup& makeGroup(WallModel& m, int group, int rows, int cols) {
    IniFile empty;
    SmallScrGroup& g = *m.getSmallScrGroup(group);
    g.active = true;
    resizeSmallScrGroup(m, group, rows, cols, empty);
    return g;
}

// The group has two rows but its cells are sized as if there were three, so a short column does
// not grow to fill the wall's height.
TEST(SmallScrLayoutTest, SideGroupCellsAssumeAtLeastThreeCells) {
    WallModel m;
    m.view.dispRate = 0.75;  // the wall is 900 pixels high
    updateLayout(m);
    makeGroup(m, 0, 2, 1);
    const SmallScrCellSize cs = getSmallScrCellSize(m, 0);
    EXPECT_EQ(cs.height, 279);  // round(900 / 2.9 x 0.9)
    EXPECT_EQ(cs.gap, 31);
    EXPECT_EQ(cs.width, 372);  // 4:3 of 279
    // The group's own rate scales the cell but not the gap: 279 x 0.5 = 139.5 becomes 140, while
    // the gap stays 31.
    m.getSmallScrGroup(0)->dispRate = 0.5;
    EXPECT_EQ(getSmallScrCellSize(m, 0).height, 140);  // 139.5 to even
    EXPECT_EQ(getSmallScrCellSize(m, 0).gap, 31);
    EXPECT_EQ(getSmallScrCellSize(m, 4).width, 0);  // free groups have no cells
    EXPECT_EQ(getSmallScrCellSize(m, 1).width, 0);  // inactive
}

// A fresh group uses its default cell size of 1024 x 768. A height of 0 cannot be divided by, so a
// fixed 4:3 takes its place.
TEST(SmallScrLayoutTest, AspectFallsBackToFourThirds) {
    SmallScrGroup g;
    EXPECT_DOUBLE_EQ(getSmallScrAspect(g), 1024.0 / 768);
    g.cellHeight = 0;
    EXPECT_DOUBLE_EQ(getSmallScrAspect(g), 4.0 / 3.0);
}

TEST(SmallScrLayoutTest, GroupsSitAroundTheWallAndWidenTheContent) {
    WallModel m;
    m.view.dispRate = 0.5;  // wall client 800 x 600
    updateLayout(m);
    makeGroup(m, 0, 2, 2);
    makeGroup(m, 3, 1, 3);
    SmallScrGroup& free = makeGroup(m, 4, 1, 2);
    // A free screen is placed in wall units, so at zoom 0.5 its client rectangle is half as large:
    // (2000, 100, 2400, 400) becomes (1000, 50, 1200, 200). It has to be set before the rectangles
    // are updated.
    free.items[0]->freeRect = Rect(2000, 100, 2400, 400);
    m.smallScrVisible = true;
    updateSmallScrRects(m);
    const SmallScrCellSize left = getSmallScrCellSize(m, 0);
    // The arguments are group, row and column. Column 1 of two is the one next to the wall, which
    // starts at x 0, so its right side is at minus the gap.
    const SmallScr& l11 = *m.findSmallScr(0, 0, 1);
    EXPECT_EQ(l11.scrRect.right, -left.gap);  // the inner column ends a gap left of the wall
    EXPECT_EQ(l11.scrRect.width(), left.width);
    const SmallScr& b = *m.findSmallScr(3, 0, 0);
    EXPECT_EQ(b.scrRect.top, 600 + getSmallScrCellSize(m, 3).gap);
    EXPECT_EQ(m.findSmallScr(4, 0, 0)->scrRect, Rect(1000, 50, 1200, 200));
    // The second free screen was given no rectangle. It gets none on the canvas either, and so
    // cannot stretch the content.
    EXPECT_TRUE(isNullRect(m.findSmallScr(4, 0, 1)->scrRect));  // not placed

    const Rect c = WallGeometry(m).getContentRect();
    // The left group reaches two cells and two gaps beyond the wall. These are client pixels, so
    // dividing by the zoom of 0.5 turns them into wall units.
    EXPECT_EQ(c.left, -static_cast<int>(std::nearbyint(2 * (left.width + left.gap) / 0.5)));
    EXPECT_EQ(c.right, 2400);  // the free screen
    EXPECT_GT(c.bottom, 1200);
    m.smallScrVisible = false;
    // Hidden small screens do not count: the content shrinks back to the bare wall although the
    // groups are still active.
    EXPECT_EQ(WallGeometry(m).getContentRect(), Rect(0, 0, 1600, 1200));
}

TEST(SmallScrStoreTest, ValueRoundTripKeepsEveryField) {
    SmallScr s;
    s.scrGroup = 4;
    s.col = 2;
    // The title holds both a comma and quotation marks, the characters that would break the
    // comma-separated value if they were not quoted.
    s.title = QStringLiteral("监视器 \"A\", left");
    s.chlColor = colors::clRed;
    s.titleColor = 0x123456;
    s.backColor = colors::clDefault;
    s.scrType = 3;
    s.outPort = 17;
    s.freeRect = Rect(100, 200, 500, 500);
    s.inputNo = 9;
    s.subNo = -2;
    s.note = QStringLiteral("note");
    const QString value = smallScrValue(s);
    // Quotation marks inside the title are doubled. Colours with a name are written by name,
    // others as $ and eight hex digits. The type 3 and the port 17 follow.
    EXPECT_TRUE(value.startsWith(
        QStringLiteral("\"监视器 \"\"A\"\", left\",clRed,$00123456,clDefault,3,17,")));
    SmallScr back;
    applySmallScrValue(back, value);
    EXPECT_EQ(back.title, s.title);
    EXPECT_EQ(back.chlColor, s.chlColor);
    EXPECT_EQ(back.titleColor, s.titleColor);
    EXPECT_EQ(back.backColor, colors::clDefault);
    EXPECT_EQ(back.scrType, 3);
    EXPECT_EQ(back.outPort, 17);
    EXPECT_EQ(back.freeRect, Rect(100, 200, 500, 500));
    EXPECT_EQ(back.inputNo, 9);
    EXPECT_EQ(back.subNo, -2);
    EXPECT_EQ(back.note, s.note);
}

// A value with too few fields is ignored as a whole: "a,b,c" does not even set the title. In a
// long enough value a bad field spoils only itself, so the unreadable colour stays at its default
// while port 12 is still read.
TEST(SmallScrStoreTest, ShortOrBrokenValuesKeepDefaults) {
    const struct {
        const char* value;
        TColor chl;
        int outPort;
        const char* title;
    } cases[] = {
        {"a,b,c", colors::clDefault, 0, ""},
        {"", colors::clDefault, 0, ""},
        {"T,notacolour,clBlue,clRed,x,12,0,0,0,0,0,0,n", colors::clDefault, 12, "T"},
    };
    for (const auto& c : cases) {
        SmallScr s;
        applySmallScrValue(s, QString::fromUtf8(c.value));
        EXPECT_EQ(s.chlColor, c.chl) << c.value;
        EXPECT_EQ(s.outPort, c.outPort) << c.value;
        EXPECT_EQ(s.title, QString::fromUtf8(c.title));
    }
    SmallScr s;
    applySmallScrValue(s, QStringLiteral("T,clRed,clBlue,clRed,x,12,0,0,0,0,0,0,n"));
    // The type falls to 0 here, and reading goes on with the fields after it.
    EXPECT_EQ(s.scrType, 0);  // not a number
}

TEST(SmallScrStoreTest, SaveAndLoadThroughAFile) {
    test::TempDataRoot root;
    WallModel m;
    SmallScrGroup& g = makeGroup(m, 0, 2, 2);
    g.useConn = true;
    g.cellWidth = 1920;
    g.cellHeight = 1080;
    g.dispRate = 0.75;
    // Only this one of the four screens gets a title, so finding it again after loading shows that
    // row and column were not swapped.
    m.findSmallScr(0, 1, 0)->title = QStringLiteral("L-two");
    SmallScrGroup& free = makeGroup(m, 5, 1, 1);
    free.items[0]->freeRect = Rect(100, 200, 500, 500);

    IniFile ini;
    saveSmallScrs(m, ini);
    EXPECT_EQ(ini.readString(QStringLiteral("SmallScr.L."), QStringLiteral("RowCount")),
              QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("SmallScr.L."), QStringLiteral("DispRate")),
              QStringLiteral("0.75"));
    // The key names the column first and counts from 1: row 1, column 0 is L.1-2. A free group's
    // screens have a single number, as in C.1.
    EXPECT_TRUE(ini.valueExists(QStringLiteral("SmallScr.L."), QStringLiteral("L.1-2")));
    EXPECT_TRUE(ini.valueExists(QStringLiteral("SmallScr.C."), QStringLiteral("C.1")));
    // Groups that are not active are written too, with Active at 0.
    EXPECT_EQ(ini.readString(QStringLiteral("SmallScr.R."), QStringLiteral("Active")),
              QStringLiteral("0"));
    const QString path = root.file(QStringLiteral("Config/Config.ini"));
    ASSERT_TRUE(ini.save(path));

    // A second INI object and a second model are used, so that what is checked below can only have
    // come from the file on disk.
    IniFile read;
    ASSERT_TRUE(read.load(path));
    WallModel back;
    loadSmallScrs(back, read);
    const SmallScrGroup& g2 = *back.getSmallScrGroup(0);
    EXPECT_TRUE(g2.active);
    EXPECT_TRUE(g2.useConn);
    EXPECT_EQ(g2.cellWidth, 1920);
    EXPECT_EQ(g2.cellHeight, 1080);
    EXPECT_DOUBLE_EQ(g2.dispRate, 0.75);
    // The count is asserted before any screen is looked up, as the lookups below use their result
    // without a null check.
    ASSERT_EQ(g2.items.size(), 4u);
    EXPECT_EQ(back.findSmallScr(0, 1, 0)->title, QStringLiteral("L-two"));
    EXPECT_EQ(back.findSmallScr(0, 1, 0)->scrGroup, 0);
    EXPECT_EQ(back.findSmallScr(5, 0, 0)->freeRect, Rect(100, 200, 500, 500));
    EXPECT_FALSE(back.isSmallScrGroupActive(1));
}

// An empty file must leave a usable cell size and rate in every group, inactive and without
// screens.
TEST(SmallScrStoreTest, MissingSectionsGiveDefaults) {
    IniFile ini;
    WallModel m;
    loadSmallScrs(m, ini);
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        const SmallScrGroup& grp = *m.getSmallScrGroup(g);
        EXPECT_FALSE(grp.active);
        EXPECT_EQ(grp.cellWidth, 1024);
        EXPECT_EQ(grp.cellHeight, 768);
        EXPECT_DOUBLE_EQ(grp.dispRate, 1.0);
        EXPECT_TRUE(grp.items.empty());
    }
}

// The counts decide how many screens are created, so a damaged file must not get its number
// through: 100000000 rows become kMaxSmallScrLines and -5 becomes 0, which leaves the group empty.
TEST(SmallScrStoreTest, LineCountsFromAFileAreBounded) {
    IniFile ini;
    ini.writeInteger(smallScrSection(0), QStringLiteral("RowCount"), 100000000);
    ini.writeInteger(smallScrSection(0), QStringLiteral("ColCount"), 3);
    ini.writeInteger(smallScrSection(1), QStringLiteral("RowCount"), -5);
    ini.writeInteger(smallScrSection(1), QStringLiteral("ColCount"), 2);
    WallModel m;
    loadSmallScrs(m, ini);
    EXPECT_EQ(m.getSmallScrGroup(0)->rowCount, kMaxSmallScrLines);
    EXPECT_EQ(m.getSmallScrGroup(0)->items.size(), std::size_t(kMaxSmallScrLines * 3));
    EXPECT_EQ(m.getSmallScrGroup(1)->rowCount, 0);
    EXPECT_TRUE(m.getSmallScrGroup(1)->items.empty());
    // The limit also holds for a direct resize. Without it, 2 rows of 1 << 30 columns would be
    // 2147483648 screens, one more than a 32-bit int can hold.
    resizeSmallScrGroup(m, 1, 2, 1 << 30, ini);
    EXPECT_EQ(m.getSmallScrGroup(1)->colCount, kMaxSmallScrLines);
}

TEST(SmallScrStoreTest, ResizeKeepsSavedScreensAndAddsDefaults) {
    WallModel m;
    makeGroup(m, 0, 2, 2);
    // Each screen gets its own name as its title, so a screen that ends up in another cell is
    // noticed.
    for (const auto& s : m.getSmallScrGroup(0)->items)
        s->title = s->getName() + QStringLiteral("!");
    IniFile ini;
    saveSmallScrs(m, ini);
    // The titles were saved first, because the resize is handed this INI file for the screens it
    // creates. Going from two to three columns changes a screen's index in a row-by-row list, so
    // screens are compared by name below.
    resizeSmallScrGroup(m, 0, 2, 3, ini);
    ASSERT_EQ(m.getSmallScrCount(0), 6);
    for (const char* name : {"L.1-1", "L.2-1", "L.1-2", "L.2-2"}) {
        // The flag is needed because the title check inside the loop would never run, and so never
        // fail, if the name were missing.
        bool found = false;
        for (const auto& s : m.getSmallScrGroup(0)->items) {
            if (s->getName() == QLatin1String(name)) {
                EXPECT_EQ(s->title, QLatin1String(name) + QStringLiteral("!"));
                found = true;
            }
        }
        EXPECT_TRUE(found) << name;
    }
    // The third column was not in the file, so its screens start out with an empty title and type
    // 1.
    EXPECT_TRUE(m.findSmallScr(0, 0, 2)->title.isEmpty());
    EXPECT_EQ(m.findSmallScr(0, 1, 2)->getName(), QStringLiteral("L.3-2"));
    EXPECT_EQ(m.findSmallScr(0, 1, 2)->scrType, 1);
    resizeSmallScrGroup(m, 9, 1, 1, ini);  // no such group: nothing happens
}

using test::CanvasFixture;

// The canvas keeps plain pointers to small screens in its selection, its multiple selection and
// its hover information. Loading replaces the screens, so each of these has to be cleared or it
// would point at freed memory.
TEST(SmallScrCanvasTest, ReloadAndHidingDropReferencesToFreedScreens) {
    CanvasFixture f;
    IniFile ini;
    {
        // This model serves only to fill the INI file with an active group of two screens.
        WallModel tmp;
        makeGroup(tmp, 1, 1, 2);
        saveSmallScrs(tmp, ini);
    }
    f.canvas.loadSmallScrs(ini);
    f.canvas.setSmallScrVisible(true);
    SmallScr* s = f.canvas.findSmallScr(1, 0, 0);
    ASSERT_NE(s, nullptr);
    // The point lies just inside the screen, so the mouse move sets the hover information to it.
    const QPoint p(s->scrRect.left + 3, s->scrRect.top + 3);
    test::sendMove(f.canvas, p);
    // The hover must really be set before the reload, or the null check afterwards would prove
    // nothing.
    ASSERT_EQ(f.canvas.hoverInfo().smallScr, s);
    f.canvas.setSelected(s);
    f.canvas.model().multiSelection = {s};

    f.canvas.loadSmallScrs(ini);
    EXPECT_EQ(f.canvas.selected(), nullptr);
    EXPECT_TRUE(f.canvas.multiSelection().empty());
    EXPECT_EQ(f.canvas.hoverInfo().smallScr, nullptr);
    EXPECT_EQ(f.canvas.hoverInfo().hitType, WndHitType::htNone);

    // The screen is looked up again, since the pointer s belongs to the screens from before the
    // reload.
    SmallScr* fresh = f.canvas.findSmallScr(1, 0, 1);
    f.canvas.setSelected(fresh);
    f.canvas.setSmallScrVisible(false);
    EXPECT_EQ(f.canvas.selected(), nullptr);
}

TEST(SmallScrCanvasTest, SelectingAScreenMakesItTheRange) {
    CanvasFixture f;
    IniFile ini;
    {
        WallModel tmp;
        makeGroup(tmp, 2, 1, 3);
        saveSmallScrs(tmp, ini);
    }
    f.canvas.loadSmallScrs(ini);
    f.canvas.setCurrentCell(QPoint(1, 1));
    SmallScr* s = f.canvas.findSmallScr(2, 0, 1);
    f.canvas.setSelected(s);
    // The range is given as columns and rows with both ends included, so the screen at row 0,
    // column 1 is (1, 0, 1, 0).
    EXPECT_EQ(f.canvas.cellRange(), Rect(1, 0, 1, 0));
    EXPECT_EQ(f.canvas.cellRangeKind(), 1);
    EXPECT_EQ(f.canvas.cellRangeGroup(), 2);
    // Choosing a small screen also clears the current wall cell, so the two are not marked at the
    // same time.
    EXPECT_EQ(f.canvas.currentCell(), QPoint(-1, -1));
    // A screen inside the current range keeps the range.
    f.canvas.setCellRange(Rect(0, 0, 2, 0));
    // Column 2 is the last one in the range (0, 0, 2, 0) and still counts as inside, so selecting
    // it does not shrink the range to one screen.
    f.canvas.setSelected(f.canvas.findSmallScr(2, 0, 2));
    EXPECT_EQ(f.canvas.cellRange(), Rect(0, 0, 2, 0));
}

}  // namespace
}  // namespace vx

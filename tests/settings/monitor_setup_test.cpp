// The monitors beside the wall: the layout steps of the custom monitor editor, the group
// dialog's rules and both dialogs' copies of the groups.

#include "foundation/ini/ini_file.h"
#include "settings/monitor_setup.h"
#include "settings/monitor_setup_form.h"
#include "settings/settings_fixture.h"
#include "wall/small_screen_store.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace vx {
namespace {

// A wall with `count` custom monitors (group 4), placed at the given rectangles.
std::unique_ptr<WndMgr> wallWithCustom(const std::vector<Rect>& placed, int count = -1,
                                       int rows = 1) {
    // The combined wall is set up first, then the custom group is loaded from an ini section built
    // in memory, so the tests go through the same loading path as stored settings.
    auto wall = std::make_unique<WndMgr>();
    WallSetup setup;
    setup.combWidth = 1920;
    setup.combHeight = 1080;
    wall->setupWall(setup);
    IniFile ini;
    const QString section = smallScrSection(monitors::kCustomGroup);
    ini.writeBool(section, QStringLiteral("Active"), true);
    ini.writeInteger(section, QStringLiteral("RowCount"), rows);
    // ColCount is the number per row: rows 2 and count 3 make six monitors. A negative count means
    // one monitor for each rectangle; a larger count leaves the remaining monitors without a
    // place, which several tests rely on.
    ini.writeInteger(section, QStringLiteral("ColCount"), count < 0 ? int(placed.size()) : count);
    // A 400 x 300 cell at rate 0.5 gives a monitor placed without a size of its own 200 x 150.
    ini.writeInteger(section, QStringLiteral("CellWidth"), 400);
    ini.writeInteger(section, QStringLiteral("CellHeight"), 300);
    ini.writeFloat(section, QStringLiteral("DispRate"), 0.5);
    wall->loadSmallScrs(ini);
    // The monitors exist only after loading, so the rectangles are set last. Each index is
    // dereferenced, so `placed` must not hold more entries than the group has monitors.
    for (size_t i = 0; i < placed.size(); ++i)
        wall->getSmallScr(monitors::kCustomGroup, int(i))->freeRect = placed[i];
    return wall;
}

// Collects the group's monitors in index order, so position i here matches rectangle i given to
// wallWithCustom. The vector holds plain pointers into the wall and must not outlive it.
std::vector<SmallScr*> customOf(WndMgr& wall) {
    std::vector<SmallScr*> out;
    for (int i = 0; i < wall.getSmallScrCount(monitors::kCustomGroup); ++i)
        out.push_back(wall.getSmallScr(monitors::kCustomGroup, i));
    return out;
}

TEST(MonitorLayout, AlignSpaceSizeAndScale) {
    struct Case {
        const char* what;
        std::vector<Rect> before;
        std::function<void(WndMgr&, std::vector<SmallScr*>)> step;
        std::vector<Rect> after;
    };
    // Centres meet at the middle of the area spanned by the selection: 0 to 400 gives 200, so a
    // width of 200 becomes 100 to 300. Spacing keeps the outer two and moves the middle one to
    // 150, leaving gaps of 50. Scaling by 1.05 turns 101 into 106.05, so 106, and 10 into 10.5,
    // which goes to the even 10.
    const Case cases[] = {
        {"centres across",
         {Rect(200, 0, 400, 50), Rect(0, 100, 100, 150)},
         [](WndMgr&, auto s) { monitors::alignCentres(s, true); },
         {Rect(100, 0, 300, 50), Rect(150, 100, 250, 150)}},
        {"centres down",
         {Rect(0, 0, 50, 100), Rect(100, 200, 150, 400)},
         [](WndMgr&, auto s) { monitors::alignCentres(s, false); },
         {Rect(0, 150, 50, 250), Rect(100, 100, 150, 300)}},
        {"equal spacing across",
         {Rect(0, 0, 100, 10), Rect(50, 0, 150, 10), Rect(300, 0, 400, 10)},
         [](WndMgr&, auto s) { monitors::spaceEvenly(s, true); },
         {Rect(0, 0, 100, 10), Rect(150, 0, 250, 10), Rect(300, 0, 400, 10)}},
        {"same size as the first",
         {Rect(10, 10, 110, 60), Rect(500, 500, 520, 510)},
         [](WndMgr&, auto s) { monitors::sameSize(s); },
         {Rect(10, 10, 110, 60), Rect(500, 500, 600, 550)}},
        {"larger from the top left, halves to even",
         {Rect(0, 0, 101, 10)},
         [](WndMgr& w, auto s) { monitors::scale(w.model(), s, 1.05); },
         {Rect(0, 0, 106, 10)}},
        {"too few to align",
         {Rect(0, 0, 10, 10)},
         [](WndMgr&, auto s) { monitors::alignCentres(s, true); },
         {Rect(0, 0, 10, 10)}},
    };
    for (const Case& c : cases) {
        // Each case gets its own wall, because the steps change the monitors in place.
        auto wall = wallWithCustom(c.before);
        c.step(*wall, customOf(*wall));
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(customOf(*wall)[i]->freeRect, c.after[i]) << c.what << " #" << i;
    }
}

TEST(MonitorLayout, PlacingAndRemovingAndSideGroupScale) {
    auto wall = wallWithCustom({Rect(0, 0, 10, 10)}, 3);
    // Monitors without a place are listed; a placed one is not.
    std::vector<SmallScr*> free = monitors::unplaced(wall->model());
    ASSERT_EQ(free.size(), 2u);
    // Points are paired with monitors by index. The pointers in `free` stay usable afterwards, as
    // placing only changes the monitors' rectangles.
    monitors::place(wall->model(), free, {QPoint(100, 50), QPoint(120, 60)});
    EXPECT_EQ(free[0]->freeRect, Rect(100, 50, 300, 200));  // 400 x 300 at rate 0.5
    EXPECT_EQ(free[1]->freeRect, Rect(120, 60, 320, 210));
    EXPECT_TRUE(monitors::unplaced(wall->model()).empty());
    monitors::unplace({free[1]});
    EXPECT_EQ(monitors::unplaced(wall->model()), std::vector<SmallScr*>{free[1]});

    // A side group's monitors scale their group's rate, once per group.
    IniFile ini;
    std::array<monitors::GroupChoice, 6> choices{};
    // Group 0 gets 2 times 1 monitors, the two that are scaled together below.
    choices[0] = {true, 2, 1, false};
    monitors::apply(wall->model(), choices, ini);
    const double rate = wall->getSmallScrGroup(0)->dispRate;
    // Two monitors of one group are passed on purpose: scaling once per monitor would end at four
    // times the rate instead of twice.
    monitors::scale(wall->model(), {wall->getSmallScr(0, 0), wall->getSmallScr(0, 1)}, 2.0);
    EXPECT_DOUBLE_EQ(wall->getSmallScrGroup(0)->dispRate, rate * 2.0);
    // The custom group was switched off by the choices: nothing is listed.
    EXPECT_TRUE(monitors::unplaced(wall->model()).empty());
}

// The settings state is freed on both sides of a test so that nothing carries over. Members
// outlive TearDown, so the temporary root still exists when the state is freed.
class MonitorDialogs : public ::testing::Test {
protected:
    void SetUp() override { test::freeSettingsState(); }
    void TearDown() override { test::freeSettingsState(); }
    test::TempDataRoot root;
    test::RecordedPrompts prompts;
};

TEST_F(MonitorDialogs, GroupDialogEnablesAppliesAndPutsTheGroupsBack) {
    auto wall = wallWithCustom({Rect(0, 0, 400, 300)}, 2);
    std::vector<std::array<int, 3>> linkCalls;
    // The callback takes the place of the link dialog and records only what it was asked for.
    FrmSmallScr form(*wall, [&](int kind, int rows, int cols, QWidget*) {
        linkCalls.push_back({kind, rows, cols});
    });
    EXPECT_TRUE(form.chkCustom->isChecked());
    EXPECT_EQ(form.seCustomCount->value(), 2);
    // The form is never shown, so isVisible() would be false for every widget; isHidden() tells
    // whether this one was hidden explicitly.
    EXPECT_TRUE(form.chkOutput->isHidden());
    FrmSmallScr::Side& right = form.sides[1];
    EXPECT_FALSE(right.seRows->isEnabled());
    right.chkActive->setChecked(true);
    EXPECT_TRUE(right.seRows->isEnabled());
    EXPECT_FALSE(right.btnLink->isEnabled());  // enabled side without link control
    right.chkConn->setChecked(true);
    EXPECT_TRUE(right.btnLink->isEnabled());
    right.seRows->setValue(3);
    right.seColumns->setValue(2);
    right.btnLink->click();
    EXPECT_EQ(linkCalls, (std::vector<std::array<int, 3>>{{2, 3, 2}}));
    EXPECT_EQ(right.seRows->maximum(), kMaxSmallScrLines);  // what the groups can hold

    // "高级设置" edits the copy; the wall is unchanged until OK.
    form.seCustomCount->setValue(3);
    // The count was raised to 3 first, so there is a third monitor to fill. Keys count from one:
    // "U.3" is the monitor at index 2, and the 7 in its text arrives as its outPort.
    form.advanced([](IniFile& ini, const WndMgr&) {
        ini.writeString(smallScrSection(monitors::kCustomGroup), QStringLiteral("U.3"),
                        QStringLiteral("Desk,clDefault,clDefault,clDefault,1,7,10,20,110,"
                                       "80,0,0,"));
        return true;
    });
    EXPECT_EQ(form.privateCanvas().getSmallScr(monitors::kCustomGroup, 2)->title,
              QStringLiteral("Desk"));
    EXPECT_EQ(wall->getSmallScrCount(monitors::kCustomGroup), 2);
    ASSERT_TRUE(form.confirm());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(wall->isSmallScrGroupActive(1));
    EXPECT_TRUE(wall->getSmallScrGroup(1)->useConn);
    // 3 rows by 2 columns.
    EXPECT_EQ(wall->getSmallScrCount(1), 6);
    ASSERT_EQ(wall->getSmallScrCount(monitors::kCustomGroup), 3);
    // Growing the group from two to three monitors must not lose the place of an existing one.
    EXPECT_EQ(wall->getSmallScr(monitors::kCustomGroup, 0)->freeRect, Rect(0, 0, 400, 300));
    EXPECT_EQ(wall->getSmallScr(monitors::kCustomGroup, 2)->outPort, 7);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Custom monitors stored in several rows (as older consoles may hold them): the dialog counts
// them all, and OK with the count left alone keeps every one of them.
TEST_F(MonitorDialogs, GroupDialogKeepsCustomMonitorsStoredInSeveralRows) {
    auto wall = wallWithCustom({}, 3, 2);
    ASSERT_EQ(wall->getSmallScrCount(monitors::kCustomGroup), 6);
    FrmSmallScr form(*wall, [](int, int, int, QWidget*) {});
    EXPECT_EQ(form.seCustomCount->value(), 6);
    ASSERT_TRUE(form.confirm());
    EXPECT_EQ(wall->getSmallScrCount(monitors::kCustomGroup), 6);

    // A new dialog starts from the wall the first one just wrote. Changing the count gives exactly
    // that many monitors, 4, not a multiple of the former row length.
    FrmSmallScr changed(*wall, [](int, int, int, QWidget*) {});
    changed.seCustomCount->setValue(4);
    ASSERT_TRUE(changed.confirm());
    EXPECT_EQ(wall->getSmallScrCount(monitors::kCustomGroup), 4);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(MonitorDialogs, CustomEditorPlacesEditsAndReturnsMonitors) {
    auto wall = wallWithCustom({Rect(0, 0, 400, 300)}, 3);
    IniFile ini;
    // The editor takes its monitors from the ini, so the wall's groups have to be saved there
    // before it opens.
    wall->saveSmallScrs(ini);
    FrmSmallScrCustom form(ini, *wall);
    ASSERT_EQ(form.lbMonitors->count(), 2);
    EXPECT_FALSE(form.actAlignH->isEnabled());

    // Both listed monitors dropped at one point: the second 10 and 5 screen pixels further.
    form.lbMonitors->selectAll();
    const QPoint drop = form.canvas->wallToClient(QPoint(1000, 500));
    form.dropAt(drop);
    EXPECT_EQ(form.lbMonitors->count(), 0);
    const std::vector<SmallScr*> all = customOf(*form.canvas);
    // The expected corner is converted back from the drop point rather than taken as 1000, 500,
    // since going through whole screen pixels can lose precision.
    EXPECT_EQ(QPoint(all[1]->freeRect.left, all[1]->freeRect.top), form.canvas->clientToWall(drop));
    EXPECT_EQ(all[1]->freeRect.width(), 200);
    EXPECT_EQ(QPoint(all[2]->freeRect.left, all[2]->freeRect.top),
              form.canvas->clientToWall(drop + QPoint(10, 5)));

    // Two selected: shared values show, the title only for one; an edit goes to both.
    form.canvas->model().multiSelection = {all[0], all[1]};
    // The selection was written straight into the model, so the form has to be told before its
    // fields and actions follow it.
    form.canvas->selectionChanged();
    EXPECT_FALSE(form.edTitle->isEnabled());
    EXPECT_TRUE(form.actAlignH->isEnabled());
    // Even spacing needs a monitor between two outer ones, so two selected are not enough.
    EXPECT_FALSE(form.actSpaceH->isEnabled());
    EXPECT_EQ(form.lblSelected->text(), QStringLiteral("已选中 2 项"));
    form.cbMatrix->setCurrentIndex(3);
    // Qt emits activated and textEdited only for user input, not for setCurrentIndex or setText,
    // so both are emitted by hand. The spin box needs no such help: setValue emits valueChanged
    // itself.
    Q_EMIT form.cbMatrix->activated(3);
    form.edFilter->setText(QStringLiteral(" 1,2 "));
    Q_EMIT form.edFilter->textEdited(form.edFilter->text());
    form.seWidth->setValue(250);
    for (SmallScr* s : {all[0], all[1]}) {
        // List index 3 is stored as type 4, and the filter text loses its surrounding blanks.
        EXPECT_EQ(s->scrType, 4);  // HDMI
        EXPECT_EQ(s->note, QStringLiteral("1,2"));
        EXPECT_EQ(s->freeRect.width(), 250);
    }
    // The monitor outside the selection keeps its type.
    EXPECT_EQ(all[2]->scrType, 1);

    // "删除" puts them back into the list (after the question).
    form.actDelete->trigger();
    EXPECT_EQ(prompts.shown.value(0), QStringLiteral("Q:") + QStringLiteral("确定要删除吗？"));
    EXPECT_EQ(form.lbMonitors->count(), 2);

    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // A fresh manager loaded from the same ini shows what OK really stored, independent of the
    // editor's canvas.
    WndMgr back;
    back.loadSmallScrs(ini);
    EXPECT_EQ(back.getSmallScr(monitors::kCustomGroup, 0)->scrType, 4);
    // A deleted monitor loses only its place: the type edited before is still stored. The third
    // was not selected, so it keeps its rectangle.
    EXPECT_TRUE(isNullRect(back.getSmallScr(monitors::kCustomGroup, 0)->freeRect));
    EXPECT_FALSE(isNullRect(back.getSmallScr(monitors::kCustomGroup, 2)->freeRect));
}

}  // namespace
}  // namespace vx

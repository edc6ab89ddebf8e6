// The LED wall settings: the screen edits on a wall model and the dialog against the
// controller emulator (read, write, read back after a reconnect, refusals).

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/resolution.h"
#include "settings/ctrl_link.h"
#include "settings/ctrlset_texts.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/resolution_controls.h"
#include "settings/settings_fixture.h"
#include "testsupport/event_wait.h"
#include "wall/wall_items.h"
#include "wall/wall_model.h"
#include "wall/wnd_mgr.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace vx {
namespace {

// --- Screen edits ------------------------------------------------------------------------

// Screens 1..n, 100 x 80 each, side by side.
void addScreens(WallModel& m, int n) {
    for (int i = 1; i <= n; ++i) {
        LEDScreen* s = m.addLEDScreen();
        s->number = i;
        s->width = 100;
        s->height = 80;
        s->x = (i - 1) * 100;
    }
}

std::vector<LEDScreen*> screensOf(WallModel& m, std::initializer_list<int> indexes) {
    std::vector<LEDScreen*> out;
    for (int i : indexes)
        out.push_back(m.getLEDScreen(i));
    return out;
}

TEST(LedEdits, BlocksTakeTheLowestFreeIdsRowByRow) {
    WallModel m;
    addScreens(m, 3);
    ASSERT_TRUE(led::addBlock(m, 2, 3, 500, 400));
    ASSERT_EQ(m.getLEDCount(), 9);
    for (int k = 0; k < 6; ++k) {
        const LEDScreen* s = m.getLEDScreen(3 + k);
        EXPECT_EQ(s->number, 4 + k);
        EXPECT_EQ(s->x, (k % 3) * 500) << k;
        EXPECT_EQ(s->y, (k / 3) * 400) << k;
        EXPECT_EQ(s->width, 500);
    }
    // A gap in the ids is filled first.
    WallModel gap;
    addScreens(gap, 3);
    gap.getLEDScreen(1)->number = 7;
    EXPECT_EQ(led::freeIds(gap, 3), (QList<int>{2, 4, 5}));
    // A controller holds at most 255 screens: a block past that adds nothing.
    WallModel full;
    ASSERT_TRUE(led::addBlock(full, 15, 17, 40, 40));
    EXPECT_FALSE(led::addBlock(full, 1, 1, 40, 40));
    EXPECT_EQ(full.getLEDCount(), 255);
}

TEST(LedEdits, PropertyRowsCheckAndApplyValues) {
    struct Case {
        const char* what;
        std::initializer_list<int> selected;
        led::Row row;
        const char* text;
        led::Edit result;
    };
    const Case cases[] = {
        {"not a number", {0}, led::Row::Width, "12a", led::Edit::NotNumber},
        {"width 39", {0, 1}, led::Row::Width, "39", led::Edit::TooSmall},
        {"height 39", {0}, led::Row::Height, "39", led::Edit::TooSmall},
        {"id of another", {0}, led::Row::Id, "3", led::Edit::DuplicateId},
        {"same id", {0}, led::Row::Id, "1", led::Edit::Unchanged},
        {"id of several", {0, 1}, led::Row::Id, "9", led::Edit::Unchanged},
        {"id 0", {0}, led::Row::Id, "0", led::Edit::TooLarge},
        {"id 256", {0}, led::Row::Id, "256", led::Edit::TooLarge},
        {"negative start", {0}, led::Row::HStart, "-1", led::Edit::TooLarge},
        {"width 40", {0, 1}, led::Row::Width, "40", led::Edit::Done},
        {"nothing selected", {}, led::Row::X, "10", led::Edit::Unchanged},
    };
    for (const Case& c : cases) {
        WallModel m;
        addScreens(m, 5);
        const std::vector<LEDScreen*> sel = screensOf(m, c.selected);
        EXPECT_EQ(led::commit(m, sel, c.row, QString::fromLatin1(c.text)), c.result) << c.what;
        if (c.result != led::Edit::Done) {
            EXPECT_EQ(m.getLEDScreen(0)->width, 100) << c.what;
            EXPECT_EQ(m.getLEDScreen(0)->number, 1) << c.what;
        }
    }
    WallModel m;
    addScreens(m, 5);
    std::vector<LEDScreen*> sel = screensOf(m, {0, 1});
    ASSERT_EQ(led::commit(m, sel, led::Row::Width, QStringLiteral("40")), led::Edit::Done);
    EXPECT_EQ(sel[0]->width, 40);
    EXPECT_EQ(sel[1]->width, 40);
    EXPECT_EQ(m.getLEDScreen(2)->width, 100);

    // Id 20 for the first of five screens makes it the last; ids stay 1..5.
    LEDScreen* first = m.getLEDScreen(0);
    ASSERT_EQ(led::commit(m, {first}, led::Row::Id, QStringLiteral("20")), led::Edit::Done);
    EXPECT_EQ(first->number, 5);
    EXPECT_EQ(m.getLEDScreen(4), first);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.getLEDScreen(i)->number, i + 1);
}

TEST(LedEdits, SeveralScreensShowOnlyTheirCommonValues) {
    WallModel m;
    addScreens(m, 2);
    const auto one = led::shownValues(screensOf(m, {1}));
    EXPECT_EQ(one[0], 2);
    EXPECT_EQ(one[5], 100);
    const auto two = led::shownValues(screensOf(m, {0, 1}));
    EXPECT_EQ(two[0], std::nullopt);  // the id is never shown for several
    EXPECT_EQ(two[3], 100);           // same width
    EXPECT_EQ(two[5], std::nullopt);  // X differs
    EXPECT_EQ(led::shownValues({})[3], std::nullopt);
}

// --- The dialog against the controller emulator -------------------------------------------

class LedDialog : public test::SettingsTest {
protected:
    void SetUp() override {
        test::freeSettingsState();
        emu::ControllerState s = emu::defaultState();
        s.groups = true;
        s.wallCount = 2;
        emu::makeLedWall(s.walls[0]);  // 2 x 2 screens of 1920 x 1080
        s.walls[0].combination.mode = 8;
        startEmulator(s);
    }
    void TearDown() override {
        link_.reset();
        test::SettingsTest::TearDown();
    }
    CtrlLink& link() {
        if (!link_)
            link_ = std::make_unique<CtrlLink>(*magr, magr.get());
        return *link_;
    }
    void waitReady(FrmYxCombSet& form) {
        ASSERT_TRUE(test::eventually([&] { return form.ready() && !link().busy(); }));
    }
    void reconnect() {
        link_.reset();
        startEmulator(state());
    }
    std::unique_ptr<CtrlLink> link_;
};

TEST_F(LedDialog, ReadsEditsWritesAndReadsBackAfterReconnect) {
    state().walls[0].irregular->v1 = 3;  // sub-screen rows as the controller holds them
    {
        LedSetup setup(getIniSetting());
        FrmYxCombSet form(setup, link());
        EXPECT_FALSE(form.btnOK->isEnabled());
        waitReady(form);
        ASSERT_EQ(form.pageCount(), 4);
        LedPage& p = form.page(0);
        EXPECT_EQ(p.seSubRows->value(), 3);  // what was read, not the design value
        EXPECT_EQ(p.canvas->getLEDCount(), 4);
        EXPECT_EQ(p.resolution->lblResolution->text(), QStringLiteral("1920*1080"));
        EXPECT_TRUE(p.rbLayer8->isChecked());
        EXPECT_FALSE(p.propertyGroup->isHidden());

        // Delete with nothing selected asks nothing.
        form.deleteSelected(0);
        EXPECT_TRUE(prompts.shown.isEmpty());
        // One screen selected: its values show; its width changes; then it is deleted.
        WallModel& m = p.canvas->model();
        m.multiSelection = {m.getLEDScreen(3)};
        p.canvas->selectionChanged();
        EXPECT_TRUE(p.btnDeleteLed->isEnabled());
        EXPECT_EQ(p.properties->item(0, 1)->text(), QStringLiteral("4"));
        form.commitProperty(0, 3, QStringLiteral("39"));
        EXPECT_EQ(prompts.shown.value(0), QStringLiteral("W:") + QStringLiteral("LED屏尺寸不能小于40，请重新设置！!"));
        form.commitProperty(0, 3, QStringLiteral("1000"));
        EXPECT_EQ(m.getLEDScreen(3)->width, 1000);
        m.multiSelection = {m.getLEDScreen(0)};
        form.deleteSelected(0);
        EXPECT_EQ(p.canvas->getLEDCount(), 3);
        // A 1 x 2 block of the output size.
        p.seBlockColumns->setValue(2);
        form.addBlock(0);
        EXPECT_EQ(p.canvas->getLEDCount(), 5);
        p.seSubColumns->setValue(4);
        p.rbLayer4->setChecked(true);
        ASSERT_TRUE(form.confirm());
        ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }));
    }
    const emu::Wall& w = state().walls[0];
    ASSERT_TRUE(w.irregular);
    EXPECT_EQ(w.irregular->v1, 3);
    EXPECT_EQ(w.irregular->v2, 4);
    EXPECT_EQ(w.irregular->v3, 5);
    EXPECT_EQ(w.irregular->timing[1], 1920);
    ASSERT_EQ(w.ledScreens.size(), 5u);
    EXPECT_EQ(w.combination.mode, 4);
    EXPECT_EQ(getIniSetting().scrSubColumn[0], 4);
    EXPECT_EQ(getIniSetting().scrWidth[0], 1920);

    reconnect();
    LedSetup again(getIniSetting());
    FrmYxCombSet form(again, link());
    waitReady(form);
    LedPage& p = form.page(0);
    EXPECT_EQ(p.canvas->getLEDCount(), 5);
    EXPECT_EQ(p.seSubColumns->value(), 4);
    EXPECT_TRUE(p.rbLayer4->isChecked());
    int wide = 0;
    for (int i = 0; i < p.canvas->getLEDCount(); ++i)
        wide += p.canvas->getLEDScreen(i)->width == 1000 ? 1 : 0;
    EXPECT_EQ(wide, 1);
}

// The timings the controller reported are stored in the resolution files at the first open;
// opened again with the same timings the dialog writes no file (a write on the window's
// thread, a disk's flush on a busy machine).
TEST_F(LedDialog, OpenedAgainWithTheSameTimingsItWritesNoResolutionFile) {
    ResolutionFiles& files = getIniSetting().resolutions();
    int writes = 0;
    QObject counting;  // the counts end with the test, before the files are written at its end
    for (int g = 0; g < ResolutionFiles::kGroupCount; ++g)
        QObject::connect(files.userFile(g), &EncryptIniFile::fileUpdated, &counting,
                         [&writes] { ++writes; });
    const auto savesPending = [&] {
        for (int g = 0; g < ResolutionFiles::kGroupCount; ++g) {
            if (files.userFile(g)->isSavePending())
                return true;
        }
        return false;
    };
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open == 0 ? "first open" : "second open");
        if (open == 1)
            writes = 0;
        LedSetup setup(getIniSetting());
        FrmYxCombSet form(setup, link());
        waitReady(form);
        ASSERT_TRUE(form.ready());
        if (open == 1) {
            EXPECT_FALSE(savesPending());
            test::pumpUntil([] { return false; }, 2 * EncryptIniFile::kSaveDelayMs + 100);
            EXPECT_EQ(writes, 0);
        }
        ASSERT_TRUE(test::eventually([&] { return !savesPending(); }));
    }
}

TEST_F(LedDialog, WithoutGroupsTheWallIsNumberZeroAndNoLayerModeIsSent) {
    state().groups = false;
    LedSetup setup(getIniSetting());
    FrmYxCombSet form(setup, link());
    waitReady(form);
    ASSERT_EQ(form.pageCount(), 1);
    EXPECT_TRUE(form.page(0).propertyGroup->isHidden());
    EXPECT_TRUE(form.page(0).edName->isHidden());
    // The layer mode read is shown, but not offered: it would not be written.
    for (QRadioButton* rb : {form.page(0).rbLayer4, form.page(0).rbLayer8}) {
        EXPECT_FALSE(rb->isHidden());
        EXPECT_FALSE(rb->isEnabled());
        EXPECT_EQ(rb->toolTip(), ctrlset::text("SCombLayerNoGroups"));
    }
    ASSERT_TRUE(form.confirm());
    ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }));
    QByteArrayList combinations;
    for (const QByteArray& f : emulator->receivedFrames()) {
        if (f.startsWith("syx1,"))
            combinations << f;
    }
    ASSERT_EQ(combinations.size(), 1);
    EXPECT_TRUE(combinations[0].endsWith(",4,0")) << combinations[0].toStdString();
    EXPECT_EQ(emulator->frameCount(QStringLiteral("wnum")), 0);
}

TEST_F(LedDialog, ShortScreenListLeavesTheCanvasEmptyAndSaysSo) {
    emulator->faults().setFor(QStringLiteral("ryx2"), emu::FaultRule::partialReply());
    LedSetup setup(getIniSetting());
    FrmYxCombSet form(setup, link());
    waitReady(form);
    LedPage& p = form.page(0);
    EXPECT_EQ(p.canvas->getLEDCount(), 0);
    EXPECT_FALSE(p.canvas->ledWallMode());  // no sub-screen grid either
    EXPECT_FALSE(p.page->findChild<QLabel*>(QStringLiteral("lblUnread1"))->isHidden());
}

// The combination carries the LED count the controller reported, moved by the blocks added
// and the screens deleted on the page, not the number of screens the canvas shows.
TEST_F(LedDialog, CombinationSendsTheLedCountReadAndItsEdits) {
    struct Case {
        const char* name;
        int countHeld;       // what the controller reports; it holds 4 screens
        bool shortList;      // the screen list comes back cut short
        bool addTwoDropOne;  // a 1 x 2 block added, then one screen deleted
        int sent;
    };
    const Case cases[] = {
        {"count below the list", 2, false, false, 2},
        {"list cut short: canvas empty", 4, true, false, 4},
        {"edits move the count read", 2, false, true, 3},
    };
    const emu::ControllerState fresh = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link_.reset();
        startEmulator(fresh);
        state().walls[0].irregular->v3 = c.countHeld;
        if (c.shortList)
            emulator->faults().setFor(QStringLiteral("ryx2"), emu::FaultRule::partialReply());
        const qsizetype before = emulator->receivedFrames().size();
        {
            LedSetup setup(getIniSetting());
            FrmYxCombSet form(setup, link());
            waitReady(form);
            LedPage& p = form.page(0);
            if (c.addTwoDropOne) {
                p.seBlockColumns->setValue(2);
                form.addBlock(0);
                WallModel& m = p.canvas->model();
                m.multiSelection = {m.getLEDScreen(0)};
                form.deleteSelected(0);
            }
            ASSERT_TRUE(form.confirm());
            ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }));
        }
        QList<QByteArray> fields;
        for (const QByteArray& f : emulator->receivedFrames().mid(before)) {
            if (f.startsWith("syx1,") && f.endsWith(",1"))
                fields = f.split(',');
        }
        ASSERT_EQ(fields.size(), 16);
        EXPECT_EQ(fields[14].toInt(), c.sent);
    }
}

TEST_F(LedDialog, RefusedScreenFrameIsShownAndTheDialogStaysOpen) {
    emulator->faults().setFor(QStringLiteral("syx2"), emu::FaultRule::refused());
    LedSetup setup(getIniSetting());
    FrmYxCombSet form(setup, link());
    waitReady(form);
    ASSERT_TRUE(form.confirm());
    ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 20000));
    EXPECT_TRUE(prompts.shown.front().startsWith(QStringLiteral("E:")));
    EXPECT_TRUE(prompts.shown.front().contains(QStringLiteral("syx2")));
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.btnOK->isEnabled());
}

}  // namespace
}  // namespace vx

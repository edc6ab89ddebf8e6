// The output timing editor, the input card runs and the wall combination dialog against the
// controller emulator.

#include "foundation/ui/screen_fit.h"
#include "settings/comb_setup.h"
#include "settings/ctrlset_texts.h"
#include "settings/comb_setup_form.h"
#include "settings/ctrl_link.h"
#include "settings/resolution_edit.h"
#include "settings/settings_fixture.h"
#include "testsupport/event_wait.h"
#include "testsupport/offscreen_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace vx {
namespace {

// --- Output timing editor ----------------------------------------------------------------

TEST(TimingText, DerivedValuesAndRefreshTexts) {
    // 60 frames of 806 lines are 48360 lines a second, shown as 48.36k. With 1344 pixels to a line
    // that makes 64995840 pixels a second, shown as 64.99584MHz.
    EXPECT_EQ(timing::scanRateText(60, 806), QStringLiteral("48.36k"));
    EXPECT_EQ(timing::pixelClockText(60, 806, 1344), QStringLiteral("64.99584MHz"));
    struct Case {
        const char* vsync;
        std::optional<double> refresh;
        bool rb;
        int wire;
    };
    const Case cases[] = {
        {"60", 60.0, false, 60},       {"60RB", 60.0, true, 60},
        {"59.94", 59.94, false, 60},   {"29.97RB", 29.97, true, 30},
        {"abc", std::nullopt, false, 60}, {"", std::nullopt, false, 60},
    };
    // The wire value is the rate rounded to a whole number, so 59.94 goes out as 60 and 29.97 as
    // 30. A text that is no number has no refresh rate, yet still gives 60 on the wire.
    for (const Case& c : cases) {
        const QString v = QString::fromLatin1(c.vsync);
        EXPECT_EQ(timing::refreshOf(v), c.refresh) << c.vsync;
        EXPECT_EQ(timing::isReducedBlanking(v), c.rb) << c.vsync;
        EXPECT_EQ(timing::wireRefresh(v), c.wire) << c.vsync;
    }
    EXPECT_EQ(timing::vsyncText(59.94, false), QStringLiteral("59.94"));
    EXPECT_EQ(timing::vsyncText(60, true), QStringLiteral("60RB"));
}

class TimingEditor : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so they are dropped before and after each
    // test. Both happen while the temporary data root still exists, as members are built before
    // SetUp() and destroyed after TearDown().
    void SetUp() override { test::freeSettingsState(); }
    void TearDown() override { test::freeSettingsState(); }
    test::TempDataRoot root;
    test::RecordedPrompts prompts;
};

TEST_F(TimingEditor, NewModeDerivesReducedBlankingTiming) {
    struct Case {
        int width;
        int height;
        int hTotal;
        int vTotal;
    };
    // The width always gets 160 pixels of blanking: 1024 becomes 1184 and 1080 becomes 1240. The
    // vertical blanking depends on the height: 768 lines get 31 more and 1920 lines get 41 more.
    for (const Case& c : {Case{1024, 768, 1184, 799}, Case{1080, 1920, 1240, 1961}}) {
        Resulation r;
        r.deLength = c.width;
        r.deHeight = c.height;
        // Set to 1 so that the 0 expected below can only come from the derived timing.
        r.hPolarity = 1;
        r.vPolarity = 1;
        FrmResolution form(0, r, true, nullptr);
        const Resulation e = form.edited();
        EXPECT_EQ(e.pixelreate, c.hTotal) << c.width;
        EXPECT_EQ(e.hActive, 32);
        EXPECT_EQ(e.hFrontPorch, 48);
        EXPECT_EQ(e.lineRate, c.vTotal) << c.height;
        EXPECT_EQ(e.vFrontPorch, 3);
        EXPECT_EQ(e.vActive, 10);
        EXPECT_EQ(e.hPolarity, 0);
        EXPECT_EQ(e.vPolarity, 0);
        // In new mode the porch follows from the size and is locked, while the size itself can be
        // edited.
        EXPECT_FALSE(form.seDE_Left->isEnabled());
        EXPECT_TRUE(form.seDE_Length->isEnabled());
        EXPECT_TRUE(form.btnDefault->isHidden());
    }
}

// New mode shows derived timing in the controls, but the labels describe the record as it
// was given until a control changes; OK stores the refresh rate without its suffix.
TEST_F(TimingEditor, NewModeLabelsShowTheRecordGivenAndOkDropsTheSuffix) {
    struct Case {
        const char* vsync;
        const char* scan;
        const char* clock;
        const char* stored;
    };
    const Case cases[] = {
        {"60RB", "48.36k", "64.99584MHz", "60"},
        {"60", "48.36k", "64.99584MHz", "60"},
        {"50RB", "40.3k", "54.1632MHz", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vsync);
        Resulation r;
        r.deLength = 1024;
        r.deHeight = 768;
        // Totals of 806 and 1344 differ from the derived 799 and 1184, so the label texts tell
        // which of the two they were computed from.
        r.lineRate = 806;
        r.pixelreate = 1344;
        r.vsync = QString::fromLatin1(c.vsync);
        FrmResolution form(0, r, true, nullptr);
        EXPECT_EQ(form.sePixelRate->value(), 1184);  // derived in the control
        EXPECT_EQ(form.lblScanRate->text(), QLatin1String(c.scan));
        EXPECT_EQ(form.lblPixelClock->text(), QLatin1String(c.clock));
        EXPECT_EQ(form.edited().vsync, QLatin1String(c.stored));
        // 1280 + 160 gives a line of 1440 pixels. The height is still 768, so the frame stays at
        // 799 lines, and the clock at 60 Hz becomes 69.0336MHz.
        form.seDE_Length->setValue(1280);  // a change: the labels follow the controls
        EXPECT_EQ(form.lblPixelClock->text(),
                  timing::pixelClockText(form.seVsync->value(), 799, 1440));
    }
}

// A typed text a box cannot hold is refused as a whole when the edit ends: the previous
// value stays (a minus sign is not dropped, turning -8 into 8, nor a digit too many, turning
// 999 Hz into 99, nor a letter, turning 1e3 into 13). Only a decimal the refresh box does not
// show is a key it does not take. The front porch is edited in edit mode, the refresh rate in
// new mode.
TEST_F(TimingEditor, TypedValuesOutOfRangeKeepThePreviousValue) {
    const auto porch = [](const Resulation& r) { return QString::number(r.hFrontPorch); };
    const auto refresh = [](const Resulation& r) { return r.vsync; };
    // Each row names the box, the keys typed, the value edited() must give and the text the box
    // must show. The pairs around a limit matter most: 480 is taken and 480.01 refused, 1 is taken
    // as a refresh rate and 0 is not, while a porch may be 0. For 59.945 the third decimal is
    // ignored as a key, which leaves 59.94.
    const struct {
        const char* box;
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {"seDE_Left", "-8", "24", "24"},
        {"seDE_Left", "-", "24", "24"},
        {"seDE_Left", "99999", "24", "24"},
        {"seDE_Left", "12345678901", "24", "24"},
        {"seDE_Left", "1e3", "24", "24"},
        {"seDE_Left", "1.5", "24", "24"},
        {"seDE_Left", "3x6", "24", "24"},
        {"seDE_Left", "36", "36", "36"},
        {"seDE_Left", "0", "0", "0"},
        {"seVsync", "-59.94", "50", "50.00"},
        {"seVsync", "999", "50", "50.00"},
        {"seVsync", "480.01", "50", "50.00"},
        {"seVsync", "0", "50", "50.00"},
        {"seVsync", "-", "50", "50.00"},
        {"seVsync", "1e3", "50", "50.00"},
        {"seVsync", "6O", "50", "50.00"},
        {"seVsync", "59.945", "59.94", "59.94"},
        {"seVsync", "59.94", "59.94", "59.94"},
        {"seVsync", "480", "480", "480.00"},
        {"seVsync", "1", "1", "1.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        // The box decides the mode the form is opened in, because each of the two is enabled in
        // only one of them.
        const bool refreshBox = QLatin1String(c.box) == QLatin1String("seVsync");
        Resulation r;
        r.hFrontPorch = 24;
        r.vsync = QStringLiteral("50");
        FrmResolution form(0, r, refreshBox, nullptr);
        form.show();
        auto* box = form.findChild<QAbstractSpinBox*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        // A disabled box takes no keys, and the rows that expect the old value would then pass
        // without testing anything.
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        // The typed text has to replace the old one; without the selection it would be inserted
        // into "24" or "50.00".
        box->selectAll();
        QTest::keyClicks(box, QLatin1String(c.typed));
        // Return ends the edit, which is when the text is accepted or the previous value put back.
        QTest::keyClick(box, Qt::Key_Return);
        // Both lambdas capture nothing and have the same signature, so the conditional can turn
        // them into one function pointer type. A capture in either would stop this from compiling.
        EXPECT_EQ((refreshBox ? refresh : porch)(form.edited()), QLatin1String(c.stored));
        EXPECT_EQ(box->text(), QLatin1String(c.shown));
    }
}

TEST_F(TimingEditor, EditModeKeepsRefreshTextAndLimitsValues) {
    Resulation r;
    r.vsync = QStringLiteral("60RB");
    r.userOnly = true;
    FrmResolution form(0, r, false, nullptr);
    EXPECT_TRUE(form.btnDefault->isHidden());  // only in the wall's own list
    // The refresh rate belongs to the mode being edited, so it can be changed only when a new mode
    // is made.
    EXPECT_FALSE(form.seVsync->isEnabled());
    EXPECT_EQ(form.edited().vsync, QStringLiteral("60"));  // the suffix is not kept
    form.seDE_Left->setValue(-20);  // nothing negative reaches the controller
    EXPECT_EQ(form.edited().hFrontPorch, 0);
    // The clock label is computed from the controls, with the 60 that was read out of "60RB".
    form.sePixelRate->setValue(1400);
    EXPECT_EQ(form.lblPixelClock->text(), timing::pixelClockText(60, r.lineRate, 1400));

    // Decimals are stored only where the rate has them: 59.94 stays "59.94", and 50 is stored as
    // "50" although the box shows 50.00.
    Resulation fractional;
    fractional.vsync = QStringLiteral("59.94");
    FrmResolution keeps(0, fractional, true, nullptr);
    EXPECT_EQ(keeps.edited().vsync, QStringLiteral("59.94"));
    keeps.seVsync->setValue(50);
    EXPECT_EQ(keeps.edited().vsync, QStringLiteral("50"));

    // A refresh text that cannot be read does not keep the dialog from opening: the box falls back
    // to 60 and badRefresh() reports it.
    Resulation bad;
    bad.vsync = QStringLiteral("sixty");
    FrmResolution opens(0, bad, false, nullptr);
    EXPECT_TRUE(opens.badRefresh());
    EXPECT_DOUBLE_EQ(opens.seVsync->value(), 60.0);
}

// A timing as the controller reports it (up to 65535, a polarity of 2) with values the boxes
// cannot take: they are told, and given back as they came while their box is left alone; a
// box the operator moves gives the operator's value.
TEST_F(TimingEditor, ValuesTheBoxesCannotShowAreToldAndKept) {
    Resulation r;
    r.vsync = QStringLiteral("60");
    r.hFrontPorch = 5000;   // beyond the porch box
    r.lineRate = 20000;     // beyond the total box
    r.hPolarity = 2;        // neither "+" nor "-"
    r.vFrontPorch = 3;
    FrmResolution form(0, r, false, nullptr);
    // A hidden label counts as an empty note, so a text that was set but never shown fails the
    // checks below.
    const QString note = form.lblOutside->isHidden() ? QString() : form.lblOutside->text();
    for (const char* value : {"5000", "20000", " 2"})
        EXPECT_TRUE(note.contains(QLatin1String(value))) << note.toStdString();
    // The vertical porch of 3 fits its box, so it must not be listed among the values that do not
    // fit.
    EXPECT_FALSE(note.contains(QLatin1String(" 3,"))) << note.toStdString();
    // Nothing was touched yet, so the values outside the boxes come back from the record and not
    // from what the boxes were limited to.
    Resulation kept = form.edited();
    EXPECT_EQ(kept.hFrontPorch, 5000);
    EXPECT_EQ(kept.lineRate, 20000);
    EXPECT_EQ(kept.hPolarity, 2);
    EXPECT_EQ(kept.vFrontPorch, 3);

    // Moving a box makes its own value count: the porch becomes 40 and the polarity 1, while the
    // untouched line total stays 20000. The note follows and names only what is still outside.
    form.seDE_Left->setValue(40);
    form.cbHPolirity->setCurrentIndex(1);
    kept = form.edited();
    EXPECT_EQ(kept.hFrontPorch, 40);
    EXPECT_EQ(kept.hPolarity, 1);
    EXPECT_EQ(kept.lineRate, 20000);
    const QString after = form.lblOutside->text();
    EXPECT_FALSE(after.contains(QLatin1String("5000"))) << after.toStdString();
    EXPECT_TRUE(after.contains(QLatin1String("20000"))) << after.toStdString();
}

TEST_F(TimingEditor, DefaultRestoresTheStandardTiming) {
    // A timing of the user's own with a porch of 70 is stored first, so that the entry found next
    // differs from the standard one.
    ResolutionFiles& files = getIniSetting().resolutions();
    Resulation user;
    user.deLength = 1024;
    user.deHeight = 768;
    user.hFrontPorch = 70;
    ASSERT_TRUE(files.updateResolution(0, user));
    Resulation found;
    ASSERT_TRUE(files.findResolution(0, QStringLiteral("1024*768"), QStringLiteral("60"), false,
                                     false, found));
    FrmResolution form(0, found, false, &files);
    // 99 is neither the stored value nor a likely standard one, so the result shows whether
    // restoreDefault() changed anything.
    form.seDE_Left->setValue(99);
    form.restoreDefault();
    Resulation standard;
    // The data root of the test may hold no standard list, so the expected value depends on what
    // this lookup finds.
    if (files.findResolution(0, QStringLiteral("1024*768"), QStringLiteral("60"), false, true,
                             standard))
        EXPECT_EQ(form.edited().hFrontPorch, standard.hFrontPorch);
    else
        EXPECT_EQ(form.edited().hFrontPorch, 99);  // no standard list: nothing to restore
}

// --- Input card runs -----------------------------------------------------------------------

TEST(CardRuns, DetectionEditsAndLimits) {
    // A run is type, first slot and the slot after its last one, with slots counted from 1. Slots
    // 1 and 2 of type 1 give {1, 1, 3}; the 0 in slot 3 makes no run; slots 4 and 5 give {2, 4,
    // 6}. Type 1 comes back in slot 6, so it has two runs and counts as split.
    const std::vector<CardRun> split = card_runs::detect({1, 1, 0, 2, 2, 1});
    EXPECT_EQ(split, (std::vector<CardRun>{{1, 1, 3}, {2, 4, 6}, {1, 6, 7}}));
    EXPECT_TRUE(card_runs::hasSplitType(split));

    const std::vector<CardRun> runs = card_runs::detect({4, 4, 4, 9});
    EXPECT_FALSE(card_runs::hasSplitType(runs));
    const auto triples = card_runs::sendable(runs);
    ASSERT_EQ(triples.size(), 2);
    EXPECT_EQ(triples[0], (std::array<quint8, 3>{4, 1, 4}));
    EXPECT_EQ(triples[1], (std::array<quint8, 3>{9, 4, 5}));
    // The end slot is not part of a run: type 9 covers slot 4 alone, and slot 5 has no type.
    EXPECT_EQ(card_runs::typeAt(runs, 4), 9);
    EXPECT_EQ(card_runs::typeAt(runs, 5), 0);

    std::vector<CardRun> table = runs;
    int first = 9;
    int count = 3;  // beyond the 4 slots: limited
    // The first slot and the count are corrected in place. Slot 9 is limited to 4, the last one,
    // and from there only one slot is left, so the count of 3 becomes 1.
    ASSERT_TRUE(card_runs::edit(table, 9, first, count, 4));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(count, 1);
    first = 3;
    count = 2;  // overlaps type 4's run: emptied
    // Slots 3 and 4 are asked for, but slot 3 already lies in the run of type 4. The edit succeeds
    // with a count of 0 and leaves {2, 3, 3}, a run whose end equals its start.
    ASSERT_TRUE(card_runs::edit(table, 2, first, count, 4));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(table.back(), (CardRun{2, 3, 3}));
    EXPECT_EQ(card_runs::sendable(table).size(), 2);  // the empty run is not sent

    // With the table at its limit a type without a run of its own cannot be added: edit() returns
    // false and the table keeps its size.
    std::vector<CardRun> full(card_runs::kMaxRuns, CardRun{1, 1, 1});
    first = 1;
    count = 1;
    EXPECT_FALSE(card_runs::edit(full, 30, first, count, 64));
    EXPECT_EQ(int(full.size()), card_runs::kMaxRuns);
}

// --- Wall combination against the emulator ---------------------------------------------

class CombDialog : public test::SettingsTest {
protected:
    // Waits for the dialog to have its pages and for the link to have finished its work, so that a
    // test can go on to edit and confirm.
    void waitReady(FrmCombSet& form) {
        ASSERT_TRUE(test::eventually([&] { return form.ready() && !link().busy(); }));
    }
    // Made on first use. After startEmulator() a test resets link_, and the next call then builds
    // a link on the current magr.
    CtrlLink& link() {
        if (!link_)
            link_ = std::make_unique<CtrlLink>(*magr, magr.get());
        return *link_;
    }
    std::unique_ptr<CtrlLink> link_;

    void TearDown() override {
        // The link works on magr, so it has to go before the base fixture takes its own parts
        // down.
        link_.reset();
        test::SettingsTest::TearDown();
    }
};

// The dialog opens small and busy and grows when the controller's pages are put in: on a
// 1366x768 screen its frame stays inside the available area, OK below on the screen.
TEST_F(CombDialog, GrownWithTheReadPagesItStaysInsideASmallScreen) {
    if (!test::onOffscreenScreen(QSize(1366, 768)))
        return;
    installWindowFitting();  // as the console does when it starts
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget parent;
    parent.setGeometry(0, 0, 1366, 740);
    parent.show();
    CombSetup setup(getIniSetting(), 2, 64);
    FrmCombSet form(setup, link(), &parent);
    form.show();
    // Kept to prove that the dialog really grew; otherwise staying on the screen would show
    // nothing.
    const QSize opened = form.size();
    waitReady(form);
    test::pumpUntil([] { return false; }, 100);  // the grown layout is applied from the loop
    EXPECT_GT(form.height(), opened.height());
    // The window may be moved in a later turn of the event loop, so its position is polled and not
    // checked just once.
    EXPECT_TRUE(test::pumpUntil([&] { return available.contains(form.frameGeometry()); }, 3000))
        << form.frameGeometry().width() << "x" << form.frameGeometry().height() << " at "
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
    const QRect ok(form.btnOK->mapToGlobal(QPoint(0, 0)), form.btnOK->size());
    EXPECT_TRUE(available.contains(ok));
}

TEST_F(CombDialog, ReadsWritesAndReadsBackAfterReconnect) {
    QList<std::pair<bool, QList<Combination>>> snapshots;
    // A reference into the emulator's state: the values set here are what the dialog reads, and
    // after confirm() it shows what was written. It is not used once the emulator is started again
    // below.
    emu::Combination& c = state().walls[0].combination;
    c.scrLine = 3;
    c.scrColumn = 2;
    state().rotation = 0;
    {
        // The inner block ends the dialog before the link it works with is reset further down.
        CombSetup setup(getIniSetting(), 2, 64);
        FrmCombSet form(setup, link());
        EXPECT_FALSE(form.btnOK->isEnabled());  // busy until the controller was read
        waitReady(form);
        EXPECT_TRUE(setup.combinationRead);
        ASSERT_EQ(form.pageCount(), 1);
        EXPECT_EQ(form.page(0).seScrLine->value(), 3);
        EXPECT_EQ(form.page(0).seScrColumn->value(), 2);
        // Without wall groups the layer mode read is shown but not offered: it would not be
        // written.
        for (QRadioButton* rb : {form.page(0).rbLayer4, form.page(0).rbLayer8}) {
            EXPECT_FALSE(rb->isHidden());
            EXPECT_FALSE(rb->isEnabled());
            EXPECT_EQ(rb->toolTip(), ctrlset::text("SCombLayerNoGroups"));
        }
        EXPECT_EQ(form.page(0).lblResolution->text(), QStringLiteral("1920*1080"));
        EXPECT_FALSE(form.cbRotation->isHidden());
        EXPECT_EQ(form.cbRotation->currentIndex(), 0);  // unrotated stays unrotated
        form.page(0).seScrLine->setValue(4);
        form.page(0).seEdgeX->setValue(8);
        SnapshotHooks hooks;
        // Stands in for the snapshot store and keeps each call's arguments.
        hooks.combinations = [&](bool single, const QList<Combination>& groups) {
            snapshots << std::pair{single, groups};
            return true;
        };
        form.setSnapshotHooks(hooks);
        // confirm() only starts the writing and returns true. The controller's answers come
        // through the event loop, so acceptance has to be waited for.
        ASSERT_TRUE(form.confirm(true));
        ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }));
    }
    // The snapshot follows what the controller took: one group, numbered from 0.
    ASSERT_EQ(snapshots.size(), 1);
    EXPECT_TRUE(snapshots[0].first);
    ASSERT_EQ(snapshots[0].second.size(), 1);
    EXPECT_EQ(snapshots[0].second[0].scrLine, 4);
    EXPECT_EQ(snapshots[0].second[0].timing.edgeX, 8);
    EXPECT_EQ(c.scrLine, 4);
    EXPECT_EQ(c.edgeX, 8);
    EXPECT_EQ(state().rotation, 0);
    EXPECT_EQ(getIniSetting().scrLine[0], 4);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("wrot")), 1);

    // A reconnect reads back what was written.
    startEmulator(state());
    link_.reset();
    CombSetup again(getIniSetting(), 2, 64);
    FrmCombSet form(again, link());
    waitReady(form);
    EXPECT_EQ(form.page(0).seScrLine->value(), 4);
    EXPECT_EQ(form.page(0).seEdgeX->value(), 8);
}

TEST_F(CombDialog, RefusedWriteIsShownAndTheDialogStaysOpen) {
    // The emulator refuses this one word, so the write fails after confirm() has already returned
    // true.
    emulator->faults().setFor(QStringLiteral("scn2"), emu::FaultRule::refused());
    CombSetup setup(getIniSetting(), 2, 64);
    FrmCombSet form(setup, link());
    int snapshots = 0;
    SnapshotHooks hooks;
    // Counts its calls and always reports success, so a count of 0 means that it was not called.
    hooks.combinations = [&](bool, const QList<Combination>&) { return ++snapshots > 0; };
    form.setSnapshotHooks(hooks);
    waitReady(form);
    ASSERT_TRUE(form.confirm(true));
    ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 15000));
    EXPECT_EQ(snapshots, 0);  // nothing the controller refused goes into the snapshot
    // The recorded prompts mark an error with "E:", and the text has to name the refused command.
    EXPECT_TRUE(prompts.shown.front().startsWith(QStringLiteral("E:")));
    EXPECT_TRUE(prompts.shown.front().contains(QStringLiteral("scn2")));
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.applied());
}

TEST_F(CombDialog, OutputChannelCheckAndLedEdges) {
    state().groups = true;
    state().wallCount = 2;
    {
        CombSetup setup(getIniSetting(), 3, 30);
        FrmCombSet form(setup, link());
        waitReady(form);
        ASSERT_EQ(form.pageCount(), 4);
        // Two walls of 4 x 4 screens need 32 outputs, two more than the 30 this setup was given.
        for (int g : {0, 1}) {
            form.page(g).seScrLine->setValue(4);
            form.page(g).seScrColumn->setValue(4);
        }
        // The check runs before anything is sent: confirm() returns false at once and the number
        // of write frames stays the same.
        const int before = emulator->frameCount(QStringLiteral("scn2"));
        EXPECT_FALSE(form.confirm(true));
        EXPECT_EQ(prompts.shown.value(0), QStringLiteral("E:") +
                                              QStringLiteral("输出通道不足，请勿包含编码卡输出通道"));
        EXPECT_EQ(emulator->frameCount(QStringLiteral("scn2")), before);
    }
    CombSetup setup(getIniSetting(), 2, 64);
    FrmCombSet form(setup, link());
    waitReady(form);
    CombPage& p = form.page(0);
    p.chkLed->setChecked(true);
    EXPECT_FALSE(p.chkFull->isHidden());
    // In this mode the box holds the full size including the edge, so 1930 - 1920 = 10 is what the
    // settings and the controller receive.
    p.seEdgeX->setValue(1930);  // width 1920: edge 10
    ASSERT_TRUE(form.confirm(false));
    // With confirm(false) the end of the writing is seen through applied(), not through the
    // dialog's result.
    ASSERT_TRUE(test::eventually([&] { return form.applied(); }));
    EXPECT_EQ(getIniSetting().scrEdgeX[0], 10);
    EXPECT_TRUE(getIniSetting().useLogicScreenSize[0]);
    EXPECT_EQ(state().walls[0].combination.edgeX, 10);
    EXPECT_GE(emulator->frameCount(QStringLiteral("wnum")), 1);  // groups: layer modes sent
}

TEST_F(CombDialog, OlderControllerConfiguresItsInputCards) {
    emu::ControllerState s = state();
    s.cards.clear();
    // Slots are numbered from 1, so each card gets the size of the list before it is added, plus
    // one.
    for (int type : {4, 4, 4, 9})
        s.cards.push_back(emu::Card::ofType(type, int(s.cards.size()) + 1));
    CombSetup setup(getIniSetting(), 1, 64);
    startEmulator(s);
    // Refusing this command makes the emulator act as the older controller, for which the dialog
    // offers its input page.
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    // The emulator was started again, so the next link() call has to build a new link.
    link_.reset();
    FrmCombSet form(setup, link());
    waitReady(form);
    ASSERT_NE(form.inputPage, nullptr);
    EXPECT_EQ(setup.slotTypes, (QList<quint8>{4, 4, 4, 9}));
    form.detectCards();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    // detectCards() returns before the controller has the data, so the single frame is waited for.
    ASSERT_TRUE(test::eventually([&] { return emulator->frameCount(QStringLiteral("scn1")) == 1; }));
    // The two runs of the slot types 4, 4, 4, 9 as type, first slot and the slot after the last:
    // type 4 covers slots 1 to 3 and type 9 covers slot 4.
    EXPECT_EQ(state().screenSettings,
              (std::vector<std::array<int, 3>>{{4, 1, 4}, {9, 4, 5}}));
    EXPECT_TRUE(form.cbType->isEnabled());
}

// This form takes nothing but the settings, so the fixture without an emulator is enough.
TEST_F(TimingEditor, ReducedLayoutStoresTheFirstWallOnly) {
    IniSetting& settings = getIniSetting();
    settings.scrLine[0] = 3;
    settings.scrColumn[0] = 2;
    FrmCombSet2 form(settings);
    EXPECT_EQ(form.seScrLine->value(), 3);
    // The box raises 0 to its minimum, and so 1 is stored for the first wall.
    form.seScrLine->setValue(0);  // at least one screen
    form.seScrColumn->setValue(5);
    // Nothing is sent to a controller here, so the result can be checked right after the click.
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(settings.scrLine[0], 1);
    EXPECT_EQ(settings.scrColumn[0], 5);
}

}  // namespace
}  // namespace vx

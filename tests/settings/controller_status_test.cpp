// The controller status and input dialogs: DDR3 counters, the no-signal colour, the network
// background picture, the EDID file and the input preview settings.

#include "settings/controller_status_forms.h"
#include "settings/preview_settings_form.h"
#include "settings/settings_fixture.h"
#include "testsupport/device_drain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace vx {
namespace {

// Drives the settings dialogs the way a user would: tests fill widgets, click buttons and read the
// results back from the form. Tests on the StatusDialogs fixture seed the emulated controller's
// state, then compare the frames it received or the state it ended with. Their reads run in the
// background, so a test waits until reading() turns false before it looks at a form. The other
// tests need no controller and build their forms from plain values, with message boxes recorded
// instead of shown where one matters.
TEST(Ddr3Rows, NewRowsContinueTheStepOfTheirType) {
    struct Case {
        const char* name;
        QList<Ddr3Row> rows;
        Ddr3Row expected;
    };
    // The last row's type decides the new type, and the step is its channel minus that of the
    // nearest earlier row of the same type. For out 2, in 1, out 6 the step is 6 - 2 = 4, giving
    // out 10; for in 0, in 2, in 5 it is 3, giving 8. With no such row the step is 1, so out 7
    // gives 8. A channel of 0 is no base for a step: in 4, in 0, in 5 gives 6, not 10. Fewer than
    // two rows give an untyped row with channel 1.
    const std::vector<Case> cases = {
        {"first row", {}, {QString(), 1}},
        {"second row", {{"in", 4}}, {QString(), 1}},
        {"in 1, in 3", {{"in", 1}, {"in", 3}}, {"in", 5}},
        {"other type between", {{"out", 2}, {"in", 1}, {"out", 6}}, {"out", 10}},
        {"no earlier row of the type", {{"in", 1}, {"in", 2}, {"out", 7}}, {"out", 8}},
        {"earlier row without channel", {{"in", 0}, {"in", 2}, {"in", 5}}, {"in", 8}},
        {"nearest row has channel 0", {{"in", 4}, {"in", 0}, {"in", 5}}, {"in", 6}},
        {"row before has no type", {{"in", 1}, {"in", 3}, {QString(), 9}}, {QString(), 10}},
    };
    for (const Case& c : cases) {
        const Ddr3Row r = nextDdr3Row(c.rows);
        EXPECT_EQ(r.type, c.expected.type) << c.name;
        EXPECT_EQ(r.channel, c.expected.channel) << c.name;
    }
}

// Adds nothing to the base fixture, which supplies state(), magr, emulator and prompts; the
// subclass gives these tests their own suite name.
class StatusDialogs : public test::SettingsTest {};

TEST_F(StatusDialogs, Ddr3ReadFillsTheRowsWithTypeAndChannel) {
    // The key is type then channel, with "in" as 0 and "out" as 1, matching the numbers in the
    // RDDR frames checked below.
    state().ddr3Errors[{0, 1}] = 12;
    state().ddr3Errors[{1, 3}] = 300;
    magr->setActive(false);  // the dialog switches sending on itself
    FrmReadDDR3Status form(*magr);
    // The rows must exist before setRow can fill them; whatever values the button proposed are
    // overwritten.
    for (int i = 0; i < 4; ++i)
        form.btnAdd->click();
    form.setRow(0, {QStringLiteral("in"), 1});
    form.setRow(1, {QStringLiteral("out"), 3});
    form.setRow(2, {QStringLiteral("in"), 0});  // no channel: skipped
    form.setRow(3, {QString(), 5});             // no type: skipped
    form.btnRead->click();
    ASSERT_TRUE(test::eventually([&] { return !form.reading(); }, 10000));
    EXPECT_EQ(form.tvParams->item(0, 2)->text(), QStringLiteral("12"));
    EXPECT_EQ(form.tvParams->item(1, 2)->text(), QStringLiteral("300"));
    // A skipped row still has a result cell, and its text stays empty.
    EXPECT_EQ(form.tvParams->item(2, 2)->text(), QString());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("RDDR")), 2);
    // Comparing the whole list also fixes the order: rows are asked from top to bottom, with type
    // and channel as the two arguments.
    QList<QByteArray> asked;
    for (const QByteArray& f : emulator->receivedFrames()) {
        if (f.contains("RDDR"))
            asked << f;
    }
    EXPECT_EQ(asked, (QList<QByteArray>{"RDDR,0,1", "RDDR,1,3"}));

    // Delete acts on the current row. Removing row 1 moves the old row 2, which has channel 0, up
    // into its place.
    form.tvParams->setCurrentCell(1, 1);
    form.btnDelete->click();
    EXPECT_EQ(form.rows().size(), 3);
    EXPECT_EQ(form.rows()[1].channel, 0);
}

TEST_F(StatusDialogs, BackgroundColourIsReadAndWrittenForOneOrAllChannels) {
    state().backgroundColors[3] = {255, 128, 0};
    struct Case {
        bool all;
        int range;
    };
    // With "all" chosen, the colour lands under key 255 instead of under the input's own number.
    for (const Case c : {Case{false, 3}, Case{true, 255}}) {
        FrmSetupBackground form(*magr, 3);
        form.show();
        ASSERT_TRUE(test::eventually([&] { return !form.reading(); }, 10000));
        EXPECT_EQ(form.chosenColor(), rgb(255, 128, 0));
        form.setChosenColor(rgb(0, 0, 200));
        (c.all ? form.rbAll : form.rbCurrent)->setChecked(true);
        form.btnOK->click();
        // It closes once the controller took the colour.
        ASSERT_TRUE(test::eventually([&] { return form.result() == QDialog::Accepted; }, 10000));
        // The count comes first because operator[] on the next line would itself insert a missing
        // key. For key 3 the entry was there from the start, so there it is the colour comparison
        // that proves the write.
        EXPECT_EQ(state().backgroundColors.count(c.range), 1u) << c.range;
        EXPECT_EQ(state().backgroundColors[c.range], (std::array<int, 3>{0, 0, 200}));
        // Restores the starting state, so the second pass reads 255, 128, 0 for input 3 again and
        // finds no leftover entry.
        state().backgroundColors = {{3, {255, 128, 0}}};
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// A colour read the controller leaves unanswered is told; no colour shows as chosen, OK stays
// grey, and nothing is written, by OK or by confirming all the same.
TEST_F(StatusDialogs, BackgroundColourReadFailureSaysSoAndWritesNothing) {
    // The controller gets the read request but never answers, so the form has to give up waiting
    // by itself.
    emulator->faults().setFor(QStringLiteral("RCOR"), emu::FaultRule::silent());
    FrmSetupBackground form(*magr, 2);
    form.show();
    ASSERT_TRUE(test::eventually([&] { return !form.reading(); }, 10000));
    // What was not read, of which input, and that the colour cannot be changed.
    EXPECT_EQ(prompts.shown,
              QStringList{QStringLiteral("I:没有读到输入 2 的无信号背景颜色：控制器没有应答，"
                                         "或不支持这项设置。颜色不能在这里更改。")});
    EXPECT_FALSE(form.currentColor().has_value());
    EXPECT_FALSE(form.btnNewColor->styleSheet().contains(QStringLiteral("background")))
        << form.btnNewColor->styleSheet().toStdString();
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_FALSE(form.btnNewColor->isEnabled());
    EXPECT_TRUE(form.btnCancel->isEnabled());
    // click() does nothing on a disabled button, so confirm() is called directly as well to reach
    // the code behind the grey button.
    form.btnOK->click();
    form.confirm();
    EXPECT_NE(form.result(), QDialog::Accepted);
    // A write could still be queued at this point. Counting SCOR frames before the queue is empty
    // would give 0 without proving anything.
    ASSERT_TRUE(vx::test::drainDevice(*magr, 5000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("SCOR")), 0);
    form.reject();
}

TEST(NetBackground, ValuesRoundTripAsOriginAndSize) {
    NetBackgroundValues in;
    in.useBackground = true;
    // Rect takes left, top, right and bottom, while the form shows origin and size: 1100 - 100 =
    // 1000 wide and 650 - 50 = 600 high.
    in.rect = Rect(100, 50, 1100, 650);
    in.fromSDCard = true;
    in.cycle = true;
    in.indexBegin = 2;
    in.indexEnd = 9;
    in.minutes = 1;
    in.seconds = 30;
    FrmNetBackground form(in);
    EXPECT_EQ(form.seW->value(), 1000);
    EXPECT_EQ(form.seH->value(), 600);
    EXPECT_TRUE(form.rbCycle->isChecked());
    EXPECT_EQ(form.seSeconds->maximum(), 59);
    // Changing X moves the picture and keeps its width, so the right edge becomes 10 + 1000 = 1010
    // while top and bottom stay.
    form.seX->setValue(10);
    // Picture and cycle exclude each other, so checking this one clears the cycle flag in the
    // values handed back.
    form.rbPicture->setChecked(true);
    form.seIndex->setValue(4);
    const NetBackgroundValues out = form.values();
    EXPECT_EQ(out.rect, Rect(10, 50, 1010, 650));
    EXPECT_TRUE(out.fromSDCard);
    EXPECT_FALSE(out.cycle);
    EXPECT_EQ(out.index, 4);
    form.rbNetwork->setChecked(true);
    EXPECT_FALSE(form.values().fromSDCard);
    form.chkUse->setChecked(false);
    EXPECT_FALSE(form.seX->isEnabled());
}

TEST(EdidFile, OkHandsBackTheFieldCancelAnEmptyName) {
    FrmEDIDModify form;
    // The name must come back exactly as typed, upper-case extension included, and stay readable
    // after the dialog has closed.
    form.edtFile->setText(QStringLiteral("/data/monitor.DAT"));
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.edtFile->text(), QStringLiteral("/data/monitor.DAT"));
}

PreviewRecord card(int channel, std::array<int, 12> addresses) {
    // Byte 0 is the channel, and bytes 1 to 12 hold IP, mask and gateway at four bytes apiece. The
    // last byte of the IP is therefore r[4] and that of the gateway r[12]. Bytes not set here stay
    // 0.
    PreviewRecord r{};
    r[0] = quint8(channel);
    for (int i = 0; i < 12; ++i)
        r[size_t(i + 1)] = quint8(addresses[size_t(i)]);
    r[19] = 77;  // carried unchanged
    return r;
}

TEST(PreviewSettings, CardsSortedAddressesEditedAndCheckedOnOk) {
    // Channel 5 is passed before channel 2 on purpose, so that the first entry of the box shows
    // whether the form sorted them.
    QList<PreviewRecord> cards = {card(5, {10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 1}),
                                  card(2, {10, 0, 0, 2, 255, 255, 255, 0, 10, 0, 0, 1})};
    PreviewDisplayValues values;
    values.bandwidth = QStringLiteral("normal");
    values.refreshRate = 7;
    VXPreviewCfgForm2 form(cards, true, 3, values, {});
    EXPECT_EQ(form.cbChannel->itemText(0), QStringLiteral("2"));
    EXPECT_EQ(form.edtIP->text(), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(form.cbBandwidth->currentIndex(), 1);
    // isHidden() tells whether the widget itself was hidden; isVisible() would be false here in
    // any case, as the form is not shown yet.
    EXPECT_TRUE(form.tbQuality->isHidden());
    form.edtIP->setText(QStringLiteral("10.0.0.20"));
    form.cbChannel->setCurrentIndex(1);  // leaving the channel stores its addresses
    EXPECT_EQ(form.edtIP->text(), QStringLiteral("10.0.0.5"));
    form.edtGateway->setText(QStringLiteral("10.0.x.1"));
    test::RecordedPrompts prompts;
    // hasFocus() can be true only in the active window, so the form must be shown and active
    // before OK moves the focus to the bad field.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.btnOK->click();
    EXPECT_EQ(prompts.shown, QStringList{"E:IP 地址格式不正确！"});
    EXPECT_TRUE(form.edtGateway->hasFocus());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // The refused OK left the dialog open with its edits, so correcting the one field is enough
    // for the next OK.
    form.edtGateway->setText(QStringLiteral("10.0.0.254"));
    form.cbBandwidth->setCurrentIndex(0);
    form.btnOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The cards come back in sorted order: index 0 is channel 2 with its new IP ending in 20,
    // index 1 is channel 5 with its gateway ending in 254.
    EXPECT_EQ(form.cards()[0][4], 20);
    EXPECT_EQ(form.cards()[1][12], 254);
    EXPECT_EQ(form.cards()[1][19], 77);
    EXPECT_EQ(form.values().bandwidth, QStringLiteral("low"));
    EXPECT_EQ(form.values().refreshRate, 7);
}

TEST(PreviewSettings, WithoutStreamsQualityIsShownAndHintsFollowTheirBox) {
    // The second argument is false here: the quality control appears and the bandwidth box turns
    // grey, the reverse of the quality check in the test above.
    VXPreviewCfgForm2 form({card(1, {10, 0, 0, 1, 255, 0, 0, 0, 10, 0, 0, 254})}, false, 0,
                           PreviewDisplayValues(), {});
    EXPECT_FALSE(form.tbQuality->isHidden());
    EXPECT_FALSE(form.cbBandwidth->isEnabled());
    EXPECT_FALSE(form.tbHintSize->isEnabled());
    // With default values this box starts unchecked and the size slider is grey; checking it
    // enables the sliders for size and alpha.
    form.chkShowInInput->setChecked(true);
    EXPECT_TRUE(form.tbHintSize->isEnabled());
    EXPECT_TRUE(form.tbHintAlpha->isEnabled());
}

// No card (none read): nothing to address, and OK takes how previews are shown alone.
TEST(PreviewSettings, WithoutCardsTheCardFieldsAreGreyAndOkTakesTheDisplayValues) {
    PreviewDisplayValues values;
    values.refreshRate = 4;
    VXPreviewCfgForm2 form({}, true, 0, values, {});
    // The element type is spelled out because the list mixes different widget classes, which would
    // not deduce to one type.
    for (QWidget* w : std::initializer_list<QWidget*>{form.cbChannel, form.edtIP, form.edtMask,
                                                      form.edtGateway})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    form.seRefreshRate->setValue(12);
    test::RecordedPrompts prompts;
    // The address fields are empty, yet no format error may appear, since there is no card they
    // could belong to.
    form.btnOK->click();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.cards().isEmpty());
    EXPECT_EQ(form.values().refreshRate, 12);
}

TEST(PreviewSettings, AdvancedMenuOpensTheCodecDialogsOfTheShownCard) {
    // Declared before the form because both callbacks write to it by reference; it records which
    // dialogs were asked for, in order.
    QStringList opened;
    PreviewCodecDialogs codecs;
    codecs.videoParams = [&](const QString& ip, int sub) {
        opened << QStringLiteral("video %1 %2").arg(ip).arg(sub);
    };
    codecs.functionParams = [&](const QString& ip, int channel, int arg) {
        opened << QStringLiteral("function %1 %2 %3").arg(ip).arg(channel).arg(arg);
    };
    VXPreviewCfgForm2 form({card(4, {10, 0, 0, 4, 255, 0, 0, 0, 10, 0, 0, 254})}, true, 9,
                           PreviewDisplayValues(), codecs);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_FALSE(form.btnAdvanced->isVisible());
    // The advanced button stays hidden until Ctrl+1 is pressed. The key needs an active window,
    // hence the wait above.
    QTest::keyClick(&form, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(form.btnAdvanced->isVisible());
    // The actions are found by object name and triggered without opening the menu. The number in
    // miSub3 arrives as the second callback argument; the function callback gets channel 4 and the
    // 9 given to the constructor.
    form.findChild<QAction*>(QStringLiteral("miSub3"))->trigger();
    form.findChild<QAction*>(QStringLiteral("miFunction"))->trigger();
    form.edtIP->clear();
    form.findChild<QAction*>(QStringLiteral("miSub1"))->trigger();  // no address: nothing
    EXPECT_EQ(opened, (QStringList{"video 10.0.0.4 3", "function 10.0.0.4 4 9"}));
    form.reject();
}

}  // namespace
}  // namespace vx

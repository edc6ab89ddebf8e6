// Live input adjustment: the ranges and steps of the rules, the frames the dialogs send to
// the emulated controller while the operator moves their controls, on OK and on Cancel, and
// the dialogs' reads, which run off the window's thread.

#include "settings/input_adjust.h"
#include "settings/input_adjust_forms.h"
#include "settings/settings_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace vx {
namespace {

// Where a frame's command word ends.
qsizetype commaOrEnd(const QByteArray& frame) {
    // A frame without a comma is all command word, so the whole length comes back. Passing on the
    // -1 from indexOf would give first() in wordsFrom an invalid length.
    const qsizetype comma = frame.indexOf(',');
    return comma < 0 ? frame.size() : comma;
}

TEST(InputAdjustRules, RangesAndSteps) {
    using namespace input_adjust;
    // The range is the value plus and minus the reach, and true stops it at zero: 60 - 100 = -40
    // becomes 0, while 150 - 100 = 50 stays.
    EXPECT_EQ(rangeAround(60, 100, true), (std::pair<int, int>{0, 160}));
    EXPECT_EQ(rangeAround(150, 100, true), (std::pair<int, int>{50, 250}));
    EXPECT_EQ(rangeAround(1344, 20, false), (std::pair<int, int>{1324, 1364}));
    // Steps of 2 leave out the starting height and end exactly on the target, so an odd distance
    // closes with a step of 1: 102, 104, 106, then 107.
    EXPECT_EQ(heightSteps(100, 107), (QList<int>{102, 104, 106, 107}));
    EXPECT_EQ(heightSteps(90, 100), (QList<int>{92, 94, 96, 98, 100}));
    // No distance means no steps, so an unchanged height gives nothing to send.
    EXPECT_TRUE(heightSteps(5, 5).isEmpty());
    // Limits of 0 and 0 count as none given, and the range is then built around the value 30. In
    // both cases here the tick is a twentieth of the span: 80 / 20 = 4 and (410 - 10) / 20 = 20.
    const SliderRange free = monitor3Range(30, 0, 0);
    EXPECT_EQ(free.min, 0);
    EXPECT_EQ(free.max, 80);
    EXPECT_EQ(free.tick, 4);
    const SliderRange limited = monitor3Range(30, 10, 410);
    EXPECT_EQ(limited.min, 10);
    EXPECT_EQ(limited.tick, 20);
    // The first argument lands in the lowest byte and the last in the highest: 30 is 0x1E, 20 is
    // 0x14, 10 is 0x0A.
    EXPECT_EQ(packColor(3, 10, 20, 30), 0x1E140A03u);
    // The parentheses matter: they make ten entries of zero, where braces would make the two
    // entries 10 and 0. A record of all zeros counts as not read.
    EXPECT_FALSE(windowRecordRead(ParamValues(10, 0)));
}

class InputAdjustDialogs : public test::SettingsTest {
protected:
    // The frames of one word the emulator received, without the word.
    QStringList framesOf(const char* word) {
        QStringList out;
        // The comma is part of the prefix so that a longer word with the same beginning does not
        // match.
        const QByteArray prefix = QByteArray(word) + ',';
        for (const QByteArray& f : emulator->receivedFrames()) {
            if (f.startsWith(prefix))
                out << QString::fromLatin1(f.mid(prefix.size()));
        }
        return out;
    }
    // The count is a running total since the emulator began recording, not the frames since the
    // last call. It must be met exactly: a surplus frame makes the wait run out and fail.
    bool sent(const char* word, int count) {
        return test::eventually([&] { return framesOf(word).size() == count; }, 30000);
    }
};

TEST_F(InputAdjustDialogs, MonitorVideoSendsInvertedBrightnessAndCancelRestores) {
    // The record's second value is the brightness, held inverted: 0 in the record shows as 255 on
    // the slider, and the slider's 200 goes out as 255 - 200 = 55.
    FrmMonitorV form(*magr, 3, 1, {10, 0, 1, 2, 3, 4, 0, 1});
    EXPECT_EQ(form.tbBrightness->value(), 255);
    form.tbBrightness->setValue(200);
    // setValue does not raise sliderReleased, so the test raises it by hand to stand for the
    // operator letting go of the handle.
    Q_EMIT form.tbBrightness->sliderReleased();
    ASSERT_TRUE(sent("wpm3", 1));
    EXPECT_EQ(framesOf("wpm3").value(0), QStringLiteral("3,1,10,55,1,2,3,4,0,1"));
    form.chkQuad->click();
    ASSERT_TRUE(sent("wpm3", 2));
    // Cancel has to write, because the moves made so far already reached the controller. The third
    // frame is the opening record again, with brightness and quad both undone.
    form.reject();
    ASSERT_TRUE(sent("wpm3", 3));
    EXPECT_EQ(framesOf("wpm3").value(2), QStringLiteral("3,1,10,0,1,2,3,4,0,1"));
}

TEST_F(InputAdjustDialogs, VideoHeightMovesInStepsBothWays) {
    VideoParams p;
    p.brightness = 50;
    p.contrast = 60;
    p.crop.present = true;
    p.crop.values = {0, 720, 0, 100};
    p.crop.limits = {{{0, 721}, {1, 721}, {0, 577}, {1, 577}}};
    FrmVideoP form(*magr, 2, p);
    EXPECT_FALSE(form.btnDefault->isHidden());
    // One move of the height from 100 to 107 becomes four frames, the steps heightSteps gives,
    // instead of one jump.
    form.tbCrop[3]->setValue(107);
    Q_EMIT form.tbCrop[3]->sliderReleased();
    ASSERT_TRUE(sent("wpm4", 4));
    EXPECT_EQ(framesOf("wpm4"),
              (QStringList{"2,12,102", "2,12,104", "2,12,106", "2,12,107"}));
    form.reject();  // back to the opening values: 100 from 107
    // The total is the 4 frames of the way up, 3 for the other crop values and 4 for the height's
    // way back down from 107 to 100, whose last frame is checked next.
    ASSERT_TRUE(sent("wpm4", 4 + 3 + 4));
    EXPECT_EQ(framesOf("wpm4").last(), QStringLiteral("2,12,100"));
    // There is no separate wait for this word: it must have arrived by the time the last wpm4
    // frame is in. On an empty list value(0) is an empty string, so a missing frame fails the
    // comparison.
    EXPECT_EQ(framesOf("wpm2").value(0), QStringLiteral("2,50,60"));

    VideoParams plain;
    FrmVideoP noCrop(*magr, 2, plain);
    EXPECT_TRUE(noCrop.btnDefault->isHidden());  // Default resets the crop
}

TEST_F(InputAdjustDialogs, QuadDialogSendsOnceAfterQuickChanges) {
    FrmMVideoQuad form(*magr, 4, 2, {128, 128, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    // The three changes come without the event loop turning in between, so they must merge into
    // one frame that carries the last value, 7. One frame per change would miss the count of 1.
    for (int v : {5, 6, 7})
        form.tbEdges[0]->setValue(v);
    ASSERT_TRUE(sent("wpm5", 1));
    EXPECT_EQ(framesOf("wpm5").value(0), QStringLiteral("4,2,128,128,7,0,0,0,0"));
    form.chkQuadOn->click();
    ASSERT_TRUE(sent("wpm6", 1));
    // This record goes out under its own word: the input 4, then its six values, of which the
    // click turned the last from 0 to 1.
    EXPECT_EQ(framesOf("wpm6").value(0), QStringLiteral("4,0,0,0,0,0,1"));
    // OK sends both records once more, even though their latest values already went out, which
    // brings each word to two frames.
    form.accept();
    ASSERT_TRUE(sent("wpm6", 2));
    EXPECT_EQ(framesOf("wpm5").size(), 2);
}

TEST_F(InputAdjustDialogs, VgaRangesTypedValuesAndAutoAdjust) {
    prompts.answer = PromptButton::Ok;
    // The answer to a text prompt is fixed here, so typeValue below receives 1344 without a window
    // opening for input.
    auto typed = std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Ok; },
        [](const TextPromptRequest&) { return std::optional<QString>(QStringLiteral("1344")); });
    const auto previous = setPromptService(typed);
    {
        // The record holds the left and right edges, 60 and 1084, while the width slider shows
        // their difference, 1024. The frame sent later carries 1084 again, not the width.
        FrmVgaP form(*magr, 1, {128, 128, 1300, 16, 60, 1084, 0, 768}, VgaColour{0, false}, false);
        EXPECT_EQ(form.tbLeft->minimum(), 0);
        EXPECT_EQ(form.tbLeft->maximum(), 160);
        EXPECT_EQ(form.tbWidth->value(), 1024);
        // The 20 is the reach around the typed value. The range has to move with it: 1344 becomes
        // the middle of 1324 to 1364, although the form opened at 1300.
        form.typeValue(form.tbFrequency, 20);
        EXPECT_EQ(form.tbFrequency->minimum(), 1324);
        EXPECT_EQ(form.tbFrequency->maximum(), 1364);
        ASSERT_TRUE(sent("wpm1", 1));
        EXPECT_EQ(framesOf("wpm1").value(0), QStringLiteral("1,128,128,1344,16,60,1084,0,768"));
        // Ticking the box is followed by OK before the wvau frame is awaited.
        form.chkAuto->setChecked(true);
        form.accept();
        ASSERT_TRUE(sent("wvau", 1));
        EXPECT_EQ(framesOf("wvau").value(0), QStringLiteral("1,2"));
        EXPECT_TRUE(framesOf("winc").isEmpty());  // no colour was read
    }
    setPromptService(previous);
}

TEST_F(InputAdjustDialogs, SecondVgaBoardNeverWritesAnUnreadWindow) {
    {
        // The missing last argument is a window record that was never read. The form must then
        // refuse manual mode, since a WRV4 frame would overwrite the controller's window with
        // made-up values.
        FrmVga2P form(*magr, 1, {50, 50, 16}, VgaColour{0, false}, std::nullopt);
        form.rbManual->setChecked(true);
        EXPECT_TRUE(form.rbAuto->isChecked());  // never read: stays automatic
        form.tbBrightness->setValue(40);
        Q_EMIT form.tbBrightness->sliderReleased();
        form.accept();
        // One frame comes from the released slider and one from OK, which still sends the values
        // that were read.
        ASSERT_TRUE(sent("wrv1", 2));
        EXPECT_TRUE(framesOf("WRV4").isEmpty());
    }
    // With a record the form opens in the mode its first entry gives, 1 being manual. WRV4 frames
    // carry the input and the first four of the ten entries.
    FrmVga2P form(*magr, 1, {50, 50, 16}, VgaColour{0, false},
                  ParamValues{1, 10, 20, 1000, 0, 100, 0, 100, 900, 1100});
    EXPECT_TRUE(form.rbManual->isChecked());
    EXPECT_TRUE(form.tbWindow[0]->isEnabled());
    // Changing the mode alone writes the record: the mode goes to 0 and the window's 10, 20 and
    // 1000 stay as read, which lets Cancel return to manual with the same window.
    form.rbAuto->setChecked(true);
    ASSERT_TRUE(sent("WRV4", 1));
    EXPECT_EQ(framesOf("WRV4").value(0), QStringLiteral("1,0,10,20,1000"));
    form.reject();
    ASSERT_TRUE(sent("WRV4", 2));
    EXPECT_EQ(framesOf("WRV4").value(1), QStringLiteral("1,1,10,20,1000"));
}

TEST_F(InputAdjustDialogs, OpeningReadsTheInputOrSaysWhyNot) {
    // Silence is set for this one word, the first read of the Video dialog, and the other commands
    // keep their normal answers.
    emulator->faults().setFor(QStringLiteral("rpm2"), emu::FaultRule::silent());
    std::optional<bool> accepted;
    // True means that the dialog opened, not that the read worked. The outcome arrives later
    // through the callback, which gets false when the failed read closes the dialog.
    EXPECT_TRUE(editInputAdjust(*magr, 3, 2, 0, 0, false, nullptr,
                                [&accepted](bool a) { accepted = a; }));
    ASSERT_TRUE(test::eventually([&] { return accepted.has_value(); }, 20000));
    EXPECT_FALSE(*accepted);
    EXPECT_EQ(prompts.shown.value(0),
              QStringLiteral("E:无法读取 Video 信息，请检查设备状态和通讯设置！"));
    EXPECT_FALSE(hasInputAdjust(4, 0));  // HDMI has no dialog
    EXPECT_FALSE(editInputAdjust(*magr, 4, 2, 0, 0, false));
    // For type 13 the second argument decides: 0 has no dialog and 1 has one, so the signal type
    // alone is not enough to ask about.
    EXPECT_FALSE(hasInputAdjust(13, 0));
    EXPECT_TRUE(hasInputAdjust(13, 1));
}

// --- Reads off the window's thread ----------------------------------------------------------
// Opening a dialog opens it at once, busy, and reads the input's values into it on the form's
// worker (the same frames in the same order as before); Default reads there too with OK
// grey, and closing the form mid-read ends the read with nothing after it. Against a silent
// controller the window's timers keep ticking and the device manager never waits on the
// window's thread.

// Counts the ticks of a timer on the window's thread.
struct Ticker {
    Ticker() {
        // The lambda holds this, so a Ticker must stay where it was built. The connection ends
        // with the timer, which is a member, so no tick can arrive after the object is gone.
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start(10);
    }
    // The timer kept ticking for a while (at least `count` ticks and 300 ms).
    bool keepsTicking(int count = 20) {
        // Ticks from before the call must not count towards the proof. At 10 ms each, 20 ticks
        // take about 200 ms, so on a free thread the 300 ms decide, and on a blocked one the tick
        // count does.
        ticks = 0;
        QElapsedTimer clock;
        clock.start();
        return test::eventually([&] { return ticks >= count && clock.elapsed() >= 300; }, 20000);
    }
    QTimer timer;
    int ticks = 0;
};

class InputAdjustReads : public test::SettingsTest {
protected:
    // The command words of the frames the emulator received from `from` on.
    QStringList wordsFrom(qsizetype from) const {
        // The start is a frame count taken with framesIn before the action under test, so frames
        // from the fixture's set-up or an earlier step stay out. With nothing new the list is
        // empty.
        QStringList out;
        const QList<QByteArray> frames = emulator->receivedFrames();
        for (qsizetype i = from; i < frames.size(); ++i)
            out << QString::fromLatin1(frames[i].first(commaOrEnd(frames[i])));
        return out;
    }
    qsizetype framesIn() const { return emulator->receivedFrames().size(); }
};

struct OpenCase {
    const char* name;
    int signalType;
    // Together with the signal type these two choose the dialog: type 1 opens FrmVGA_P for card
    // kind 0 and FrmVGA2_P for kind 1, each with its own reads.
    int sub;
    int vgaCardKind;
    // The reads, in order, and the dialog that opens on them.
    QStringList reads;
    const char* dialog;
    // The text is UTF-8 and includes the prefix under which the fixture records the prompt, so it
    // is compared whole.
    const char* failedText;
};

const OpenCase kOpenCases[] = {
    {"Vga", 1, 0, 0, {"rpm1", "rinc", "rvau"}, "FrmVGA_P", "E:无法读取 VGA 信息，请检查设备状态和通讯设置！"},
    {"VgaSecondBoard", 1, 0, 1, {"rev1", "rev2", "REV4"}, "FrmVGA2_P",
     "E:无法读取 VGA 信息，请检查设备状态和通讯设置！"},
    {"Video", 3, 0, 0, {"rpm2", "rpm4"}, "FrmVideo_P",
     "E:无法读取 Video 信息，请检查设备状态和通讯设置！"},
    {"MonitorVideo", 7, 1, 0, {"rpm3"}, "FrmMonitorV",
     "E:无法读取 Video 信息，请检查设备状态和通讯设置！"},
    {"SplitVideo", 8, 1, 0, {"rpm5", "rpm6"}, "VXmVideoPropForm",
     "E:无法读取 Video 信息，请检查设备状态和通讯设置！"},
    {"MonitorVideo3", 13, 1, 0, {"rpm7"}, "MonitorVideoPro3Form",
     "E:无法读取 Video 信息，请检查设备状态和通讯设置！"},
};

class InputAdjustOpening : public InputAdjustReads,
                           public ::testing::WithParamInterface<OpenCase> {};

// The adjustment dialog open now, with its busy line showing and no values yet.
AdjustForm* openedBusy(const char* dialog) {
    // Call this straight after editInputAdjust, before the event loop turns. Once it turns, the
    // read may finish and the busy state checked below is gone.
    auto* form = qobject_cast<AdjustForm*>(QApplication::activeModalWidget());
    EXPECT_NE(form, nullptr) << "the dialog did not open at once";
    if (!form)
        return nullptr;
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->objectName(), QString::fromLatin1(dialog));
    EXPECT_TRUE(form->reading());
    EXPECT_FALSE(form->lblBusy->isHidden());
    EXPECT_FALSE(form->hasValues());
    EXPECT_FALSE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->btnCancel->isEnabled());
    return form;
}

TEST_P(InputAdjustOpening, OpensAtOnceAndReadsTheValuesIntoTheDialog) {
    const OpenCase& c = GetParam();
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    std::optional<bool> accepted;
    ASSERT_TRUE(editInputAdjust(*magr, c.signalType, 2, c.sub, c.vgaCardKind, false, nullptr,
                                [&accepted](bool a) { accepted = a; }));
    // The dialog may delete itself when it closes, and QPointer then becomes null. The waits and
    // checks that follow can test for that instead of using a dangling pointer.
    QPointer<AdjustForm> form = openedBusy(c.dialog);
    ASSERT_TRUE(form);
    ASSERT_TRUE(test::eventually([&] { return form && !form->reading(); }, 20000));
    EXPECT_TRUE(form->hasValues());
    EXPECT_TRUE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->lblBusy->isHidden());
    const auto* brightness = form->findChild<QSlider*>(QStringLiteral("tbBrightness"));
    ASSERT_NE(brightness, nullptr);
    EXPECT_TRUE(brightness->isEnabled());
    EXPECT_FALSE(brightness->isHidden());  // its handle shows the value read
    // The callback reports how the dialog was closed, not that the read ended, so it must still be
    // silent here.
    EXPECT_FALSE(accepted.has_value());
    form->btnCancel->click();
    ASSERT_TRUE(test::eventually([&] { return accepted.has_value(); }, 20000));
    EXPECT_FALSE(*accepted);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    // The reads as they always went, then Cancel's writes.
    EXPECT_EQ(wordsFrom(from).mid(0, c.reads.size()), c.reads);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

TEST_P(InputAdjustOpening, ASilentControllerLeavesTheWindowTurningAndSaysTheReadFailed) {
    const OpenCase& c = GetParam();
    // The silence must be in place before the dialog opens, or its first read could still be
    // answered. The emulator records a frame it does not answer, which is how the test sees the
    // read go out.
    emulator->faults().setGlobal(emu::FaultRule::silent());
    Ticker ticker;
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    std::optional<bool> accepted;
    ASSERT_TRUE(editInputAdjust(*magr, c.signalType, 2, c.sub, c.vgaCardKind, false, nullptr,
                                [&accepted](bool a) { accepted = a; }));
    QPointer<AdjustForm> form = openedBusy(c.dialog);
    ASSERT_TRUE(test::eventually([&] { return framesIn() > from; }, 10000)) << "no read went out";
    EXPECT_TRUE(ticker.keepsTicking());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    // Nobody closes the dialog here: the read gives up by itself, the prompt appears and the
    // callback reports false.
    ASSERT_TRUE(test::eventually([&] { return accepted.has_value(); }, 30000));
    EXPECT_FALSE(*accepted);
    EXPECT_EQ(prompts.shown, QStringList{QString::fromUtf8(c.failedText)});
    // Only the first read went out: after a failed read nothing more is asked, and the
    // dialog closed without sending values it never had.
    QTest::qWait(300);
    // The list is compared whole, so a second read or a write of values would both show up as an
    // extra word.
    EXPECT_EQ(wordsFrom(from), c.reads.mid(0, 1));
    EXPECT_TRUE(!form || !form->isVisible());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, InputAdjustOpening, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Default of the dialogs that have it.
struct DefaultCase {
    const char* name;
    // The form is built directly with its values, without editInputAdjust, so no opening read
    // mixes with the reads of Default. The test owns it and it outlives its own closing.
    std::function<std::unique_ptr<AdjustForm>(DeviceMagr&)> open;
    QStringList reads;  // what Default reads, in order
    // The form shows what the controller reported.
    std::function<bool(AdjustForm&)> filled;
};

VideoParams croppedVideo() {
    VideoParams p;
    p.brightness = 10;
    p.contrast = 20;
    p.crop.present = true;
    // The width of 700 differs on purpose from the 720 the Video row expects after Default, so an
    // unfilled form cannot pass.
    p.crop.values = {0, 700, 0, 500};
    p.crop.limits = {{{0, 721}, {1, 721}, {0, 577}, {1, 577}}};
    return p;
}

const DefaultCase kDefaultCases[] = {
    {"Video",
     [](DeviceMagr& magr) {
         return std::make_unique<FrmVideoP>(magr, 2, croppedVideo());
     },
     {"spm4", "rpm2", "rpm4"},
     [](AdjustForm& f) { return static_cast<FrmVideoP&>(f).tbCrop[1]->value() == 720; }},
    {"Vga",
     [](DeviceMagr& magr) {
         // It opens at 1300 so that the 1344 expected below can come from the read alone.
         return std::make_unique<FrmVgaP>(magr, 1, ParamValues{0, 0, 1300, 0, 0, 800, 0, 600},
                                          VgaColour{0, true}, std::nullopt);
     },
     {"spm1", "rpm1", "rinc"},
     [](AdjustForm& f) { return static_cast<FrmVgaP&>(f).tbFrequency->value() == 1344; }},
    {"MonitorVideo3",
     [](DeviceMagr& magr) {
         return std::make_unique<FrmMonitorV3>(magr, 2, 1, MonitorVideo3Params{});
     },
     {"spm7"},
     [](AdjustForm& f) { return static_cast<FrmMonitorV3&>(f).tbBrightness->value() == 128; }},
};

class InputAdjustDefault : public InputAdjustReads,
                           public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(InputAdjustDefault, ReadsOnTheFormsWorkerAndFillsTheForm) {
    const DefaultCase& c = GetParam();
    std::unique_ptr<AdjustForm> form = c.open(*magr);
    form->show();
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    form->btnDefault->click();
    // The flag must be set by the click itself, before the event loop turns.
    EXPECT_TRUE(form->reading());
    ASSERT_TRUE(test::eventually([&] { return !form->reading(); }, 20000));
    EXPECT_TRUE(c.filled(*form));
    EXPECT_TRUE(form->btnOK->isEnabled());
    EXPECT_TRUE(form->lblBusy->isHidden());
    // Here the whole list must match, order included: Default first sends its own command, then
    // reads back, and filling the sliders must not send anything.
    EXPECT_EQ(wordsFrom(from), c.reads);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

TEST_P(InputAdjustDefault, ASilentReadGreysTheButtonsAndClosingEndsIt) {
    const DefaultCase& c = GetParam();
    std::unique_ptr<AdjustForm> form = c.open(*magr);
    form->show();
    // The form is built and shown first, and then the controller goes silent, so the click on
    // Default is what meets the silence.
    emulator->faults().setGlobal(emu::FaultRule::silent());
    Ticker ticker;
    const int waitsBefore = magr->ownerThreadWaits();
    const qsizetype from = framesIn();
    form->btnDefault->click();
    ASSERT_TRUE(test::eventually([&] { return framesIn() > from; }, 10000));
    EXPECT_TRUE(ticker.keepsTicking());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_TRUE(form->reading());
    EXPECT_FALSE(form->btnOK->isEnabled());
    EXPECT_FALSE(form->btnDefault->isEnabled());
    EXPECT_FALSE(form->lblBusy->isHidden());

    // Closing mid-read: the read ends, no completion reaches the form, no read follows.
    form->reject();
    ASSERT_TRUE(test::eventually([&] { return !form->reading() && !magr->exclusive(); }, 10000));
    // Closing may still send the opening values back, so later frames are allowed. The loop looks
    // at the words after this point and fails on those that belong to the Default sequence.
    const QStringList atClose = wordsFrom(from);
    QTest::qWait(1500);  // longer than a read's wait would have been before the next read
    for (const QString& word : wordsFrom(from).mid(atClose.size()))
        EXPECT_FALSE(c.reads.contains(word)) << word.toStdString() << " read after the close";
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, InputAdjustDefault, ::testing::ValuesIn(kDefaultCases),
                         [](const ::testing::TestParamInfo<DefaultCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx

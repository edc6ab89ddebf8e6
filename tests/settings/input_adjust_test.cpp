// Live input adjustment: the ranges and steps of the rules, and the frames the dialogs send
// to the emulated controller while the operator moves their controls, on OK and on Cancel.

#include "settings/input_adjust.h"
#include "settings/input_adjust_forms.h"
#include "settings/settings_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace vx {
namespace {

TEST(InputAdjustRules, RangesAndSteps) {
    using namespace input_adjust;
    EXPECT_EQ(rangeAround(60, 100, true), (std::pair<int, int>{0, 160}));
    EXPECT_EQ(rangeAround(150, 100, true), (std::pair<int, int>{50, 250}));
    EXPECT_EQ(rangeAround(1344, 20, false), (std::pair<int, int>{1324, 1364}));
    EXPECT_EQ(heightSteps(100, 107), (QList<int>{102, 104, 106, 107}));
    EXPECT_EQ(heightSteps(90, 100), (QList<int>{92, 94, 96, 98, 100}));
    EXPECT_TRUE(heightSteps(5, 5).isEmpty());
    const SliderRange free = monitor3Range(30, 0, 0);
    EXPECT_EQ(free.min, 0);
    EXPECT_EQ(free.max, 80);
    EXPECT_EQ(free.tick, 4);
    const SliderRange limited = monitor3Range(30, 10, 410);
    EXPECT_EQ(limited.min, 10);
    EXPECT_EQ(limited.tick, 20);
    EXPECT_EQ(packColor(3, 10, 20, 30), 0x1E140A03u);
    EXPECT_FALSE(windowRecordRead(ParamValues(10, 0)));
}

class InputAdjustDialogs : public test::SettingsTest {
protected:
    // The frames of one word the emulator received, without the word.
    QStringList framesOf(const char* word) {
        QStringList out;
        const QByteArray prefix = QByteArray(word) + ',';
        for (const QByteArray& f : emulator->receivedFrames()) {
            if (f.startsWith(prefix))
                out << QString::fromLatin1(f.mid(prefix.size()));
        }
        return out;
    }
    bool sent(const char* word, int count) {
        return test::eventually([&] { return framesOf(word).size() == count; }, 3000);
    }
};

TEST_F(InputAdjustDialogs, MonitorVideoSendsInvertedBrightnessAndCancelRestores) {
    FrmMonitorV form(*magr, 3, 1, {10, 0, 1, 2, 3, 4, 0, 1});
    EXPECT_EQ(form.tbBrightness->value(), 255);
    form.tbBrightness->setValue(200);
    Q_EMIT form.tbBrightness->sliderReleased();
    ASSERT_TRUE(sent("wpm3", 1));
    EXPECT_EQ(framesOf("wpm3").value(0), QStringLiteral("3,1,10,55,1,2,3,4,0,1"));
    form.chkQuad->click();
    ASSERT_TRUE(sent("wpm3", 2));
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
    form.tbCrop[3]->setValue(107);
    Q_EMIT form.tbCrop[3]->sliderReleased();
    ASSERT_TRUE(sent("wpm4", 4));
    EXPECT_EQ(framesOf("wpm4"),
              (QStringList{"2,12,102", "2,12,104", "2,12,106", "2,12,107"}));
    form.reject();  // back to the opening values: 100 from 107
    ASSERT_TRUE(sent("wpm4", 4 + 3 + 4));
    EXPECT_EQ(framesOf("wpm4").last(), QStringLiteral("2,12,100"));
    EXPECT_EQ(framesOf("wpm2").value(0), QStringLiteral("2,50,60"));

    VideoParams plain;
    FrmVideoP noCrop(*magr, 2, plain);
    EXPECT_EQ(noCrop.btnDefault, nullptr);
}

TEST_F(InputAdjustDialogs, QuadDialogSendsOnceAfterQuickChanges) {
    FrmMVideoQuad form(*magr, 4, 2, {128, 128, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0});
    for (int v : {5, 6, 7})
        form.tbEdges[0]->setValue(v);
    ASSERT_TRUE(sent("wpm5", 1));
    EXPECT_EQ(framesOf("wpm5").value(0), QStringLiteral("4,2,128,128,7,0,0,0,0"));
    form.chkQuadOn->click();
    ASSERT_TRUE(sent("wpm6", 1));
    EXPECT_EQ(framesOf("wpm6").value(0), QStringLiteral("4,0,0,0,0,0,1"));
    form.accept();
    ASSERT_TRUE(sent("wpm6", 2));
    EXPECT_EQ(framesOf("wpm5").size(), 2);
}

TEST_F(InputAdjustDialogs, VgaRangesTypedValuesAndAutoAdjust) {
    prompts.answer = PromptButton::Ok;
    auto typed = std::make_shared<FunctionPromptService>(
        [](const PromptRequest&) { return PromptButton::Ok; },
        [](const TextPromptRequest&) { return std::optional<QString>(QStringLiteral("1344")); });
    const auto previous = setPromptService(typed);
    {
        FrmVgaP form(*magr, 1, {128, 128, 1300, 16, 60, 1084, 0, 768}, VgaColour{0, false}, false);
        EXPECT_EQ(form.tbLeft->minimum(), 0);
        EXPECT_EQ(form.tbLeft->maximum(), 160);
        EXPECT_EQ(form.tbWidth->value(), 1024);
        form.typeValue(form.tbFrequency, 20);
        EXPECT_EQ(form.tbFrequency->minimum(), 1324);
        EXPECT_EQ(form.tbFrequency->maximum(), 1364);
        ASSERT_TRUE(sent("wpm1", 1));
        EXPECT_EQ(framesOf("wpm1").value(0), QStringLiteral("1,128,128,1344,16,60,1084,0,768"));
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
        FrmVga2P form(*magr, 1, {50, 50, 16}, VgaColour{0, false}, std::nullopt);
        form.rbManual->setChecked(true);
        EXPECT_TRUE(form.rbAuto->isChecked());  // never read: stays automatic
        form.tbBrightness->setValue(40);
        Q_EMIT form.tbBrightness->sliderReleased();
        form.accept();
        ASSERT_TRUE(sent("wrv1", 2));
        EXPECT_TRUE(framesOf("WRV4").isEmpty());
    }
    FrmVga2P form(*magr, 1, {50, 50, 16}, VgaColour{0, false},
                  ParamValues{1, 10, 20, 1000, 0, 100, 0, 100, 900, 1100});
    EXPECT_TRUE(form.rbManual->isChecked());
    EXPECT_TRUE(form.tbWindow[0]->isEnabled());
    form.rbAuto->setChecked(true);
    ASSERT_TRUE(sent("WRV4", 1));
    EXPECT_EQ(framesOf("WRV4").value(0), QStringLiteral("1,0,10,20,1000"));
    form.reject();
    ASSERT_TRUE(sent("WRV4", 2));
    EXPECT_EQ(framesOf("WRV4").value(1), QStringLiteral("1,1,10,20,1000"));
}

TEST_F(InputAdjustDialogs, OpeningReadsTheInputOrSaysWhyNot) {
    emulator->faults().setFor(QStringLiteral("rpm2"), emu::FaultRule::silent());
    EXPECT_FALSE(editInputAdjust(*magr, 3, 2, 0, 0, false));
    EXPECT_EQ(prompts.shown.value(0),
              QStringLiteral("E:无法读取 Video 信息，请检查设备状态和通讯设置！"));
    EXPECT_FALSE(hasInputAdjust(4, 0));  // HDMI has no dialog
    EXPECT_FALSE(hasInputAdjust(13, 0));
    EXPECT_TRUE(hasInputAdjust(13, 1));
}

}  // namespace
}  // namespace vx

// Test patterns: colours at a brightness, the grid sequence, the divisibility check, the
// stored grid counts and the frames the emulated controller receives.

#include "foundation/settings/ini_setting.h"
#include "settings/live_adjust.h"
#include "settings/screen_test.h"
#include "settings/settings_fixture.h"

#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QGroupBox>

namespace vx {
namespace {

TEST(ScreenTestModel, ColoursGridsAndDivisibility) {
    ScreenTestModel m;
    m.width = 1920;
    m.height = 1080;
    m.color = {255, 255, 0};
    m.brightness = 80;
    EXPECT_EQ(m.scaledColor(), (std::array<int, 3>{204, 204, 0}));
    const std::array<int, 4> counts{16, 10, 32, 20};
    const std::pair<int, int> expected[] = {{959, 539}, {479, 269}, {119, 107}, {59, 53},
                                            {959, 539}};
    for (const auto& e : expected)
        EXPECT_EQ(m.nextGrid(counts), e);
    EXPECT_EQ(m.indivisible(counts), std::nullopt);
    EXPECT_EQ(m.indivisible({7, 10, 32, 20}), (std::pair<int, int>{1920, 7}));
    EXPECT_EQ(m.indivisible({16, 7, 32, 20}), (std::pair<int, int>{1080, 7}));
}

TEST(LiveAdjustPause, ChangesWithinThePauseSendOnce) {
    int sent = 0;
    QObject owner;
    LiveAdjust adjust([&] { ++sent; }, &owner, 30);
    for (int i = 0; i < 3; ++i)
        adjust.changed();
    EXPECT_TRUE(test::eventually([&] { return sent == 1; }, 30000));
    adjust.changed();
    adjust.released();  // let go: at once, and nothing left pending
    EXPECT_EQ(sent, 2);
    EXPECT_FALSE(adjust.pending());
    adjust.flush();
    EXPECT_EQ(sent, 2);
}

class ScreenTestDialog : public test::SettingsTest {
protected:
    QStringList testFrames() {
        QStringList out;
        for (const QByteArray& f : emulator->receivedFrames()) {
            if (f.startsWith("t"))
                out << QString::fromLatin1(f);
        }
        return out;
    }
};

TEST_F(ScreenTestDialog, PatternsReachTheControllerAndCloseEndsTestMode) {
    state().groups = true;
    state().wallCount = 2;
    ResolutionFiles& files = getIniSetting().resolutions();
    Resulation entry;
    entry.deLength = 1920;
    entry.deHeight = 1080;
    entry.pixelreate = 2080;
    ASSERT_TRUE(files.updateResolution(1, entry));
    {
        FrmSTest form(*magr, 2, 1920, 1080, QStringLiteral("60"), 1, &files);
        form.tbBrightness->setValue(20);
        form.colorButtons[3]->click();  // yellow at 80 %
        form.btnGrid->click();
        test::eventually([&] { return testFrames().size() == 4; });
        ASSERT_EQ(testFrames().size(), 4) << testFrames().join(u' ').toStdString();
        EXPECT_EQ(testFrames(), (QStringList{"tmod,16,2", "tcol,204,204,0,2", "tmod,1,2", "tgrd,959,539,2"}));
        EXPECT_EQ(state().walls[1].testMode, 1);
        form.btnAdvanced->click();
        form.edX1->setValue(7);
        EXPECT_FALSE(form.confirm());
        EXPECT_EQ(prompts.shown.value(0), QStringLiteral("E:1920 不能被 7 整除！"));
        form.edX1->setValue(20);
        EXPECT_TRUE(form.confirm());
    }
    ASSERT_TRUE(test::eventually([&] { return state().walls[1].testMode == 0; }));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("tmod")), 3);  // closing sends it once
    Resulation stored;
    ASSERT_TRUE(files.findResolution(1, QStringLiteral("1920*1080"), QStringLiteral("60"), false,
                                     false, stored));
    EXPECT_EQ(stored.testGrideX1, 20);

    // Cancel keeps the counts; a size without stored timing gets no blank entry.
    {
        FrmSTest form(*magr, 0, 1366, 768, QStringLiteral("60"), 0, &files);
        // The toggle's label says which way the next click goes.
        EXPECT_EQ(form.btnAdvanced->text(), QStringLiteral("高级 >>"));
        form.btnAdvanced->click();
        EXPECT_EQ(form.btnAdvanced->text(), QStringLiteral("高级 <<"));
        form.btnAdvanced->click();
        EXPECT_EQ(form.btnAdvanced->text(), QStringLiteral("高级 >>"));
        form.btnAdvanced->click();
        form.reject();
    }
    {
        FrmSTest form(*magr, 0, 1366, 767, QStringLiteral("60"), 0, &files);
        EXPECT_TRUE(form.confirm());
    }
    Resulation none;
    EXPECT_FALSE(files.findResolution(0, QStringLiteral("1366*767"), QStringLiteral("60"), false,
                                      false, none));
    ASSERT_TRUE(test::eventually([&] { return emulator->frameCount(QStringLiteral("tmod")) == 5; }));
    EXPECT_EQ(testFrames().last(), QStringLiteral("tmod,0"));
}

// A pattern the controller refuses, or never answers (it may still show it when it answers
// again), is told as what happened to it, never left silent. It is sent once: a controller
// that was only stopped carries out every copy it got when it resumes.
TEST_F(ScreenTestDialog, APatternThatIsRefusedOrUnansweredIsTold) {
    struct Case {
        const char* name;
        emu::FaultRule fault;
        const char* told;
    };
    const Case cases[] = {
        {"unanswered", emu::FaultRule::silent(3), "没有回答"},
        {"refused", emu::FaultRule::refused(), "没有接受"},
        // Stopped: it takes the pattern and carries it out on resuming, its answer lost.
        {"stopped, then resumed", emu::FaultRule::answerLost(), "没有回答"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        emulator->faults().clear();
        emulator->resetCounters();
        emulator->faults().setFor(QStringLiteral("tmod"), c.fault);
        {
            FrmSTest form(*magr, 0, 1920, 1080, QStringLiteral("60"), 0, nullptr);
            form.clickColor(0);
            ASSERT_TRUE(test::eventually([&] { return !prompts.shown.isEmpty(); }, 30000))
                << testFrames().join(u' ').toStdString();
            EXPECT_TRUE(prompts.shown[0].startsWith(QStringLiteral("E:")));
            EXPECT_TRUE(prompts.shown[0].contains(QStringLiteral("tmod")));
            EXPECT_TRUE(prompts.shown[0].contains(QString::fromUtf8(c.told)))
                << prompts.shown[0].toStdString();
            emulator->faults().clear();
            // Resumed (or answering again): the pattern is not sent once more.
            test::pumpUntil([] { return false; }, 300);
            EXPECT_EQ(emulator->frameCount(QStringLiteral("tmod")), 1)
                << testFrames().join(u' ').toStdString();
        }
        // Closing ends test mode before the next case.
        ASSERT_TRUE(test::eventually([&] { return testFrames().contains(QStringLiteral("tmod,0")); }));
    }
}

}  // namespace
}  // namespace vx

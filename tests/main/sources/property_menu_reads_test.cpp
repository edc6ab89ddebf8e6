// The input menu opens at once: the input's logo switch is read from the controller on the
// device manager's worker and the open menu shows the logo items when the answer comes.
// Against a silent controller the window's timers keep ticking and the device manager never
// waits on the window's thread; panels gone mid-read get nothing. The channel list's VGA
// probe after a connection is read there too.

#include "foundation/device/device_jobs.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/look/shell_texts.h"
#include "main/shell/linked_window_fixture.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"

#include <gtest/gtest.h>
#include <QAction>

namespace vx {
namespace {

class PropertyMenuReads : public vx::test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        ASSERT_TRUE(linkToEmulator());
        context = std::make_unique<MainContext>();
        context->openDeviceData();
        hdmi = &vx::test::addEntry(context->channels(), {2, 0, SignalType::HDMI, 1});
        context->channels().rebuildValidChannels();
        InputSourcePanels::Hooks hooks;
        hooks.controller = magr.get();
        hooks.tell = [this](const QString& text) { told << text; };
        panels = std::make_unique<InputSourcePanels>(*context, nullptr, nullptr, hooks);
        panels->channelsRebuilt();
        panels->setControllerFacts({2, true, 0, {}});
        panels->controllerPanel().tree().selectEntry(hdmi);
    }
    void TearDown() override {
        panels.reset();
        context.reset();
        EmulatorWindowFixture::TearDown();
    }
    QAction* logoItem() const { return panels->menuAction(QStringLiteral("actShowFlagChl")); }
    int logoReads() const { return framesOf("rpis"); }

    std::unique_ptr<MainContext> context;
    std::unique_ptr<InputSourcePanels> panels;
    ChannelData* hdmi = nullptr;
    QStringList told;
};

TEST_F(PropertyMenuReads, TheOpenMenuShowsTheLogoSwitchWhenItComes) {
    emulator->state().channelLogos[{2, 0}].shown = true;
    const int waitsBefore = magr->ownerThreadWaits();
    ASSERT_EQ(panels->prepareContextMenu(panels->controllerPanel().tvCin), panels->propertyMenu());
    EXPECT_TRUE(panels->readingController());
    EXPECT_FALSE(logoItem()->isVisible());  // not known yet
    ASSERT_TRUE(vx::test::waitOnLink([&] { return !panels->readingController(); }));
    EXPECT_TRUE(logoItem()->isVisible());
    EXPECT_TRUE(logoItem()->isChecked());
    EXPECT_EQ(logoReads(), 1);
    EXPECT_FALSE(context->isBusy());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_TRUE(told.isEmpty());
}

TEST_F(PropertyMenuReads, ASilentControllerLeavesTheWindowTurningAndClosingDropsTheAnswer) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    vx::test::TurnProbe turning;
    const int waitsBefore = magr->ownerThreadWaits();
    panels->prepareContextMenu(panels->controllerPanel().tvCin);
    ASSERT_TRUE(vx::test::waitOnLink([&] { return logoReads() == 1; }, 10000));
    EXPECT_TRUE(turning.keepsTurning());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_TRUE(context->isBusy());
    ASSERT_TRUE(vx::test::waitOnLink([&] { return !panels->readingController(); }));
    EXPECT_FALSE(logoItem()->isVisible());  // no answer: the items stay hidden
    EXPECT_FALSE(context->isBusy());
    // ... and it is said why, once.
    EXPECT_EQ(told, QStringList{shellText("SLogoReadFailed")});

    // Again, and the panels go before the answer: the read ends with nothing after it.
    panels->prepareContextMenu(panels->controllerPanel().tvCin);
    ASSERT_TRUE(vx::test::waitOnLink([&] { return logoReads() == 2; }, 10000));
    panels.reset();
    ASSERT_TRUE(vx::test::waitOnLink([&] { return !magr->jobs().busy() && !magr->exclusive(); }));
    EXPECT_EQ(logoReads(), 2);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

// After a connection the channel list is built at once; whether its inputs take VGA automatic
// adjustment is read on the worker and the list's flag follows the answer.
TEST_F(PropertyMenuReads, TheChannelListsVgaProbeRunsOnTheWorker) {
    struct Case {
        const char* name;
        bool silent;
        bool supported;
    };
    for (const Case c : {Case{"answering", false, true}, Case{"silent", true, false}}) {
        SCOPED_TRACE(c.name);
        if (c.silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        ControllerInfo info;
        info.deviceKind = 2;
        info.cards.types = {1, 0};
        info.cardCount = 2;
        info.sceneFormat2 = false;
        const int waitsBefore = magr->ownerThreadWaits();
        panels->rebuildInputChannels(info, false);
        EXPECT_FALSE(context->channels().vgaAutoSupported);  // not known yet
        EXPECT_TRUE(panels->readingController());
        ASSERT_TRUE(vx::test::waitOnLink([&] { return !panels->readingController(); }));
        EXPECT_EQ(context->channels().vgaAutoSupported, c.supported);
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    }
}

}  // namespace
}  // namespace vx

// The preview card addresses are read on the device manager's worker: the preview starts on
// them when they come, a read asked for while one runs follows it once, a silent controller
// leaves the window's timers ticking without the device manager waiting on the window's
// thread, and panels gone mid-read get nothing. The preview settings command reads and
// writes the cards' records there too; it is offered only with preview cards and says why
// when it is reached without them.

#include "controller_emulator/controller_state.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/lang/resource_texts.h"
#include "main/connection/controller_connection.h"
#include "main/services/controller_dialogs.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"

#include <QAction>

namespace vx {
namespace {

// The preview settings dialog: it moves the first card to another address; told there was no
// controller to read the cards from, it sets the previews' rate to 3 alone.
class PreviewDialogs final : public ControllerDialogs {
public:
    int shown = 0;
    QList<PreviewRecord> read;
    bool toldWithoutController = false;
    bool available() const override { return true; }
    bool showIOSetting(QWidget*) override { return false; }
    bool showHotStandbyConfig(QWidget*) override { return false; }
    bool showHotStandbySwitch(QWidget*) override { return false; }
    void showDeviceInfo(QWidget*) override {}
    void showUserMgr(bool, QWidget*) override {}
    bool isVeltrixEnabled() const override { return false; }
    void showVeltrixForm(int, int, LargeControl*, QWidget*) override {}
    void showTimeScheduleForm(QWidget*) override {}
    void loadTimeScheduleConfig() override {}
    bool editPreviewSettings(QList<PreviewRecord>& cards, bool, PreviewShowChoices& choices,
                             bool withoutController, QWidget*) override {
        ++shown;
        read = cards;
        toldWithoutController = withoutController;
        if (withoutController) {
            choices.maxFps = 3;
            return true;
        }
        if (cards.isEmpty())
            return false;
        cards[0][4] = 9;  // 10.1.2.9
        return true;
    }
};

class PreviewCardReads : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportPreview = true; });
        freeOEMConfig();
        ASSERT_TRUE(linkToEmulator());
        QString error;
        ASSERT_TRUE(emu::addPreviewCard(emulator->state(), QStringLiteral("3=10.1.2.3"), &error))
            << error.toStdString();
        MainServices services;
        auto d = std::make_unique<PreviewDialogs>();
        dialogs = d.get();
        services.controllerDialogs = std::move(d);
        window = std::make_unique<MainWindow>(std::move(services));
        connection = std::make_unique<WindowConnection>(*window, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*window, *magr, connection->connection().info());
        sources = std::make_unique<WindowSourcePanels>(*window, *magr, *connection, *wallOps);
    }
    void TearDown() override {
        sources.reset();
        wallOps.reset();
        connection.reset();
        if (window)
            window->cleanUp();
        window.reset();
        EmulatorWindowFixture::TearDown();
    }
    int previewReads() const { return framesOf("rpr1"); }

    PreviewDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowConnection> connection;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowSourcePanels> sources;
};

TEST_F(PreviewCardReads, TheAddressesComeFromTheWorkerAndAReadAskedMeanwhileFollowsOnce) {
    const int waitsBefore = magr->ownerThreadWaits();
    sources->loadPreviewCardIPs(true, {3}, 2);
    EXPECT_TRUE(window->isBusy());
    EXPECT_TRUE(sources->previewCards().previewIPs.isEmpty());  // not read yet
    // Asked again while the read runs (the card list read twice): one more read follows.
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(test::waitOnLink([&] { return previewReads() == 2 && !magr->jobs().busy(); }));
    EXPECT_EQ(sources->previewCards().previewIPs, QStringList{QStringLiteral("3=10.1.2.3")});
    EXPECT_EQ(sources->previewCards().cardIP, QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
}

TEST_F(PreviewCardReads, ASilentControllerLeavesTheWindowTurningAndClosingDropsTheAnswer) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    test::TurnProbe turning;
    const int waitsBefore = magr->ownerThreadWaits();
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(test::waitOnLink([&] { return previewReads() == 1; }, 10000));
    EXPECT_TRUE(turning.keepsTurning());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    EXPECT_TRUE(sources->previewCards().previewIPs.isEmpty());
    EXPECT_FALSE(window->isBusy());

    // Again, and the panels go before the answer: nothing follows the read.
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(test::waitOnLink([&] { return previewReads() == 2; }, 10000));
    sources.reset();
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy() && !magr->exclusive(); }));
    EXPECT_EQ(previewReads(), 2);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

// "输入预监": the records are read and the changed one written on the worker; the preview
// starts again on the written address. A second click while it runs does nothing more.
TEST_F(PreviewCardReads, PreviewSettingsReadAndWriteOnTheWorker) {
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    const int waitsBefore = magr->ownerThreadWaits();
    const int readsBefore = previewReads();
    window->action(QStringLiteral("actSetupPreview"))->trigger();
    window->action(QStringLiteral("actSetupPreview"))->trigger();  // refused: one is running
    EXPECT_EQ(dialogs->shown, 0);                                  // not before the read
    ASSERT_TRUE(
        test::waitOnLink([&] { return framesOf("wpr1") == 1 && !magr->jobs().busy(); }));
    EXPECT_EQ(dialogs->shown, 1);
    EXPECT_EQ(previewReads(), readsBefore + 1);
    ASSERT_EQ(dialogs->read.size(), 1);
    EXPECT_EQ(dialogs->read[0][4], 3);  // 10.1.2.3 as read
    EXPECT_EQ(emulator->state().previewCards[3].address[3], 9);
    EXPECT_EQ(sources->previewCards().previewIPs, QStringList{QStringLiteral("3=10.1.2.9")});
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";

    // Silent: no dialog, the link's failure is said, and the command works again after.
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const size_t boxes = prompts.shown().size();
    window->action(QStringLiteral("actSetupPreview"))->trigger();
    ASSERT_TRUE(test::waitOnLink([&] { return previewReads() == readsBefore + 2; }, 10000));
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    EXPECT_EQ(dialogs->shown, 1);
    EXPECT_EQ(prompts.shown().size(), boxes + 1);
    emulator->faults().clear();
    window->action(QStringLiteral("actSetupPreview"))->trigger();
    ASSERT_TRUE(test::waitOnLink([&] { return dialogs->shown == 2 && !magr->jobs().busy(); }));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

// Without a controller (demo mode) "输入预监" reads no card: the dialog opens at once, told
// there was nothing to read the cards from, and how previews are shown is stored; no card is
// written and the cards' known addresses stay.
TEST_F(PreviewCardReads, InDemoModeTheSettingsOpenAtOnceWithoutReadingTheCards) {
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    const QStringList known = sources->previewCards().previewIPs;
    ASSERT_FALSE(known.isEmpty());
    // Demo mode as the link's loss enters it: the device manager and the window both know.
    magr->setOfflineMode(true);
    magr->setDemoChosen(true);
    connection->offlineModeChanged(true, true);
    const int readsBefore = previewReads();
    const int waitsBefore = magr->ownerThreadWaits();

    window->action(QStringLiteral("actSetupPreview"))->trigger();
    EXPECT_EQ(dialogs->shown, 1) << "the dialog did not open at once";
    EXPECT_TRUE(dialogs->toldWithoutController);
    EXPECT_TRUE(dialogs->read.isEmpty());
    EXPECT_EQ(window->context().options().maxPreviewFPS, 3);
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    EXPECT_EQ(previewReads(), readsBefore);
    EXPECT_EQ(framesOf("wpr1"), 0);
    EXPECT_EQ(sources->previewCards().previewIPs, known);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    // Not left running: it opens again.
    window->action(QStringLiteral("actSetupPreview"))->trigger();
    EXPECT_EQ(dialogs->shown, 2);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

// "输入预监" is offered while the controller has preview cards, as the ribbon offers the
// other commands of cards a controller may lack. Reached without them all the same (the
// action rules follow a new card list on their next pass), it says why and reads nothing.
TEST_F(PreviewCardReads, WithoutPreviewCardsTheCommandIsNotOfferedAndReachedAnywaySaysWhy) {
    ControllerInfo& info = connection->connection().info();
    QAction* action = window->action(QStringLiteral("actSetupPreview"));
    ASSERT_NE(action, nullptr);
    WindowUiState ui(*window, info);
    info.previewCards = true;
    ui.applyAll();
    EXPECT_TRUE(action->isVisible());
    // A controller without preview cards.
    info.previewCards = false;
    sources->loadPreviewCardIPs(false, {}, 2);
    ui.applyAll();
    EXPECT_FALSE(action->isVisible());

    action->trigger();
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:") + resText("SDevNotSupport")});
    EXPECT_EQ(dialogs->shown, 0);
    ASSERT_TRUE(test::waitOnLink([&] { return !magr->jobs().busy(); }));
    EXPECT_EQ(previewReads(), 0);
    EXPECT_FALSE(window->isBusy());
}

}  // namespace
}  // namespace vx

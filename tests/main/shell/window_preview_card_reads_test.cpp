// The preview card addresses are read on the device manager's worker: the preview starts on
// them when they come, a read asked for while one runs follows it once, a silent controller
// leaves the window's timers ticking without the device manager waiting on the window's
// thread, and panels gone mid-read get nothing.

#include "controller_emulator/controller_state.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_jobs.h"
#include "main/connection/controller_connection.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace vx {
namespace {

template <typename Condition>
bool turnUntilPreviewRead(Condition condition, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

class PreviewCardReads : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportPreview = true; });
        freeOEMConfig();
        settings->ctl.netSelect = true;
        magr->setActive(true);
        ASSERT_TRUE(magr->connectNet(0, emulator->udpPort(), emulator->forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
        QString error;
        ASSERT_TRUE(emu::addPreviewCard(emulator->state(), QStringLiteral("3=10.1.2.3"), &error))
            << error.toStdString();
        window = std::make_unique<MainWindow>();
        connection = std::make_unique<WindowConnection>(*window, *magr, ConnectionOptions{});
        wallOps =
            std::make_unique<WindowWallOps>(*window, *magr, connection->connection().info());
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
    int previewReads() const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f.startsWith("rpr1,");
        return n;
    }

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
    ASSERT_TRUE(turnUntilPreviewRead([&] { return previewReads() == 2 && !magr->jobs().busy(); }));
    EXPECT_EQ(sources->previewCards().previewIPs, QStringList{QStringLiteral("3=10.1.2.3")});
    EXPECT_EQ(sources->previewCards().cardIP, QStringLiteral("10.1.2.3"));
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
}

TEST_F(PreviewCardReads, ASilentControllerLeavesTheWindowTurningAndClosingDropsTheAnswer) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const int waitsBefore = magr->ownerThreadWaits();
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(turnUntilPreviewRead([&] { return previewReads() == 1; }, 10000));
    ticks = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(turnUntilPreviewRead([&] { return ticks >= 20 && clock.elapsed() >= 300; }));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    ASSERT_TRUE(turnUntilPreviewRead([&] { return !magr->jobs().busy(); }));
    EXPECT_TRUE(sources->previewCards().previewIPs.isEmpty());
    EXPECT_FALSE(window->isBusy());

    // Again, and the panels go before the answer: nothing follows the read.
    sources->loadPreviewCardIPs(true, {3}, 2);
    ASSERT_TRUE(turnUntilPreviewRead([&] { return previewReads() == 2; }, 10000));
    sources.reset();
    ASSERT_TRUE(turnUntilPreviewRead([&] { return !magr->jobs().busy() && !magr->exclusive(); }));
    EXPECT_EQ(previewReads(), 2);
    EXPECT_TRUE(prompts.summary().isEmpty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

}  // namespace
}  // namespace vx

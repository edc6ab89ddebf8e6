// The controller's codec card list, read while connecting, comes from the device manager's
// worker: the window's timers tick while a silent controller is asked (twice, as before), no
// device wait runs on the window's thread, the encoder and preview card flags follow the
// answer, and a decoder part gone mid-read gets nothing.

#include "controller_emulator/controller_state.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_jobs.h"
#include "main/connection/controller_connection.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"

#include <QTest>
#include <QTimer>

namespace vx {
namespace {

// Links a main window to an emulated controller that holds one preview card, then asks the decoder
// part for the codec cards and watches what happens while the answer is pending. Each test passes
// loadCodecCards a completion that sets a local flag, then spins the event loop, so that timers
// and the completion can run on the test's own thread. The connection's ControllerInfo is shared:
// the tests hand it to the load and read the result back from it. The window's parts are built on
// one another, so their order matters both in building and in tearing down.
class CodecCardReads : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) {
            e.supportDecoder = true;
            e.supportPreview = true;
        });
        settings->ctl.netSelect = true;
        magr->setActive(true);
        // A failed assertion leaves SetUp here with the window and its parts still null, and
        // TearDown runs all the same.
        ASSERT_TRUE(magr->connectNet(0, emulator->udpPort(), emulator->forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
        QString error;
        ASSERT_TRUE(emu::addPreviewCard(emulator->state(), QStringLiteral("3=10.1.2.3"), &error))
            << error.toStdString();
        MainServices services;
        // The catalogue has to be added before the services are moved into the window.
        addDecoderCatalogue(services);
        window = std::make_unique<MainWindow>(std::move(services));
        connection = std::make_unique<WindowConnection>(*window, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*window, *magr, connection->connection().info());
        sources = std::make_unique<WindowSourcePanels>(*window, *magr, *connection, *wallOps);
        decoders =
            std::make_unique<WindowDecoders>(*window, *magr, *connection, *wallOps, sources.get());
    }
    void TearDown() override {
        // Reverse order of building, since each part was given references to earlier ones.
        // Resetting a null pointer does nothing, so only the cleanUp call needs a check.
        decoders.reset();
        sources.reset();
        wallOps.reset();
        connection.reset();
        if (window)
            window->cleanUp();
        window.reset();
        EmulatorWindowFixture::TearDown();
    }
    // Counts over all frames the emulator has kept, so a test that loads more than once has to
    // compare differences.
    int codecCardReads() const {
        int n = 0;
        for (const QByteArray& f : emulator->receivedFrames())
            n += f.startsWith("rcn6");
        return n;
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowConnection> connection;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowSourcePanels> sources;
    std::unique_ptr<WindowDecoders> decoders;
};

TEST_F(CodecCardReads, TheListComesFromTheWorkerAnsweredOrSilent) {
    const struct {
        const char* name;
        bool silent;
        int reads;  // the frames the controller hears, as when the window waited
        bool previewCards;
    } cases[] = {
        {"answering", false, 1, true},
        {"silent", true, 2, false},
    };
    ControllerInfo& info = connection->connection().info();
    // The silent fault is never cleared inside the loop, so the silent row has to stay last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        info.deviceKind = 2;
        // Starts at the opposite of the expected value, so a load that never writes the flag
        // fails: the answering row goes from false to true, the silent one from true to false.
        info.previewCards = !c.previewCards;
        const int readsBefore = codecCardReads();
        const int waitsBefore = magr->ownerThreadWaits();
        int ticks = 0;
        QTimer paint;
        paint.setInterval(10);
        QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
        paint.start();
        bool done = false;
        decoders->loadCodecCards(info, [&done] { done = true; });
        EXPECT_FALSE(done);  // returned before the controller answered
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 60000));
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        // An answered read may end before the 10 ms timer has fired even once, so ticks are only
        // required of the silent row.
        if (c.silent) {
            EXPECT_GE(ticks, 10);
        }
        EXPECT_EQ(codecCardReads() - readsBefore, c.reads);
        EXPECT_EQ(info.previewCards, c.previewCards);
        EXPECT_EQ(decoders->codecCards().previewCard, c.previewCards);
    }
}

TEST_F(CodecCardReads, ADecoderPartGoneMidReadGetsNothing) {
    emulator->faults().setGlobal(emu::FaultRule::silent());
    ControllerInfo& info = connection->connection().info();
    info.deviceKind = 2;
    bool done = false;
    decoders->loadCodecCards(info, [&done] { done = true; });
    // One frame heard means the first ask is out; a silent controller is asked twice, so the read
    // is still under way when the decoder part goes.
    ASSERT_TRUE(QTest::qWaitFor([this] { return codecCardReads() == 1; }, 60000));
    decoders.reset();
    // The read goes on to its end on the worker; its completion is dropped.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !magr->jobs().busy(); }, 60000));
    // Runs the event loop a little longer, so that a completion still queued for this thread would
    // show up before the check.
    QTest::qWait(50);
    EXPECT_FALSE(done);
}

}  // namespace
}  // namespace vx

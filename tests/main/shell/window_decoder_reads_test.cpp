// The decoder feature's controller reads in the main window, against a controller emulator:
// "信号源信息" of a DECODER input (the card's record) and of a screen-capture input (its
// state, or with Ctrl its versions) run as controller sequences. The window's thread never
// waits for them: with a silent controller its timer keeps ticking, and the box shows once
// the controller answered, as before.

#include "main/shell/window_decoders.h"
#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_fixtures.h"
#include "main/connection/controller_connection.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/input_src_tree.h"

#include "controller_emulator/fault_plan.h"

#include <QTest>
#include <QThread>
#include <QTimer>

namespace vx {
namespace {

// One information read: the type decides what entry SetUp puts on channel 2, and the word is both
// the expected start of the first frame sent and the key by which the emulator is told to stay
// silent.
struct InfoCase {
    const char* name;
    SignalType type;
    const char* word;  // the read's command word
};

const InfoCase kInfoReads[] = {
    {"DecoderCardRecord", SignalType::DECODER, "ripc"},
    {"CaptureCardState", SignalType::VNC, "rdc3"},
};

class WindowDecoderReads : public test::EmulatorWindowFixture,
                           public ::testing::WithParamInterface<InfoCase> {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone; without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // Edition, user mode and catalogue are set before the window is built, since the services
        // are moved into it.
        edition([](OEMConfig& e) { e.supportDecoder = true; });
        userMgr().CurrentUserMode = 0;
        MainServices s;
        addDecoderCatalogue(s);
        w = std::make_unique<MainWindow>(std::move(s));
        connection = std::make_unique<WindowConnection>(*w, *magr, ConnectionOptions{});
        wallOps = std::make_unique<WindowWallOps>(*w, *magr, connection->connection().info());
        sources = std::make_unique<WindowSourcePanels>(*w, *magr, *connection, *wallOps);
        w->context().openDeviceData();
        decoders =
            std::make_unique<WindowDecoders>(*w, *magr, *connection, *wallOps, sources.get());
        ChannelList& list = w->context().channels();
        test::addEntry(list, {2, 0, GetParam().type, 1});
        list.rebuildValidChannels();
        sources->panels().channelsRebuilt();
        // Looked up after the rebuild, so the pointer selected in the tree is the one the channel
        // list now holds. showInputInfo() takes no argument, so this selection is what tells it
        // which input to read.
        const ChannelData* e = list.findChannel(2, 0);
        ASSERT_NE(e, nullptr);
        sources->panels().controllerPanel().tree().selectEntry(e);
        ASSERT_EQ(sources->panels().selectedChannel(), e);
        magr->setActive(true);
        ASSERT_TRUE(magr->connectNet(0, settings->ctl.remotePort, settings->ctl.forwardPort,
                                     settings->ctl.netIP, false));
        ticker.start(10);
        // Each tick also records how deeply event loops are nested on this thread. A handler that
        // ran a local loop would let ticks go on, but they would show a higher level.
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            ++ticks;
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
        });
    }

    // Parts go in the reverse order of their making, since the later ones were built on references
    // to the earlier, and all go before the base fixture is torn down. Resetting a part that a
    // test has already dropped is harmless.
    void TearDown() override {
        ticker.stop();
        decoders.reset();
        sources.reset();
        wallOps.reset();
        connection.reset();
        w.reset();
        EmulatorWindowFixture::TearDown();
    }

    // Taken before a command, this count is the index of the first frame that follows it.
    qsizetype framesIn() const { return emulator->receivedFrames().size(); }

    std::unique_ptr<MainWindow> w;
    std::unique_ptr<WindowConnection> connection;
    std::unique_ptr<WindowWallOps> wallOps;
    std::unique_ptr<WindowSourcePanels> sources;
    std::unique_ptr<WindowDecoders> decoders;
    QTimer ticker;
    int ticks = 0;
    int deepest = 0;
};

TEST_P(WindowDecoderReads, TheBoxShowsOnceTheControllerAnsweredWithoutTheWindowWaiting) {
    // The counter may already have moved while SetUp connected, so the test compares against its
    // value now and not against zero.
    const int waits = magr->ownerThreadWaits();
    const qsizetype before = framesIn();
    decoders->showInputInfo();
    // Returned before the answer: nothing is shown yet.
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts.shown().empty(); }, 20000));
    // Leaves time for a second box to appear; otherwise the count of one would prove little.
    QTest::qWait(50);
    EXPECT_EQ(prompts.shown().size(), 1u) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waits) << "the window's thread waited";
    // Frames exchanged while connecting are cut off here, so the front one is the read's own first
    // command, such as "ripc" for the decoder card. The emptiness check must come first, as
    // front() needs an element.
    const QList<QByteArray> frames = emulator->receivedFrames().mid(before);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(frames.front().startsWith(GetParam().word)) << frames.front().toStdString();
}

TEST_P(WindowDecoderReads, ASilentControllerLeavesTheWindowTurningAndItsGoingEndsTheRead) {
    emulator->faults().setFor(QString::fromLatin1(GetParam().word), emu::FaultRule::silent());
    const int waits = magr->ownerThreadWaits();
    const qsizetype before = framesIn();
    // qWaitFor() processes events without raising the loop level, so ticks during the waits below
    // should see this same value; a nested exec() would add one.
    const int ownLevel = QThread::currentThread()->loopLevel();
    decoders->showInputInfo();
    // Once the frame has arrived the read is truly under way, so what follows happens during the
    // silence.
    ASSERT_TRUE(QTest::qWaitFor([this, before] { return framesIn() > before; }, 10000));
    // Counting restarts here so that earlier ticks do not help: 20 ticks at 10 ms mean roughly 200
    // ms of a turning window with the answer still outstanding.
    ticks = 0;
    deepest = 0;
    ASSERT_TRUE(QTest::qWaitFor([this] { return ticks >= 20; }, 20000));
    EXPECT_LE(deepest, ownLevel) << "a local loop ran inside a handler";
    EXPECT_EQ(magr->ownerThreadWaits(), waits) << "the window's thread waited";
    EXPECT_TRUE(prompts.shown().empty());
    // The decoder feature goes mid-read: nothing of the read reaches the window.
    decoders.reset();
    // Cancelling ends the sequence that is still waiting for its answer; once the manager is no
    // longer exclusive, the extra 100 ms gives any late result the chance to show up as a box.
    magr->jobs().cancel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !magr->exclusive(); }, 10000));
    QTest::qWait(100);
    EXPECT_TRUE(prompts.shown().empty()) << prompts.summary().join(u'|').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waits);
}

INSTANTIATE_TEST_SUITE_P(InputInformation, WindowDecoderReads, ::testing::ValuesIn(kInfoReads),
                         [](const ::testing::TestParamInfo<InfoCase>& info) {
                             // Gives names ending in DecoderCardRecord or CaptureCardState in
                             // place of an index.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vx

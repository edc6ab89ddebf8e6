// The meeting sources in the main window against the controller emulator: putting a source on
// a decoder input writes the card's record as a queued frame (the window's thread does not
// wait for the controller, answering or silent) and records the source on the input only
// when the frame was taken.

#include "main/services/meeting_service.h"

#include "foundation/config/oem_config.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "testsupport/event_wait.h"

#include <QTimer>

namespace vx {
namespace {

class MainMeetingsTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        test::EmulatorWindowFixture::SetUp();
        supportDecoder_ = getOEMConfig().supportDecoder;
        getOEMConfig().supportDecoder = true;
    }
    void TearDown() override {
        getOEMConfig().supportDecoder = supportDecoder_;
        test::EmulatorWindowFixture::TearDown();
    }

    struct Console {
        explicit Console(MainMeetingsTest& t)
            : wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()) {
            ChannelList& list = w.context().channels();
            list.clear();
            test::addEntry(list, {4, 0, SignalType::DECODER, 1});
            list.rebuildValidChannels();
            meetings.attach(w, *t.magr, wallOps.operations());
        }
        ~Console() { w.cleanUp(); }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        MainMeetings meetings;
    };

    bool supportDecoder_ = false;
};

TEST_F(MainMeetingsTest, ASourceGoesToTheCardAsAQueuedFrameAnsweredOrNot) {
    magr->setActive(true);
    Console c(*this);
    codecs::RdvSource source;
    source.name = QStringLiteral("Room A");
    source.ip = QStringLiteral("10.0.0.9");
    source.idStr = QStringLiteral("{RDV-A}");
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        emulator->faults().clear();
        emulator->resetCounters();
        if (silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        const int waitsBefore = magr->ownerThreadWaits();

        EXPECT_TRUE(c.meetings.switchSource(source, 4, false, 0));
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        const ChannelData* input = c.w.context().channels().findChannel(4, 0);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->getInMapIDStr(), QStringLiteral("{RDV-A}"));
        // The frame reaches the controller after the call returned.
        ASSERT_TRUE(test::pumpUntil(
            [&] { return emulator->frameCount(QStringLiteral("wipc")) >= 1 && ticks > 0; }, 60000));
        EXPECT_TRUE(emulator->receivedFrames().first().startsWith("wipc,4,"))
            << emulator->receivedFrames().first().constData();
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
        ticker.stop();
    }
}

}  // namespace
}  // namespace vx

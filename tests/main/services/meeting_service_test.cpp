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
#include "testsupport/recording_prompts.h"
#include "codecs/sources/meeting_sources.h"
#include "codecs/sources/source_texts.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"
#include "controller_emulator/fault_plan.h"

#include <optional>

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

// The card's record goes out once whatever the controller does, the window's thread never
// waits, and the input records the source only once the controller confirmed it: a refusal, a
// frame dropped unanswered and an answer that never comes are told (a box that does not stop
// the operator) and leave the input's caption as it was.
TEST_F(MainMeetingsTest, ASourceIsRecordedOnlyOnceTheControllerTookItAndOtherwiseTold) {
    magr->setActive(true);
    auto prompts = std::make_shared<test::RecordingPrompts>();
    const std::shared_ptr<PromptService> previous = setPromptService(prompts);
    Console c(*this);
    codecs::RdvSource source;
    source.name = QStringLiteral("Room A");
    source.ip = QStringLiteral("10.0.0.9");
    source.idStr = QStringLiteral("{RDV-A}");
    const QString caption = codecs::meetingSourceCaption(source);
    const struct {
        const char* what;
        std::optional<emu::FaultRule> fault;
        bool taken;
        const char* told;  // the text told, none when taken
    } cases[] = {
        {"answering", std::nullopt, true, nullptr},
        {"refusing", emu::FaultRule::refused(), false, "SRDVSourceRefused"},
        {"stopped (nothing carried out)", emu::FaultRule::silent(), false, "SRDVSourceUnanswered"},
        {"carried out, answer lost", emu::FaultRule::answerLost(), false, "SRDVSourceUnanswered"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        emulator->faults().clear();
        emulator->resetCounters();
        if (k.fault)
            emulator->faults().setFor(QStringLiteral("wipc"), *k.fault);
        prompts->requests.clear();
        ChannelData* input = c.w.context().channels().findChannel(4, 0);
        ASSERT_NE(input, nullptr);
        input->setInMapIDStr(QString());
        const int waitsBefore = magr->ownerThreadWaits();

        std::optional<bool> ended;
        ASSERT_TRUE(c.meetings.switchSource(source, 4, true, 0, [&ended](bool taken) { ended = taken; }));
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        // Nothing is recorded before the controller answered.
        EXPECT_TRUE(input->getInMapIDStr().isEmpty());
        ASSERT_TRUE(test::pumpUntil([&] { return ended.has_value(); }, 60000));
        EXPECT_EQ(*ended, k.taken);
        EXPECT_EQ(input->getInMapIDStr(), k.taken ? QStringLiteral("{RDV-A}") : QString());
        if (k.told) {
            ASSERT_EQ(prompts->requests.size(), 1u);
            EXPECT_EQ(prompts->requests[0].text,
                      delphiFormat(codecs::srcText(k.told), {caption, 4}));
        } else {
            EXPECT_TRUE(prompts->requests.empty());
        }
        // Sent once: a controller that comes back gets no second copy.
        test::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(emulator->frameCount(QStringLiteral("wipc")), 1);
        EXPECT_TRUE(emulator->receivedFrames().first().startsWith("wipc,4,"))
            << emulator->receivedFrames().first().constData();
        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
    }
    setPromptService(previous);
}

}  // namespace
}  // namespace vx

// The card worker over the device manager's link to a controller emulator whose slots pass
// codec messages on to the codec emulator: the controller reads a switch needs (the input
// card's record, the card's own address through the pass-through, the pass-through message
// itself) run as controller sequences, so the window's thread never waits for them, and
// their results reach the switcher as before.

#include "codecs/codec_emulator_fixture.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/controller_card_host.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/window_turns.h"
#include "controller_emulator/fault_plan.h"
#include "foundation/device/device_jobs.h"

#include <QTest>
#include <QtEndian>

#include <functional>
#include <optional>

namespace vx::codecs::test {
namespace {

class ControllerCards final : public ControllerCardHost {
public:
    using ControllerCardHost::ControllerCardHost;
    int type = 2;
    bool network = false;
    QStringList log;
    QStringList boxes;
    int deviceType() const override { return type; }
    bool useNetOrCom() const override { return network; }
    void commLog(const QString& direction, const QString& operation, const QString& text) override {
        log << direction + u' ' + operation + u' ' + text;
    }
    void showInformation(const QString& text) override { boxes << text; }
    void showError(const QString& text) override { boxes << text; }
};

DecoderInput decoderInput(int channel) {
    DecoderInput in;
    in.channel = channel;
    in.signal = kSigDecoder2;
    return in;
}

DecSource camera() {
    DecSource s(QStringLiteral("{0A0A0A0A-0000-4000-8000-000000000001}"));
    s.ip = QStringLiteral("rtsp://127.0.0.1:8554/camera1");
    return s;
}

// One path of the switcher that reads the controller: the controller type and network mode,
// the job, the word its read sends, and what it gives when the controller answers.
struct ReadCase {
    const char* what;
    int type;
    bool network;
    const char* word;
    std::function<QString(DecoderSwitcher&)> job;
    QString answered;
};

const ReadCase kReads[] = {
    {"the input card's record names the card", 2, false, "ripc",
     [](DecoderSwitcher& s) { return s.channelCardIp(decoderInput(1)); },
     QStringLiteral("127.0.0.21")},
    {"the card names its own address through the controller", 3, true, "TMSG",
     [](DecoderSwitcher& s) { return s.channelCardIp(decoderInput(1)); },
     QStringLiteral("127.0.0.21")},
    {"the source goes through the controller", 3, false, "TMSG",
     [](DecoderSwitcher& s) {
         const bool ok =
             s.switchNetSource(switchChannelJson(camera(), 0), decoderInput(1), false);
         return ok ? QStringLiteral("switched") : QStringLiteral("failed");
     },
     QStringLiteral("switched")},
};

class CardWorkerOnController : public CodecEmulatorTest,
                               public ::testing::WithParamInterface<ReadCase> {
protected:
    void SetUp() override {
        CodecEmulatorTest::SetUp();
        bridge = std::make_unique<ControllerBridge>(emu());
        ASSERT_TRUE(bridge->started);
        // Channel 1's card record names codec A.
        QByteArray record(714, '\0');
        qToLittleEndian<quint16>(272, record.data());
        const quint8 ip[] = {127, 0, 0, 21};
        for (int i = 0; i < 4; ++i)
            record[2 + i] = char(ip[i]);
        bridge->emulator->state().cardRecords[1] = record;
        cards = std::make_unique<ControllerCards>(*bridge->magr, &bridge->magr->jobs());
        cards->type = GetParam().type;
        cards->network = GetParam().network;
        worker = std::make_unique<CardWorker>(*cards, bridge->link.get());
        worker->setCardHttpPort(run->port());
        worker->setTimeouts(kAnsweredConnectMs, kAnsweredReadMs);
    }
    void TearDown() override {
        worker.reset();
        cards.reset();
        bridge.reset();
        CodecEmulatorTest::TearDown();
    }

    void start(std::optional<QString>& result) {
        worker->run(GetParam().job, [&result](QString r) { result = r; });
    }
    qsizetype framesIn() const { return bridge->emulator->receivedFrames().size(); }

    std::unique_ptr<ControllerCards> cards;
    std::unique_ptr<CardWorker> worker;
};

TEST_P(CardWorkerOnController, AnAnsweringControllerGivesTheResultWithoutTheWindowWaiting) {
    const int waits = bridge->magr->ownerThreadWaits();
    WindowTurns turns;
    std::optional<QString> result;
    start(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_EQ(*result, GetParam().answered);
    EXPECT_EQ(bridge->magr->ownerThreadWaits(), waits) << "the window's thread waited";
    const QString word = QString::fromLatin1(GetParam().word);
    bool sent = false;
    for (const QByteArray& f : bridge->emulator->receivedFrames())
        sent = sent || f.startsWith(word.toLatin1());
    EXPECT_TRUE(sent) << "no " << GetParam().word << " frame";
    EXPECT_TRUE(cards->boxes.isEmpty()) << cards->boxes.join(u'|').toStdString();
}

TEST_P(CardWorkerOnController, ASilentControllerLeavesTheWindowTurning) {
    bridge->emulator->faults().setFor(QString::fromLatin1(GetParam().word),
                                      emu::FaultRule::silent());
    const int waits = bridge->magr->ownerThreadWaits();
    const qsizetype before = framesIn();
    std::optional<QString> result;
    WindowTurns turns;
    const int ownLevel = QThread::currentThread()->loopLevel();
    start(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return framesIn() > before; }, 10000));
    turns.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return turns.ticks >= 20; }, 20000));
    EXPECT_LE(turns.deepest, ownLevel) << "a local loop ran inside a handler";
    EXPECT_EQ(bridge->magr->ownerThreadWaits(), waits) << "the window's thread waited";
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(worker->busy());
    EXPECT_TRUE(bridge->magr->exclusive()) << "the read does not hold the link";
    // Ending the worker mid-read: its result never comes.
    worker.reset();
    QTest::qWait(100);
    EXPECT_FALSE(result.has_value());
}

// The same read with the controller calls made on the window's thread (no sequence worker,
// as the card worker did before): each such call is answered at once as failed instead of
// waiting, the count the checks above use grows, and the read gets no answer.
TEST_P(CardWorkerOnController, WithoutTheSequenceWorkerTheWindowsThreadCallsFail) {
    worker.reset();
    auto blockingLink = std::make_unique<ControllerPassThroughLink>(*bridge->magr);
    cards = std::make_unique<ControllerCards>(*bridge->magr, nullptr);
    cards->type = GetParam().type;
    cards->network = GetParam().network;
    worker = std::make_unique<CardWorker>(*cards, blockingLink.get());
    worker->setCardHttpPort(run->port());
    worker->setTimeouts(kAnsweredConnectMs, kAnsweredReadMs);
    const int waits = bridge->magr->ownerThreadWaits();
    std::optional<QString> result;
    start(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30000));
    EXPECT_NE(*result, GetParam().answered);
    EXPECT_GT(bridge->magr->ownerThreadWaits(), waits);
    worker.reset();
}

INSTANTIATE_TEST_SUITE_P(Reads, CardWorkerOnController, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

}  // namespace
}  // namespace vx::codecs::test

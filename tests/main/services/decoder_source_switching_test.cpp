#include "main/services/decoder_source_switching.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_switcher.h"
#include "main/capture/vnc_client.h"
#include "main/channels/channel_fixtures.h"
#include "main/services/capture_client_switching.h"
#include "main/services/catalogue_sources.h"

#include <gtest/gtest.h>
#include <optional>

namespace vx {
namespace {

using test::addEntry;

// A controller whose DECODER inputs take or refuse source records.
class RecordHost final : public codecs::DecoderCardHost {
public:
    int result = 0;
    int sent = 0;
    QByteArray lastRecord;
    QStringList errors;
    QStringList log;
    int deviceType() const override { return 2; }
    bool useNetOrCom() const override { return false; }
    void commLog(const QString& direction, const QString& operation, const QString& text) override {
        log << direction + u' ' + operation + u' ' + text;
    }
    int readInputCardParams(int, QByteArray&) override { return -2; }
    QString cardAddressByPassThrough(int, int) override { return {}; }
    int switchDecoderSource(int, int, const QByteArray& record) override {
        ++sent;
        lastRecord = record;
        return result;
    }
    void showInformation(const QString&) override {}
    void showError(const QString& text) override { errors << text; }
};

class DecoderSourceSwitchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 1; i <= 3; ++i) {
            auto s = std::make_unique<codecs::DecSource>(QStringLiteral("{S%1}").arg(i));
            s->ip = QStringLiteral("rtsp://10.0.0.%1/live").arg(i);
            s->setDispName(QStringLiteral("Camera %1").arg(i));
            s->quality = i == 3 ? 0 : 3;
            catalogue.catalogue().localSources.add(std::move(s));
        }
        main = &addEntry(channels, {5, 0, SignalType::DECODER, 1});
        pane = &addEntry(channels, {5, 2, SignalType::DECODER, 2});
        addEntry(channels, {7, 0, SignalType::VGA, 1});
        DecoderSourceSwitching::Steps steps;
        steps.recorded = [this](const ChannelData& e) { recorded << &e; };
        steps.showError = [this](const QString& text) { boxes << text; };
        // Panes take CIF sources only.
        steps.canTake = [](const ChannelData&, const DecSourceInfo& s) { return s.quality == 3; };
        switching = std::make_unique<DecoderSourceSwitching>(nullptr, catalogue, host, channels,
                                                             std::move(steps));
    }

    // The outcome the switch gave at once (a DECODER input's record is only queued, so it
    // answers at once); nullopt when none came.
    std::optional<bool> switchNow(const QString& id, int channel, bool showErrors, int sub) {
        std::optional<bool> outcome;
        switching->switchDecSourceLater(id, channel, showErrors, sub,
                                        [&outcome](bool ok) { outcome = ok; });
        return outcome;
    }
    std::optional<bool> switchClientNow(const QString& id, int channel) {
        std::optional<bool> outcome;
        switching->switchVNCSourceLater(id, channel, 0, [&outcome](bool ok) { outcome = ok; });
        return outcome;
    }
    // The id of the catalogue's source at that position, as drops name it.
    QString sourceAt(int position) const {
        const std::optional<DecSourceInfo> s = switching->decSourceAt(position);
        return s ? s->idStr : QString();
    }
    QString clientAt(int position) const {
        const std::optional<ScreenCaptureClient> c = switching->vncClientAt(position);
        return c ? c->idStr : QString();
    }

    CatalogueSources catalogue;
    ChannelList channels;
    ChannelData* main = nullptr;
    ChannelData* pane = nullptr;
    RecordHost host;
    std::unique_ptr<DecoderSourceSwitching> switching;
    QList<const ChannelData*> recorded;
    QStringList boxes;
};

TEST_F(DecoderSourceSwitchingTest, PositionsAreOneBasedInTheActiveList) {
    EXPECT_FALSE(switching->decSourceAt(0));
    EXPECT_EQ(switching->decSourceAt(1)->idStr, QStringLiteral("{S1}"));
    EXPECT_EQ(switching->decSourceAt(3)->dispName, QStringLiteral("Camera 3"));
    EXPECT_FALSE(switching->decSourceAt(4));
    EXPECT_EQ(switchNow(sourceAt(0), 5, true, 0), false);
    EXPECT_EQ(host.sent, 0);
}

TEST_F(DecoderSourceSwitchingTest, TheInputRecordsTheSourceOnlyWhenItWasTaken) {
    host.result = -2;
    EXPECT_EQ(switchNow(sourceAt(1), 5, true, 0), false);
    EXPECT_EQ(host.sent, 1);
    EXPECT_TRUE(main->getInMapIDStr().isEmpty());
    EXPECT_TRUE(recorded.isEmpty());
    host.result = 0;
    EXPECT_EQ(switchNow(QStringLiteral("{S2}"), 5, true, 0), true);
    EXPECT_EQ(main->getInMapIDStr(), QStringLiteral("{S2}"));
    EXPECT_EQ(recorded, QList<const ChannelData*>{main});
    EXPECT_TRUE(pane->getInMapIDStr().isEmpty());
}

TEST_F(DecoderSourceSwitchingTest, APaneThatCannotShowTheSourceRefusesItBeforeSending) {
    EXPECT_EQ(switchNow(sourceAt(3), 5, false, 2), false);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(switchNow(sourceAt(3), 5, true, 2), false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("该输入通道不支持该分辨率的视频")));
    EXPECT_EQ(host.sent, 0);
    EXPECT_EQ(switchNow(sourceAt(1), 5, true, 2), true);
    EXPECT_EQ(pane->getInMapIDStr(), QStringLiteral("{S1}"));
}

TEST_F(DecoderSourceSwitchingTest, UnknownSourcesAndNonDecoderInputsSwitchNothing) {
    EXPECT_EQ(switchNow(QStringLiteral("{none}"), 5, true, 0), false);
    EXPECT_EQ(switchNow(sourceAt(1), 7, true, 0), false);
    EXPECT_EQ(switchNow(sourceAt(1), 9, true, 0), false);
    EXPECT_EQ(host.sent, 0);
    EXPECT_TRUE(recorded.isEmpty());
}

// A network decoder's card is asked on the card worker only: without one the switch answers
// false at once, says why in the communications log, and nothing is sent or recorded (the
// window's thread never asks the card itself).
TEST_F(DecoderSourceSwitchingTest, ANetworkDecoderInputWithoutACardWorkerTakesNothing) {
    ChannelData& net = addEntry(channels, {6, 0, SignalType::DECODER2, 1});
    EXPECT_EQ(switchNow(sourceAt(1), 6, true, 0), false);
    EXPECT_EQ(host.sent, 0);
    EXPECT_TRUE(net.getInMapIDStr().isEmpty());
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(host.log.contains(
        QStringLiteral("<-Net DoSwitchDecSource Channel=6 SubChannel=0 not sent: no card worker")))
        << host.log.join(u'\n').toStdString();
}

// An input a stream media server feeds takes the source from the server: the server is asked
// for the pane, and the input records the source only when the server took it; nothing goes to
// the controller. Without a way to the server the switch fails.
TEST_F(DecoderSourceSwitchingTest, AStreamFedInputTakesTheSourceFromItsServer) {
    ChannelData& sdi = addEntry(channels, {8, 0, SignalType::SDI, 1});
    sdi.inMapDev = 2;
    sdi.inMapStrmMediaServer = 0;
    sdi.inMapPort = 1;
    std::optional<bool> done;
    switching->switchDecSourceLater(QStringLiteral("{S2}"), 8, true, 0,
                                    [&done](bool ok) { done = ok; });
    EXPECT_EQ(done, false);

    struct Asked {
        QString source;
        int channel;
        int pane;
    };
    std::vector<Asked> asked;
    bool serverTakes = false;
    DecoderSourceSwitching::Steps steps;
    steps.recorded = [this](const ChannelData& e) { recorded << &e; };
    steps.switchStream = [&](const codecs::DecSource& source, const ChannelData& input, int pane,
                             bool, std::function<void(bool, bool)> answer) {
        asked.push_back({source.idStr(), input.channel, pane});
        answer(serverTakes, false);
    };
    DecoderSourceSwitching streamed(nullptr, catalogue, host, channels, std::move(steps));
    streamed.switchDecSourceLater(QStringLiteral("{S2}"), 8, true, 3,
                                  [&done](bool ok) { done = ok; });
    EXPECT_EQ(done, false);
    EXPECT_TRUE(sdi.getInMapIDStr().isEmpty());
    serverTakes = true;
    streamed.switchDecSourceLater(QStringLiteral("{S1}"), 8, true, 0,
                                  [&done](bool ok) { done = ok; });
    EXPECT_EQ(done, true);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].source, QStringLiteral("{S2}"));
    EXPECT_EQ(asked[0].channel, 8);
    EXPECT_EQ(asked[0].pane, 3);
    EXPECT_EQ(asked[1].pane, 0);
    EXPECT_EQ(sdi.getInMapIDStr(), QStringLiteral("{S1}"));
    EXPECT_EQ(recorded, QList<const ChannelData*>{&sdi});
    EXPECT_EQ(host.sent, 0);
}

TEST_F(DecoderSourceSwitchingTest, TheCatalogueAnswersIdsExactly) {
    EXPECT_EQ(catalogue.indexOfIdStr(QStringLiteral("{S2}")), 1);
    EXPECT_TRUE(catalogue.findSource(QStringLiteral("{S2}")));
    EXPECT_FALSE(catalogue.findSource(QStringLiteral("{s2}")));
    EXPECT_EQ(catalogue.findSource(QStringLiteral("{S1}"))->sourceType, -1);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Screen-capture clients reach a decoder input through the capture switching the decoder
// switching wraps: a streaming client becomes a capture stream of its address, a plain one
// stays with the capture input's settings.
class CaptureOnDecoderTest : public DecoderSourceSwitchingTest {
protected:
    void SetUp() override {
        DecoderSourceSwitchingTest::SetUp();
        VNCClient plain;
        plain.idStr = QStringLiteral("{PLAIN}");
        plain.name = QStringLiteral("desk-pc");
        plain.ip = QStringLiteral("10.0.0.40");
        plain.vncType = VNCType::vtVNC;
        clients.append(plain);
        VNCClient streaming;
        streaming.idStr = QStringLiteral("{STREAM}");
        streaming.name = QStringLiteral("control-room");
        streaming.ip = QStringLiteral("10.0.0.50");
        streaming.vncType = VNCType::vtQXDE;
        clients.append(streaming);
        addEntry(channels, {8, 0, SignalType::VNC, 1});
        CaptureClientSwitching::Steps capture;
        capture.sendVNCParams = [this](const VncParams&, const std::function<void(bool)>&) {
            ++vncWrites;
            return true;
        };
        DecoderSourceSwitching::Steps steps;
        steps.recorded = [this](const ChannelData& e) { recorded << &e; };
        switching = std::make_unique<DecoderSourceSwitching>(
            std::make_unique<CaptureClientSwitching>(nullptr, clients, std::move(capture)),
            catalogue, host, channels, std::move(steps));
    }

    VNCClientMgr clients;
    int vncWrites = 0;
};

TEST_F(CaptureOnDecoderTest, AStreamingClientOpensAsACaptureStreamOfItsAddress) {
    ASSERT_EQ(switchClientNow(QStringLiteral("{STREAM}"), 5), true);
    ASSERT_EQ(host.sent, 1);
    ASSERT_EQ(host.lastRecord.size(), 165);
    EXPECT_EQ(quint8(host.lastRecord.at(0)), 11);  // a capture stream
    EXPECT_EQ(host.lastRecord.mid(1, 10), QByteArray("10.0.0.50\0", 10));
    EXPECT_EQ(vncWrites, 0);
    // The input and its panes record the client's id, which captions look it up by.
    EXPECT_EQ(main->getInMapIDStr(), QStringLiteral("{STREAM}"));
    EXPECT_EQ(pane->getInMapIDStr(), QStringLiteral("{STREAM}"));
    ASSERT_TRUE(switching->findVNCClient(main->getInMapIDStr()));
    EXPECT_EQ(recorded, (QList<const ChannelData*>{main, pane}));
}

TEST_F(CaptureOnDecoderTest, ARefusedOrImpossibleStreamRecordsNothing) {
    host.result = -2;
    EXPECT_EQ(switchClientNow(clientAt(2), 5), false);
    EXPECT_EQ(host.sent, 1);
    EXPECT_TRUE(main->getInMapIDStr().isEmpty());
    host.result = 0;
    // Not a decoder input, or no input at all: nothing is sent.
    EXPECT_EQ(switchClientNow(QStringLiteral("{STREAM}"), 7), false);
    EXPECT_EQ(switchClientNow(QStringLiteral("{STREAM}"), 0), false);
    EXPECT_EQ(switchClientNow(QStringLiteral("{STREAM}"), 9), false);
    EXPECT_EQ(host.sent, 1);
    EXPECT_TRUE(recorded.isEmpty());
    // By position, once the card takes it.
    EXPECT_EQ(switchClientNow(clientAt(2), 5), true);
    EXPECT_EQ(main->getInMapIDStr(), QStringLiteral("{STREAM}"));
}

TEST_F(CaptureOnDecoderTest, APlainClientStaysWithTheCaptureInput) {
    EXPECT_EQ(switchClientNow(clientAt(1), 8), true);
    EXPECT_EQ(vncWrites, 1);
    EXPECT_EQ(host.sent, 0);
    const std::optional<ScreenCaptureClient> c = switching->vncClientAt(2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->address, QStringLiteral("10.0.0.50"));
    EXPECT_EQ(c->name, QStringLiteral("control-room"));
}

// A streaming client opens on the decoder input (a DECODER input's record is only queued, so
// the answer comes at once), a plain client's settings go to the capture input, and what
// cannot be switched sends nothing.
TEST_F(CaptureOnDecoderTest, EachClientGoesToTheInputThatCanShowIt) {
    const struct {
        const char* client;
        int channel;
        bool switched;
        int cardRecords;
        int captureWrites;
        QString recorded;  // what input 5 records
    } cases[] = {
        {"{STREAM}", 5, true, 1, 0, QStringLiteral("{STREAM}")},
        {"{PLAIN}", 8, true, 0, 1, QString()},
        {"{STREAM}", 7, false, 0, 0, QString()},  // not a decoder input
        {"{NONE}", 5, false, 0, 0, QString()},    // no such client
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        host.sent = 0;
        vncWrites = 0;
        main->setInMapIDStr(QString());
        std::optional<bool> outcome;
        switching->switchVNCSourceLater(QString::fromLatin1(c.client), c.channel, 0,
                                        [&outcome](bool ok) { outcome = ok; });
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, c.switched);
        EXPECT_EQ(host.sent, c.cardRecords);
        EXPECT_EQ(vncWrites, c.captureWrites);
        EXPECT_EQ(main->getInMapIDStr(), c.recorded);
    }
}

}  // namespace
}  // namespace vx

#include "codecs/switching/decoder_switcher.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/codecs_emulator_host.h"
#include "codecs/switching/decoder_records.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vx::codecs::test {
namespace {

class DecoderSwitching : public CardSwitcherTest {
protected:
    DecSource source() {
        DecSource s(QStringLiteral("{0A0A0A0A-0000-4000-8000-000000000001}"));
        s.ip = QStringLiteral("rtsp://127.0.0.1:8554/camera1");
        return s;
    }

    QJsonObject windowOf(const QString& codec, int output, int window) {
        const auto state = emu().state(codec);
        const auto out = state.channels.find(output);
        if (out == state.channels.end() || !out->second.contains(window))
            return {};
        return out->second.at(window);
    }
};

TEST_F(DecoderSwitching, ANetworkDecoderGetsTheChannelParameterOverHttp) {
    for (int type : {1, 2}) {
        cards.type = type;
        emu().clearRequests();
        ASSERT_TRUE(switcher.switchSource(source(), input(4, 2), true)) << type;
        EXPECT_EQ(windowOf(kCodecB, 2, 2).value(QStringLiteral("Url")).toString(),
                  QStringLiteral("rtsp://127.0.0.1:8554/camera1"));
        EXPECT_EQ(emu().requests().back().via, QStringLiteral("http"));
        EXPECT_TRUE(cards.logged(QStringLiteral("<-Net DoSwitchDecSource ServerIP=") + kCodecB));
        EXPECT_TRUE(cards.logged(QStringLiteral("<-Net DoSwitchDecSource OK")));
    }
    EXPECT_TRUE(cards.boxes.isEmpty());
}

TEST_F(DecoderSwitching, WithoutACardAddressNothingIsSent) {
    cards.type = 2;
    EXPECT_FALSE(switcher.switchSource(source(), input(7), false));
    EXPECT_TRUE(cards.boxes.isEmpty());
    EXPECT_FALSE(switcher.switchSource(source(), input(7), true));
    EXPECT_EQ(cards.boxes, QStringList{QStringLiteral("info:获取IP失败!")});
    EXPECT_EQ(emu().requestCount(), 0);
}

TEST_F(DecoderSwitching, ControllerModePassesTheMessageThroughByChannel) {
    cards.type = 3;
    cards.network = false;
    ASSERT_TRUE(switcher.switchSource(source(), input(1), true));
    EXPECT_EQ(link->lastSlot, 1);  // the input's channel
    EXPECT_EQ(link->lastPort, 1);  // the card port
    EXPECT_EQ(cards.addressLookups, 0);
    EXPECT_EQ(windowOf(kCodecA, 1, 1).value(QStringLiteral("ChnEnable")).toInt(), 1);
    // With the network mode on, the card is asked for its address through the controller.
    cards.network = true;
    ASSERT_TRUE(switcher.switchSource(source(), input(2), true));
    EXPECT_EQ(cards.passThroughLookups, 1);
    EXPECT_EQ(emu().requests().back().via, QStringLiteral("http"));
}

TEST_F(DecoderSwitching, ThroughTheControllerTheFrameNamesTheChannelThenCardPortOne) {
    // The switcher's blocking form, as the card worker runs it: the pass-through's channel
    // calls run on the device manager's worker (WorkerChannel), never on this thread.
    cards.type = 3;
    cards.network = false;
    bridge = std::make_unique<ControllerBridge>(emu());
    ASSERT_TRUE(bridge->started);
    QStringList frames;
    bridge->emulator->setFrameLog([&frames](const QString& line) { frames << line; });
    helper.setPassThrough(bridge->link.get());
    // Channel 2: its slot passes the message on to codec B, output 2.
    ASSERT_TRUE(switcher.switchSource(source(), input(2), true));
    EXPECT_EQ(windowOf(kCodecB, 2, 1).value(QStringLiteral("ChnEnable")).toInt(), 1);
    const QStringList sent = frames.filter(QStringLiteral(" <TMSG,"));
    ASSERT_FALSE(sent.isEmpty()) << frames.join(u'\n').toStdString();
    EXPECT_TRUE(sent.first().contains(QStringLiteral(" <TMSG,2,1,"))) << sent.first().toStdString();
    EXPECT_EQ(cards.addressLookups, 0);
}

TEST_F(DecoderSwitching, InputInformationShowsWhatTheCardHoldsAndEmptyFieldsWhereItHasNothing) {
    const QString emptyFields = QStringLiteral(
        "ChnEnable: \r\nConnectType: \r\nNetType: \r\nUrl: \r\nServerPort: \r\n"
        "ServerChn: \r\nUserName: \r\nPassword: \r\n");
    // By HTTP a main input asks for pane 0: a card without a source answers an empty list.
    cards.type = 2;
    const std::optional<QString> none = switcher.channelInfoText(input(3));
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, QStringLiteral("Channel: 3\r\nChnId: \r\n") + emptyFields);
    // The empty list is a failed exchange, logged as one; the box shows the pane from it.
    EXPECT_TRUE(cards.logged(QStringLiteral("<-Net GetChannelInfo")));
    cards.log.clear();
    // Once the input has a source, the card reports it.
    ASSERT_TRUE(switcher.switchSource(source(), input(3), false));
    const std::optional<QString> one = switcher.channelInfoText(input(3));
    ASSERT_TRUE(one.has_value());
    EXPECT_FALSE(cards.logged(QStringLiteral("<-Net GetChannelInfo")));
    EXPECT_TRUE(one->startsWith(QStringLiteral("Channel: 3\r\nChnId: 1\r\nChnEnable: 1\r\n")))
        << one->toStdString();
    EXPECT_TRUE(one->contains(QStringLiteral("Url: rtsp://127.0.0.1:8554/camera1\r\n")));
    EXPECT_TRUE(cards.boxes.isEmpty());

    // Through the controller a sixteen-pane input is asked four panes at a time; panes without
    // a source show with empty fields.
    cards.type = 3;
    cards.network = false;
    DecoderInput sixteen = input(1);
    sixteen.mode = DecMode::sub16;
    ASSERT_TRUE(switcher.switchSource(source(), input(1, 6), false));
    emu().clearRequests();
    const std::optional<QString> panes = switcher.channelInfoText(sixteen);
    ASSERT_TRUE(panes.has_value());
    EXPECT_EQ(emu().requestCount(), 4);
    EXPECT_EQ(panes->count(QStringLiteral("ChnId: ")), 16);
    EXPECT_TRUE(panes->contains(QStringLiteral("ChnId: 5\r\n") + emptyFields +
                                QStringLiteral("ChnId: 6\r\nChnEnable: 1\r\n")))
        << panes->toStdString();

    // A card that does not answer shows nothing and is logged; one without an address says so.
    codecemu::CodecFaults silent;
    silent.silent = true;
    emu().setFaults(kCodecA, silent);
    helper.setTimeouts(1000, 400);  // no answer comes
    EXPECT_FALSE(switcher.channelInfoText(sixteen).has_value());
    EXPECT_TRUE(cards.logged(QStringLiteral("<-Net GetChannelInfo")));
    EXPECT_TRUE(cards.boxes.isEmpty());
    cards.type = 2;
    EXPECT_FALSE(switcher.channelInfoText(input(7)).has_value());
    EXPECT_EQ(cards.boxes, QStringList{QStringLiteral("info:获取IP失败!")});
}

TEST_F(DecoderSwitching, ARefusedSourceIsLoggedAndReportedAsFailure) {
    cards.type = 2;
    codecemu::CodecFaults faults;
    faults.errorCode = 1001;
    emu().setFaults(kCodecA, faults);
    EXPECT_FALSE(switcher.switchSource(source(), input(1), true));
    EXPECT_TRUE(cards.logged(QStringLiteral("<-Net SetCurrChnSrc")));
    cards.type = 3;
    EXPECT_FALSE(switcher.switchSource(source(), input(1), true));
    EXPECT_TRUE(cards.logged(QStringLiteral("<-Com DoSwitchDecSource Fail")));
}

// A card that does not take a source the operator switched is told once, naming the card:
// not reached (gone: the switch was not sent), no answer (stopped: it may still carry the
// switch out) or its refusal. Without showErrors nothing is shown.
TEST_F(DecoderSwitching, ACardThatDidNotTakeTheSourceIsToldByName) {
    enum class Card { Refusing, Silent, Gone };
    const struct {
        const char* what;
        Card card;
        int type;  // 2 over the network, 3 through the controller
        QString told;
    } cases[] = {
        {"refusing", Card::Refusing, 2,
         QStringLiteral("info:解码卡 %1 没有切换视频源：%2").arg(kCodecA, decoderErrorText(1001))},
        {"silent", Card::Silent, 2,
         QStringLiteral("info:解码卡 %1 没有应答：视频源切换没有确认，可能稍后生效。").arg(kCodecA)},
        // Nothing listens there (a killed card): the connection is refused, nothing went out.
        {"gone", Card::Gone, 2,
         QStringLiteral("info:连接不上解码卡 127.0.0.99：视频源切换没有发出。")},
        {"silent through the controller", Card::Silent, 3,
         QStringLiteral("info:解码卡 1 没有应答：视频源切换没有确认，可能稍后生效。")},
    };
    helper.setTimeouts(2000, 300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cards.type = c.type;
        cards.network = c.type < 3;
        codecemu::CodecFaults faults;
        faults.errorCode = c.card == Card::Refusing ? 1001 : 0;
        faults.silent = c.card == Card::Silent;
        emu().setFaults(kCodecA, faults);
        cards.cardAddress = [gone = c.card == Card::Gone](int) {
            return gone ? QStringLiteral("127.0.0.99") : kCodecA;
        };
        switcher.forgetCardAddresses();
        for (const bool showErrors : {false, true}) {
            cards.boxes.clear();
            EXPECT_FALSE(switcher.switchSource(source(), input(1), showErrors));
            const QStringList expected = showErrors ? QStringList{c.told} : QStringList();
            EXPECT_EQ(cards.boxes, expected);
        }
    }
}

TEST_F(DecoderSwitching, ADecoderInputTakesTheSourceRecord) {
    cards.type = 2;
    cards.recordResult = 0;
    EXPECT_TRUE(switcher.switchSource(source(), input(9, 3, kSigDecoder), true));
    ASSERT_EQ(cards.records.size(), 1);
    EXPECT_EQ(cards.records[0].channel, 9);
    EXPECT_EQ(cards.records[0].subChannel, 3);
    EXPECT_EQ(cards.records[0].record.size(), 165);
    cards.recordResult = -2;
    EXPECT_FALSE(switcher.switchSource(source(), input(9, 3, kSigDecoder), true));
    EXPECT_FALSE(switcher.switchSource(source(), input(9, 0, kSigVnc), true));
    EXPECT_EQ(emu().requestCount(), 0);
}

TEST_F(DecoderSwitching, CardAddressesAreCachedPerChannelUntilForgotten) {
    cards.type = 2;
    EXPECT_EQ(switcher.channelCardIp(input(1)), kCodecA);
    EXPECT_EQ(switcher.channelCardIp(input(1)), kCodecA);
    EXPECT_EQ(cards.addressLookups, 1);
    // A lookup that skips the cache replaces the entry.
    cards.cardAddress = [](int) { return QStringLiteral("127.0.0.99"); };
    EXPECT_EQ(switcher.channelCardIp(input(1), true), QStringLiteral("127.0.0.99"));
    EXPECT_EQ(switcher.cachedAddress(1), QStringLiteral("127.0.0.99"));
    switcher.replaceCardAddress(1, kCodecB);
    EXPECT_EQ(switcher.channelCardIp(input(1)), kCodecB);
    switcher.forgetCardAddresses();
    EXPECT_FALSE(switcher.cachedAddress(1));
    // Only decoder inputs have cards; offline nothing is asked.
    EXPECT_TRUE(switcher.channelCardIp(input(1, 0, kSigVnc)).isEmpty());
    cards.type = 0;
    EXPECT_TRUE(switcher.channelCardIp(input(1)).isEmpty());
}

TEST_F(DecoderSwitching, TheCacheHoldsAtMostOneEntryPerChannelAndABoundedNumber) {
    cards.type = 2;
    cards.cardAddress = [](int channel) { return QStringLiteral("10.1.%1.1").arg(channel % 250); };
    for (int channel = 1; channel <= 300; ++channel)
        switcher.channelCardIp(input(channel));
    int cached = 0;
    for (int channel = 1; channel <= 300; ++channel)
        cached += switcher.cachedAddress(channel) ? 1 : 0;
    EXPECT_EQ(cached, DecoderSwitcher::kMaxCachedCards);
    EXPECT_EQ(switcher.cachedAddress(300), QStringLiteral("10.1.50.1"));
}

TEST_F(DecoderSwitching, DisplayModesGoToTheCardAndComeBackAsSent) {
    cards.type = 2;
    struct Case {
        DecMode mode;
        DecMode readBack;
    };
    for (const Case& c : {Case{DecMode::sub4, DecMode::sub4}, Case{DecMode::sub9, DecMode::sub9},
                          Case{DecMode::sub16, DecMode::sub16}, Case{DecMode::two, DecMode::two}}) {
        for (bool http : {true, false}) {
            DecoderInput in = input(2, 0, kSigIph2);
            in.mode = c.mode;
            switcher.sendPreviewMode(in, http);
            EXPECT_EQ(emu().state(kCodecA).previewMode[2], previewModeOf(c.mode));
            EXPECT_EQ(switcher.readWorkMode(in, http), c.readBack);
        }
    }
    // A single window reported to an input that is in another mode reads as single.
    DecoderInput other = input(2, 0, kSigIph2);
    other.mode = DecMode::sub4;
    EXPECT_EQ(switcher.readWorkMode(other, true), DecMode::single);
    EXPECT_FALSE(switcher.readWorkMode(input(7, 0, kSigIph2), true));
}

TEST_F(DecoderSwitching, ChannelListsAndPreConnectEntriesReachTheOutput) {
    cards.type = 1;
    const QString list = disabledChannelJson(1) + u',' + disabledChannelJson(2);
    EXPECT_TRUE(switcher.setChannelVideoSrc(input(1), 1, list, false).confirmed());
    EXPECT_TRUE(switcher.setChannelVideoSrc(input(1), 1, list, true).confirmed());
    EXPECT_EQ(emu().state(kCodecA).preConnected[1].size(), 2u);
    // An input without a card and a card without an address are not asked.
    EXPECT_EQ(switcher.setChannelVideoSrc(input(1, 0, kSigDecoder), 1, list, false).kind,
              CardCommandOutcome::NotAsked);
    EXPECT_EQ(switcher.setChannelVideoSrc(input(8), 2, list, false).kind,
              CardCommandOutcome::NotAsked);
}

TEST_F(DecoderSwitching, TheControllerCardRecordNamesTheCardAddress) {
    cards.block = QByteArray(714, '\0');
    cards.block[2] = char(192), cards.block[3] = char(168), cards.block[4] = 7,
    cards.block[5] = char(201);
    cards.useBlock = true;
    EXPECT_EQ(switcher.decoderCardIp(3), QStringLiteral("192.168.7.201"));
    cards.blockResult = -2;
    EXPECT_TRUE(switcher.decoderCardIp(3).isEmpty());
}

}  // namespace
}  // namespace vx::codecs::test

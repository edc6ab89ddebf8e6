// The input menu's card commands run their exchanges on the card worker against the codec
// emulator: the window's thread goes on with its events meanwhile, the answers arrive as
// boxes and state changes on that thread, and a worker that goes ends what is in progress.

#include "codecs/cards/decoder_card_commands.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "codecs/switching/codecs_emulator_host.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTimer>

namespace vx::codecs::test {
namespace {

using codecemu::CodecFaults;

class CardCommands : public CardSwitcherTest {
protected:
    void SetUp() override {
        CardSwitcherTest::SetUp();
        CardCommandWindow w;
        w.showInformation = [this](const QString& t) { shown << QStringLiteral("info:") + t; };
        w.showError = [this](const QString& t) { shown << QStringLiteral("error:") + t; };
        w.showText = [this](const QString& t) {
            shown << QStringLiteral("text:") + t;
            busyAtBox << worker->busy();
        };
        w.showCapability = [this](const CapabilityReport& r) {
            shown << QStringLiteral("capability:") + r.summary.join(u'|');
            rows = r.rows;
        };
        w.sourcesCleared = [this](const DecoderInput& in, const ClearPlan& plan) {
            QStringList panes;
            for (int p : plan.panes)
                panes << QString::number(p);
            shown << QStringLiteral("cleared:%1/%2:%3")
                         .arg(in.channel)
                         .arg(in.subChannel)
                         .arg(panes.join(u','));
        };
        w.modeReported = [this](int channel, DecMode mode) {
            shown << QStringLiteral("mode:%1=%2").arg(channel).arg(int(mode));
        };
        commands = std::make_unique<DecoderCardCommands>(*worker, std::move(w));
    }

    void TearDown() override {
        commands.reset();
        CardSwitcherTest::TearDown();
    }

    static DecoderInput mainInput(int channel, int signal, DecMode mode) {
        DecoderInput in = input(channel, 0, signal);
        in.mode = mode;
        return in;
    }

    // A window of output `hdmi` of the codec showing a source.
    void giveSource(const QString& codec, int hdmi, int window) {
        emu().withState(codec, [&](codecemu::CodecState& s) {
            s.channels[hdmi][window] = QJsonObject{{QStringLiteral("ChnId"), window},
                                                   {QStringLiteral("ChnEnable"), 1},
                                                   {QStringLiteral("Url"), QStringLiteral("rtsp://x")}};
        });
    }

    std::unique_ptr<DecoderCardCommands> commands;
    QStringList shown;
    QList<bool> busyAtBox;  // whether the worker still counted as busy when a text showed
    QStringList rows;
};

// Every command hands its exchanges to the worker and returns: the window's own events go on
// (a timer keeps ticking) while the card takes its time, and the answer shows afterwards.
TEST_F(CardCommands, TheWindowGoesOnWhileTheCardAnswers) {
    cards.type = 2;
    giveSource(kCodecA, 1, 1);
    CodecFaults slow;
    slow.delayMs = 300;
    emu().setFaults(kCodecA, slow);
    struct Case {
        const char* what;
        std::function<void()> run;
        QString shownStart;
    };
    const Case cases[] = {
        {"connection state", [&] { commands->showConnectionState(input(1, 0, kSigIph2)); },
         QStringLiteral("text:Channel1: 已连接.\r")},
        {"input information", [&] { commands->showChannelInfo(input(1, 0, kSigDecoder2)); },
         QStringLiteral("text:Channel: 1\r\nChnId: 1\r\n")},
        {"decoding capability",
         [&] { commands->showDecodingCapability(mainInput(1, kSigDecoder2, DecMode::single), {}); },
         QStringLiteral("capability:解码正常|网口1(主通道1和2)|16|1|1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        int ticks = 0;
        QTimer paint;
        paint.setInterval(10);
        QObject::connect(&paint, &QTimer::timeout, [&ticks] { ++ticks; });
        paint.start();
        c.run();
        EXPECT_TRUE(worker->busy());  // it did not wait for the card
        EXPECT_TRUE(shown.isEmpty());
        ASSERT_TRUE(settle());
        // The window's events ran all along (a loaded machine coalesces some ticks).
        EXPECT_GE(ticks, 5);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(c.shownStart)) << shown[0].toStdString();
    }
    // The texts showed with the busy state over (no wait cursor over a dialog).
    EXPECT_EQ(busyAtBox, (QList<bool>{false, false}));
}

// Clearing a four-pane output sends its four switched-off panes, and the same four as
// pre-connect entries after the delay, which the worker waits out; the inputs forget their
// sources only once both were taken.
TEST_F(CardCommands, ClearingSendsThePanesThenThePreConnectListAfterTheDelay) {
    cards.type = 2;
    giveSource(kCodecA, 1, 2);
    commands->clearVideoSource(mainInput(1, kSigDecoder2, DecMode::sub4));
    ASSERT_TRUE(settle());
    const auto log = emu().requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].msgType, 128);
    EXPECT_EQ(log[1].msgType, 132);
    EXPECT_GE(log[1].arrivalNs - log[0].arrivalNs, qint64(kPreConnectClearDelayMs) * 1000000);
    for (const auto& r : log)
        EXPECT_EQ(QString::fromUtf8(r.body).count(QStringLiteral("\"ChnEnable\":0")), 4);
    EXPECT_EQ(shown, QStringList{QStringLiteral("cleared:1/0:1,2,3,4")});
    EXPECT_FALSE(emu().state(kCodecA).channels.at(1).at(2).value(QStringLiteral("ChnEnable")).toInt());
}

TEST_F(CardCommands, ClearingThatTheCardRefusesSaysSoAndForgetsNothing) {
    commands->setPreConnectClearDelay(10);
    struct Case {
        const char* what;
        DecoderInput in;
        bool network;
        CodecFaults faults;
        QStringList shown;
        int requests;
    };
    CodecFaults refused;
    refused.errorCode = 1202;
    const Case cases[] = {
        {"a pane refused", input(1, 2), false, refused,
         {QStringLiteral("info:清除视频源失败!")}, 1},
        {"no card address", input(7, 2), false, {}, {QStringLiteral("info:清除视频源失败!")}, 0},
        // Nine panes take the clear message, by HTTP in network mode alone; a refusal and a
        // missing card address are told as well.
        {"nine panes cleared", mainInput(1, kSigIph2, DecMode::sub9), true, {},
         {QStringLiteral("cleared:1/0:1,2,3,4,5,6,7,8,9")}, 1},
        {"nine panes refused", mainInput(1, kSigIph2, DecMode::sub9), true, refused,
         {QStringLiteral("info:清除视频源失败!")}, 1},
        {"nine panes without address", mainInput(7, kSigIph2, DecMode::sub9), true, {},
         {QStringLiteral("error:获取IP失败!")}, 0},
    };
    cards.type = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cards.network = c.network;
        emu().setFaults(QString(), c.faults);
        emu().clearRequests();
        shown.clear();
        commands->clearVideoSource(c.in);
        ASSERT_TRUE(settle());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(emu().requestCount(), c.requests);
    }
}

TEST_F(CardCommands, ConnectionStateOfAPaneAndWithoutAnAddress) {
    cards.type = 2;
    giveSource(kCodecA, 1, 3);
    commands->showConnectionState(input(1, 3, kSigIph2));
    commands->showConnectionState(input(1, 2, kSigIph2));
    commands->showConnectionState(input(7, 0, kSigIph2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("info:Channel3: 已连接."),
                                  QStringLiteral("info:Channel2: 已断开."),
                                  QStringLiteral("error:获取IP失败!")}));
}

// "连接状态" once showed nothing and sent nothing on a DECODERII input: every network decoder
// card is asked (its answer shown, no answer told); an input that is no network decoder's is
// told it has none, never dropped.
TEST_F(CardCommands, EveryNetworkDecoderInputShowsItsConnectionStateAndOthersAreTold) {
    cards.type = 2;
    giveSource(kCodecA, 1, 1);
    CodecFaults silent;
    silent.silent = true;
    const struct {
        const char* what;
        int signal;
        bool decoder;
    } kinds[] = {
        {"DECODER2", kSigDecoder2, true},   {"DECODERII", kSigDecoderII, true},
        {"IPH2", kSigIph2, true},           {"IPH24K", kSigIph24k, true},
        {"DECODER", kSigDecoder, false},    {"VNC", kSigVnc, false},
        {"IPCVBS16", kSigIpCvbs16, false},
    };
    for (const auto& k : kinds) {
        for (const bool answering : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (answering ? ", answering" : ", silent"));
            emu().setFaults(kCodecA, answering ? CodecFaults{} : silent);
            emu().clearRequests();
            shown.clear();
            commands->showConnectionState(input(1, 0, k.signal));
            ASSERT_TRUE(settle());
            if (!k.decoder) {
                EXPECT_EQ(shown, QStringList{QStringLiteral("info:") + boxText("SCardNoConnState")});
                EXPECT_EQ(emu().requestCount(212), 0);
            } else if (answering) {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_TRUE(shown[0].startsWith(QStringLiteral("text:Channel1: 已连接.")))
                    << shown[0].toStdString();
            } else {
                EXPECT_EQ(shown, QStringList{QStringLiteral("error:") + boxText("SCardConnStatusFailed")});
                EXPECT_EQ(emu().requestCount(212), 1);
            }
        }
    }
    emu().setFaults(kCodecA, {});
}

// A main input's connection status when the card answers junk, an error or nothing at all:
// the failure is told, never an empty window or nothing.
TEST_F(CardCommands, ConnectionStatusOfAMainInputTellsAnAnswerThatSaysNothing) {
    cards.type = 2;
    giveSource(kCodecA, 1, 1);
    CodecFaults garbage, noParam, refused, silent, wrongType;
    garbage.garbage = true;
    noParam.noParam = true;
    refused.errorCode = 1202;
    silent.silent = true;
    wrongType.wrongMsgType = true;
    const struct {
        const char* what;
        CodecFaults faults;
    } cases[] = {
        {"not JSON", garbage}, {"no Param", noParam}, {"an error code", refused},
        {"another message's answer", wrongType}, {"no answer", silent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emu().setFaults(kCodecA, c.faults);
        shown.clear();
        commands->showConnectionState(input(1, 0, kSigIph2));
        ASSERT_TRUE(settle());
        EXPECT_EQ(shown, QStringList{QStringLiteral("error:") + boxText("SCardConnStatusFailed")});
    }
    // A card with no channel to report says nothing about any: told the same way.
    emu().setFaults(kCodecA, {});
    emu().withState(kCodecA, [](codecemu::CodecState& s) { s.channels.clear(); });
    shown.clear();
    commands->showConnectionState(input(1, 0, kSigIph2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown, QStringList{QStringLiteral("error:") + boxText("SCardConnStatusFailed")});
}

// Through the controller an IPH2 card's other output first reports its mode, which the window
// takes; both outputs are then asked pane group by pane group.
TEST_F(CardCommands, CapabilityThroughTheControllerAsksTheOtherOutputItsMode) {
    cards.type = 3;
    cards.network = false;
    // The pass-through reaches channel 2's output on codec B.
    emu().withState(kCodecB, [](codecemu::CodecState& s) { s.previewMode[2] = 9; });
    giveSource(kCodecA, 1, 1);
    DecoderInput partner = mainInput(2, kSigIph2, DecMode::single);
    commands->showDecodingCapability(mainInput(1, kSigIph2, DecMode::sub4), partner);
    ASSERT_TRUE(settle());
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[0], QStringLiteral("mode:2=3"));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("capability:"))) << shown[1].toStdString();
    EXPECT_EQ(emu().requestCount(112), 1);
    EXPECT_EQ(emu().requestCount(210), 1 + 3);  // output 1 whole, output 2 in three groups
    EXPECT_EQ(rows.size(), 4 + 9);

    // A card that refuses: the box, no report.
    CodecFaults refused;
    refused.errorCode = 1202;
    emu().setFaults(QString(), refused);
    shown.clear();
    commands->showDecodingCapability(mainInput(1, kSigIph2, DecMode::single), partner);
    ASSERT_TRUE(settle());
    EXPECT_EQ(shown, QStringList{QStringLiteral("error:指令发送失败.")});
}

TEST_F(CardCommands, TheDisplayModeGoesToTheCardAndComesBack) {
    cards.type = 2;
    commands->sendPreviewMode(mainInput(3, kSigIph2, DecMode::sub16));
    std::optional<DecMode> read;
    commands->readWorkMode(mainInput(3, kSigIph2, DecMode::single),
                           [&read](std::optional<DecMode> m) { read = m; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(emu().state(kCodecB).previewMode.at(1), 16);
    EXPECT_EQ(read, DecMode::sub16);
}

// Clearing and the work mode against a card that answers, refuses, answers late (it carries
// the command out after the console stopped waiting), is silent (it does nothing) or is gone:
// each outcome is told for what it is. A card that did not answer is read again until it
// answers: the sources it cleared are forgotten then, and the mode it shows is taken.
TEST_F(CardCommands, ClearAndWorkModeTellWhetherTheCardTookRefusedOrDidNotAnswer) {
    constexpr int kReadMs = 2500;  // the card's answer time here; the late card takes longer
    worker->setTimeouts(kAnsweredConnectMs, kReadMs);
    commands->setPreConnectClearDelay(10);
    commands->setRereadInterval(50);
    const QString kGone = QStringLiteral("127.0.0.99");  // no card listens there
    enum class Card { Answering, Refusing, Late, Silent, Gone };
    const QString cleared4 = QStringLiteral("cleared:1/0:1,2,3,4");
    const QString cleared9 = QStringLiteral("cleared:1/0:1,2,3,4,5,6,7,8,9");
    const auto clearUnanswered = [](const QString& card) -> QString {
        return QStringLiteral("info:") + boxText("SCardClearUnanswered", {card});
    };
    const auto modeUnanswered = [](const QString& card) -> QString {
        return QStringLiteral("info:") + boxText("SCardModeUnanswered", {card});
    };
    const QString clearFailed = QStringLiteral("info:") + boxText("SCardClearFailed");
    const QString modeRefused =
        QStringLiteral("error:") + boxText("SCardModeRefused", {kCodecA, decoderErrorText(1202)});
    // What clearing shows per card: the panes it cleared (`cleared`), told when they were.
    const auto clearing = [&](const QString& cleared) {
        return std::map<Card, QStringList>{{Card::Answering, {cleared}},
                                           {Card::Refusing, {clearFailed}},
                                           {Card::Late, {clearUnanswered(kCodecA), cleared}},
                                           {Card::Silent, {clearUnanswered(kCodecA)}},
                                           {Card::Gone, {clearUnanswered(kGone)}}};
    };
    const struct {
        const char* what;
        bool network;
        std::function<void()> run;
        int readType;  // the message the card is read again with
        std::map<Card, QStringList> shown;
    } commandsTable[] = {
        {"clearing a four-pane output", false,
         [&] { commands->clearVideoSource(mainInput(1, kSigDecoder2, DecMode::sub4)); }, 126,
         clearing(cleared4)},
        {"clearing nine panes by the clear message", true,
         [&] { commands->clearVideoSource(mainInput(1, kSigIph2, DecMode::sub9)); }, 126,
         clearing(cleared9)},
        {"the work mode of sixteen panes", false,
         [&] { commands->sendPreviewMode(mainInput(1, kSigIph2, DecMode::sub16)); }, 112,
         {{Card::Answering, {}},
          {Card::Refusing, {modeRefused}},  // its mode is read back: refused as well
          {Card::Late, {modeUnanswered(kCodecA), QStringLiteral("mode:1=4")}},
          {Card::Silent, {modeUnanswered(kCodecA), QStringLiteral("mode:1=0")}},
          {Card::Gone, {modeUnanswered(kGone)}}}},
    };
    cards.type = 2;
    for (const auto& command : commandsTable) {
        for (const auto& [card, expected] : command.shown) {
            SCOPED_TRACE(std::string(command.what) + ", card " + std::to_string(int(card)));
            cards.network = command.network;
            cards.cardAddress = [&, gone = card == Card::Gone](int channel) {
                return gone ? kGone : channel <= 2 ? kCodecA : QString();
            };
            switcher.forgetCardAddresses();
            emu().setFaults(kCodecA, {});
            emu().withState(kCodecA, [](codecemu::CodecState& s) {
                s.channels.clear();
                s.previewMode[1] = 1;
            });
            giveSource(kCodecA, 1, 2);
            CodecFaults faults;
            faults.errorCode = card == Card::Refusing ? 1202 : 0;
            faults.delayMs = card == Card::Late ? 2 * kReadMs : 0;
            faults.silent = card == Card::Silent;
            emu().setFaults(kCodecA, faults);
            emu().clearRequests();
            shown.clear();
            command.run();
            ASSERT_TRUE(settle());
            // The card answers again (a gone card stays gone): what it shows is read.
            if (card != Card::Refusing)
                emu().setFaults(kCodecA, {});
            // A silent card's panes or mode, and a refused mode, are read back once it answers.
            if (card == Card::Silent || (card == Card::Refusing && command.readType == 112)) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return emu().requestCount(command.readType) >= 1; }, 60000));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= expected.size(); }, 60000))
                << shown.join(u'|').toStdString();
            ASSERT_TRUE(settle());
            EXPECT_EQ(shown, expected);
        }
    }
}

// A worker that goes (the window closing) ends an exchange with a silent card at once, and no
// answer of it arrives afterwards.
TEST_F(CardCommands, AWorkerThatGoesEndsTheExchangeInProgress) {
    cards.type = 2;
    CodecFaults silent;
    silent.silent = true;
    emu().setFaults(kCodecA, silent);
    constexpr int kCardTimeoutMs = 120000;
    worker->setTimeouts(kCardTimeoutMs, kCardTimeoutMs);
    commands->showConnectionState(input(1, 0, kSigIph2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return emu().requestCount(212) == 1; }, 60000));
    QElapsedTimer t;
    t.start();
    commands.reset();
    worker.reset();
    EXPECT_LT(t.elapsed(), kCardTimeoutMs / 2);  // the card's time-out was not waited out
    QTest::qWait(50);
    EXPECT_TRUE(shown.isEmpty());
}

}  // namespace
}  // namespace vx::codecs::test

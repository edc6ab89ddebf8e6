/*
 * Drives DecoderCardActions from an input signal to the dialog it opens and on to what is sent,
 * stored or told. FakeCardDialogs plays the operator, FakeActionHost the controller's side, and
 * emulated codecs answer the requests meant for cards. Reads and writes finish on a later turn of
 * the event loop, so a test starts an action, waits with settle() or readsDone(), and only then
 * looks at the results. Those are the recorded events and boxes, the dialogs' arguments and the
 * address cache shared with the switcher.
 */
#include "codecs/cards/decoder_card_actions.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_helper.h"
#include "codecs/media/media_server_fixture.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/switching/codecs_emulator_host.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"
#include "foundation/device/codec_pass_through.h"

#include <QTimer>
#include <QtEndian>

#include <tuple>

namespace vx::codecs::test {
namespace {

// Records what each dialog was given and answers through the edit hooks. With a hook unset the
// dialog counts as cancelled, so a test that expects a write must set one.
class FakeCardDialogs final : public CardDialogs {
public:
    // What the operator does in the dialogs; unset: cancel.
    std::function<void(QStringList&)> preferEdit;
    // Changes the record in place, as the form does on OK. Offsets are those of the 20-byte
    // record: r[4] is the last number of the address, r[16] that of the server.
    std::function<void(QByteArray&)> networkEdit;
    // When false, the encoder and parameter dialogs return an empty optional, which the actions
    // report as not available. This is distinct from a dialog that exists and was cancelled.
    bool builtEncoderDialogs = true;

    QStringList preferShown;
    QList<std::pair<QByteArray, bool>> networkShown;
    QList<EncDecParamArgs> encDecShown;
    QStringList opened;  // "users ip channel", "video ip index", ...

    bool editChannelPrefer(QStringList& lines) override {
        // Copied before the hook runs, so preferShown holds what was read from the card and not
        // the operator's edit.
        preferShown = lines;
        if (!preferEdit)
            return false;
        preferEdit(lines);
        return true;
    }
    bool editCardNetwork(QByteArray& record, bool extended) override {
        // The record is kept as it was handed in, before networkEdit alters it.
        networkShown.append({record, extended});
        if (!networkEdit)
            return false;
        networkEdit(record);
        return true;
    }
    std::optional<bool> encDecParam(const EncDecParamArgs& a) override {
        encDecShown << a;
        return answer();
    }
    std::optional<bool> encoderUsers(const QString& ip, int channel) override {
        opened << QStringLiteral("users %1 %2").arg(ip).arg(channel);
        return answer();
    }
    std::optional<bool> encoderVideo(const QString& ip, int index) override {
        opened << QStringLiteral("video %1 %2").arg(ip).arg(index);
        return answer();
    }
    std::optional<bool> encoderOsd(const QString& ip, int osdChannel, int index) override {
        opened << QStringLiteral("osd %1 %2 %3").arg(ip).arg(osdChannel).arg(index);
        return answer();
    }
    std::optional<bool> encoderRelation(bool type3, bool http) override {
        opened << QStringLiteral("relation %1 %2").arg(type3).arg(http);
        return answer();
    }

private:
    std::optional<bool> answer() const {
        return builtEncoderDialogs ? std::optional<bool>(true) : std::nullopt;
    }
};

// Plays the controller for card reads and writes and logs what the operator would be told. The
// results and outcomes are plain fields, so a test sets them before it starts the action.
class FakeActionHost final : public CardActionHost {
public:
    bool allowed = true;
    // Any value other than 0 makes the host refuse to queue a write; the completion callback then
    // never runs.
    int writeResult = 0;
    // Result handed to the completion of a capture card read; a test sets it negative to make that
    // read fail.
    int rdc2Result = 14;
    QByteArray captureAddress = QByteArray::fromHex(
        "05"
        "c0a80a05"
        "ffffff00"
        "c0a80a01");
    QList<std::pair<int, QByteArray>> blocks41;
    QList<QByteArray> inputParams;
    // One list for rights checks, errors and tellings, in the order they happened; tests filter it
    // by prefix.
    QStringList events;
    FakeCardDialogs fakeDialogs;

    bool mayChangeCards() override {
        events << QStringLiteral("rights");
        return allowed;
    }
    // Only negative results are errors; 0 and positive results pass without an entry.
    bool checkDeviceResult(int result) override {
        if (result < 0)
            events << QStringLiteral("device error %1").arg(result);
        return result >= 0;
    }
    // How the controller answers a card write (later, as the queue reports it).
    FrameOutcome writeOutcome = FrameOutcome::Confirmed;
    // Writes queued but not yet answered. readsDone() waits for this to reach zero, so every
    // queued write has to raise it and its completion has to lower it.
    int pendingWrites = 0;
    bool writeLater(int channel, const QByteArray& block41, std::function<void(FrameOutcome)> done) {
        // Recorded before the refusal is decided, so the list counts attempts and includes writes
        // that were not queued.
        blocks41.append({channel, block41});
        if (writeResult != 0)
            return false;
        ++pendingWrites;
        // Answering from a timer keeps the completion from running inside the call that queued the
        // write, as with a real queue. writeOutcome is read when the timer fires, so a test must
        // not change it before readsDone() has returned.
        QTimer::singleShot(0, [this, done = std::move(done)] {
            --pendingWrites;
            done(writeOutcome);
        });
        return true;
    }
    bool writeInputCardBlock41Later(int channel, const QByteArray& block41,
                                    std::function<void(FrameOutcome)> done) override {
        return writeLater(channel, block41, std::move(done));
    }
    std::function<void()> tellHook;  // runs at the first telling
    void tell(const QString& text) override {
        // The hook is emptied before it is called, so it runs once even if several messages
        // follow, and it sees the state before this message is logged.
        if (tellHook)
            std::exchange(tellHook, {})();
        events << QStringLiteral("told: ") + text;
    }
    int pendingReads = 0;
    // Answers on a later turn, as the controller's sequence worker does.
    void readCaptureCardAddressLater(
        int channel, std::function<void(std::pair<int, QByteArray>)> done) override {
        ++pendingReads;
        QTimer::singleShot(0, [this, channel, done = std::move(done)] {
            --pendingReads;
            QByteArray record = captureAddress;
            // Stamps the requested channel into the slot byte, so a test can tell that the record
            // written back belongs to the input it edited.
            record[0] = char(channel);
            done({rdc2Result, record});
        });
    }
    bool writeInputParamsLater(const QByteArray& record13,
                               std::function<void(FrameOutcome)> done) override {
        // Capture cards are written with this short record instead of the 41-byte block, but they
        // share writeResult and writeOutcome with it. One table of endings can therefore serve
        // both kinds of card.
        inputParams << record13;
        if (writeResult != 0)
            return false;
        ++pendingWrites;
        QTimer::singleShot(0, [this, done = std::move(done)] {
            --pendingWrites;
            done(writeOutcome);
        });
        return true;
    }
    void notAvailable() override { events << QStringLiteral("not available"); }
    CardDialogs& dialogs() override { return fakeDialogs; }
};

// Adds the actions to the switcher's fixture, so both work on the same cards, worker and address
// cache. That is what lets a test look up an address through the switcher and see an action change
// it.
class CardActions : public CardSwitcherTest {
protected:
    void SetUp() override {
        CardSwitcherTest::SetUp();
        // Has to follow the base SetUp, which provides the worker that is dereferenced here.
        actions = std::make_unique<DecoderCardActions>(cards, *switcher.addressCache(), *worker, host);
    }

    void TearDown() override {
        // The actions go first because they were built on the worker and cache of the base
        // fixture, which is torn down next.
        actions.reset();
        CardSwitcherTest::TearDown();
    }

    // Lets the window's thread run until the controller reads the actions started answered.
    bool readsDone() {
        // Runs the event loop for up to 8 seconds and returns false if something is still open
        // then. It covers the controller's reads and writes; requests to the codecs are waited for
        // with settle().
        return QTest::qWaitFor(
            [this] {
                return host.pendingReads == 0 && cards.pendingReads == 0 &&
                       host.pendingWrites == 0;
            },
            8000);
    }

    FakeActionHost host;
    std::unique_ptr<DecoderCardActions> actions;
};

// Reads the preference lines, lets the operator edit them and sends them back, over each of the
// two routes. The two routes lead to different codecs on purpose, so a request that took the wrong
// one would find other state.
TEST_F(CardActions, PreviewPreferenceReadsEditsAndSendsTheChannelsOfTheOutput) {
    struct Case {
        const char* what;
        int type;
        bool network;
        const char* via;
        int slot;  // the pass-through's slot, -1 when HTTP
        QString codec;
    };
    // Input 2 is on codec A by its address, and slot 2 of the pass-through is codec B.
    const Case cases[] = {
        {"network mode asks the card's own address", 3, true, "http", -1, kCodecA},
        {"controller mode passes it through by channel", 3, false, "pass-through", 2, kCodecB},
        // Only the network switch chooses HTTP here, not the controller type.
        {"older controller without network mode", 2, false, "pass-through", 2, kCodecB}};
    for (const Case& c : cases) {
        cards.type = c.type;
        cards.network = c.network;
        emu().withState(c.codec, [](codecemu::CodecState& s) {
            // Only channel 3 of output 2 is preferred at the start, so the dialog must show "3=1"
            // and 0 for the other three lines. After the edit to "1=1" both {2, 1} and {2, 3} must
            // be 1, which shows that the untouched line was kept.
            s.previewMode[2] = 4;
            s.channelPrefer = {{{2, 3}, 1}};
        });
        // Reset for each case, since the HTTP case proves that the pass-through stayed unused by
        // finding -1 still there.
        link->lastSlot = -1;
        host.fakeDialogs.preferEdit = [](QStringList& lines) { lines[0] = QStringLiteral("1=1"); };
        emu().clearRequests();

        actions->editPreviewPreference(input(2, 0, kSigIph2));
        ASSERT_TRUE(settle());
        EXPECT_EQ(host.fakeDialogs.preferShown,
                  (QStringList{QStringLiteral("1=0"), QStringLiteral("2=0"), QStringLiteral("3=1"),
                               QStringLiteral("4=0")}))
            << c.what;
        const auto prefers = emu().state(c.codec).channelPrefer;
        EXPECT_EQ(prefers.at({2, 1}), 1) << c.what;
        EXPECT_EQ(prefers.at({2, 3}), 1) << c.what;
        EXPECT_EQ(emu().requests().back().via, QString::fromLatin1(c.via)) << c.what;
        EXPECT_EQ(link->lastSlot, c.slot) << c.what;
    }
    EXPECT_TRUE(cards.boxes.isEmpty()) << cards.boxes.join(u'|').toStdString();
}

// Each step ends the action one stage later: wrong kind of card, missing right, missing address,
// cancelled dialog, silent card. The request count shows how far it got.
TEST_F(CardActions, PreviewPreferenceStopsBeforeSendingWhenItMust) {
    cards.type = 3;
    cards.network = true;
    // Other decoder kinds have no preference.
    actions->editPreviewPreference(input(2, 0, kSigDecoder2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(emu().requestCount(), 0);
    // A user without the right sends nothing.
    host.allowed = false;
    actions->editPreviewPreference(input(2, 0, kSigIph24k));
    ASSERT_TRUE(settle());
    // The right is checked before the read, so a user without it doesn't even cause a query.
    EXPECT_EQ(emu().requestCount(), 0);
    host.allowed = true;
    // No card address.
    actions->editPreviewPreference(input(7, 0, kSigIph2));
    ASSERT_TRUE(settle());
    EXPECT_EQ(cards.boxes, QStringList{QStringLiteral("error:获取IP失败!")});
    // Cancelled: read, nothing written.
    actions->editPreviewPreference(input(1, 0, kSigIph2));
    ASSERT_TRUE(settle());
    // No earlier step sent anything, so this one request is the read behind the cancelled dialog.
    EXPECT_EQ(emu().requestCount(), 1);
    // A card that does not answer is reported, and no dialog opens on nothing.
    codecemu::CodecFaults faults;
    faults.silent = true;
    emu().setFaults(kCodecA, faults);
    // Shortened so that the silent card fails within the time settle() allows.
    worker->setTimeouts(1000, 400);  // no answer comes
    // The cancelled run above filled this list; without clearing it the check for an unopened
    // dialog would see old lines.
    host.fakeDialogs.preferShown.clear();
    actions->editPreviewPreference(input(1, 0, kSigIph2));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(host.fakeDialogs.preferShown.isEmpty());
    EXPECT_EQ(cards.boxes.last(), QStringLiteral("error:指令发送失败."));
}

// Builds the parameter block of an input card: kind in bytes 0 and 1, addresses from byte 2, video
// source count in 18, server port in 25 and 26. In the tests below 0x0110 gives a block with a
// transcoding server and 0x0101 one without.
QByteArray networkCardBlock(quint16 kind) {
    QByteArray b(kCardParamsBytes, '\0');
    qToLittleEndian<quint16>(kind, b.data());
    const QByteArray addresses = QByteArray::fromHex(
        "c0a80114"
        "ffffff00"
        "c0a80101"
        "0a000005");  // bytes 2..17
    b.replace(2, addresses.size(), addresses);
    b[18] = 4;  // four video sources
    qToLittleEndian<quint16>(9000, b.data() + 25);
    // Two different marks on either side of the write's limit: byte 40 has to come back unchanged,
    // and byte 41 must not be sent at all.
    b[40] = char(0x5A);  // the last byte the write carries
    b[41] = char(0x77);  // beyond it
    return b;
}

TEST_F(CardActions, InputCardSettingsWriteTheEditedAddressesAndFollowTheCache) {
    cards.type = 2;
    cards.useBlock = true;
    cards.block = networkCardBlock(0x0110);
    // The card's address is cached from an earlier lookup.
    ASSERT_EQ(switcher.channelCardIp(input(3, 0, kSigDecoder)), QStringLiteral("192.168.1.20"));
    host.fakeDialogs.networkEdit = [](QByteArray& r) {
        r[4] = char(30);  // 192.168.1.30
        r[16] = char(6);  // server 10.0.0.6
        // Port 554 is 0x022A, stored low byte first in the dialog's record.
        r[18] = char(0x2A);
        r[19] = char(0x02);  // port 554
    };
    actions->editInputCardNetwork(input(3, 0, kSigDecoder));
    ASSERT_TRUE(readsDone());

    ASSERT_EQ(host.fakeDialogs.networkShown.size(), 1);
    const auto& [shown, extended] = host.fakeDialogs.networkShown.front();
    EXPECT_TRUE(extended);
    // The dialog doesn't see the block itself but the 20-byte record made from it: channel 3 as
    // slot, the four addresses, a zero reserved byte and port 9000 moved from offset 25 to 18.
    EXPECT_EQ(shown.toHex(), QByteArray("03"
                                        "c0a80114"
                                        "ffffff00"
                                        "c0a80101"
                                        "0a000005"
                                        "00"
                                        "2823"));
    ASSERT_EQ(host.blocks41.size(), 1);
    const QByteArray written = host.blocks41.front().second;
    // Offsets 0 to 40, although the block read from the card was longer.
    ASSERT_EQ(written.size(), 41);
    // Bytes 2 to 18 of the block: the edited addresses, then the video source count, which was 4
    // when read and goes out as 0.
    EXPECT_EQ(written.mid(2, 17).toHex(),
              QByteArray("c0a8011e"
                         "ffffff00"
                         "c0a80101"
                         "0a000006"
                         "00"));  // count cleared
    EXPECT_EQ(qFromLittleEndian<quint16>(written.constData() + 25), 554);
    // The mark set in networkCardBlock is still there, so the write starts from the block that was
    // read and changes only the edited fields.
    EXPECT_EQ(quint8(written[40]), 0x5A);
    EXPECT_EQ(switcher.cachedAddress(3), QStringLiteral("192.168.1.30"));
    // A channel that was never looked up gains no entry.
    actions->editInputCardNetwork(input(5, 0, kSigDecoder2));
    ASSERT_TRUE(readsDone());
    // The write for channel 5 is confirmed like the first one, yet the cache stays without an
    // entry and a later lookup will ask the card.
    EXPECT_FALSE(switcher.cachedAddress(5).has_value());
}

// Each case stops at a different point, at the dialog, the read or the write, and in all of them
// the cache must still hold 192.168.1.20.
TEST_F(CardActions, InputCardSettingsStopWithoutChange) {
    cards.type = 2;
    cards.useBlock = true;
    struct Case {
        const char* what;
        quint16 kind;
        int readResult;
        bool edit;
        FrameOutcome writeOutcome;
        bool extended;
        // Counts write attempts: a write that was refused or dropped still counts as 1, while a
        // cancelled dialog or a failed read gives 0.
        int writes;
    };
    const Case cases[] = {
        {"short block: no transcoding server", 0x0101, 0, false, FrameOutcome::Confirmed, false, 0},
        {"read refused", 0x0110, -2, true, FrameOutcome::Confirmed, false, 0},
        {"write refused keeps the cached address", 0x0110, 0, true, FrameOutcome::Refused, true, 1},
        {"write never sent keeps the cached address", 0x0110, 0, true, FrameOutcome::Dropped,
         true, 1},
    };
    for (const Case& c : cases) {
        // The cache is emptied and filled again with a successful read, so each case starts from
        // the same address. Only then is the case's own read result set, or this lookup would fail
        // as well.
        switcher.forgetCardAddresses();
        cards.block = networkCardBlock(c.kind);
        cards.blockResult = 0;
        ASSERT_FALSE(switcher.channelCardIp(input(1, 0, kSigDecoder)).isEmpty());
        cards.blockResult = c.readResult;
        host.blocks41.clear();
        host.fakeDialogs.networkShown.clear();
        // An empty function makes the fake cancel, so the first case opens the dialog and writes
        // nothing.
        host.fakeDialogs.networkEdit =
            c.edit ? [](QByteArray& r) { r[4] = char(99); } : std::function<void(QByteArray&)>();
        host.writeOutcome = c.writeOutcome;
        actions->editInputCardNetwork(input(1, 0, kSigDecoder));
        ASSERT_TRUE(readsDone());
        EXPECT_EQ(host.blocks41.size(), c.writes) << c.what;
        EXPECT_EQ(switcher.cachedAddress(1), QStringLiteral("192.168.1.20")) << c.what;
        if (c.readResult == 0) {
            ASSERT_EQ(host.fakeDialogs.networkShown.size(), 1) << c.what;
            EXPECT_EQ(host.fakeDialogs.networkShown.front().second, c.extended) << c.what;
        } else {
            EXPECT_TRUE(host.fakeDialogs.networkShown.isEmpty()) << c.what;
        }
    }
    // The read refused is the read's error; the writes' endings are told as writes.
    EXPECT_EQ(host.events.filter(QStringLiteral("device error")),
              QStringList{QStringLiteral("device error -2")});
    // Two messages from four cases, both for channel 1: a cancelled dialog tells nothing, and the
    // failed read shows up only as a device error.
    EXPECT_EQ(host.events.filter(QStringLiteral("told")),
              (QStringList{QStringLiteral("told: ") + boxText("SCardWriteRefused", {1}),
                           QStringLiteral("told: ") + boxText("SCardWriteNotSent", {1})}));
}

// However a card write ends, the operator is told once the controller answered (the dialog
// closed when it was queued): taken, refused, never sent, or unanswered (it may still take
// effect); a write the queue does not take is told at once. Decoder cards and screen-capture
// cards alike.
TEST_F(CardActions, EveryEndingOfACardWriteIsTold) {
    cards.type = 2;
    cards.useBlock = true;
    cards.block = networkCardBlock(0x0110);
    // The two kinds of card are written by different host calls, the 41-byte block for the decoder
    // card and the 13-byte record for the capture card, but their endings must be told in the same
    // words.
    for (const auto& [card, channel, signal] :
         {std::tuple{"decoder card", 2, kSigDecoder}, std::tuple{"screen-capture card", 6, kSigVnc2}}) {
    // The last row keeps the outcome Confirmed on purpose. With writeResult -1 the completion
    // never runs, so the message has to come from the refused queueing and not from that outcome.
    const struct {
        const char* what;
        FrameOutcome outcome;
        int writeResult;
        const char* told;
    } cases[] = {
        {"confirmed", FrameOutcome::Confirmed, 0, "SCardWriteDone"},
        {"sent offline", FrameOutcome::Sent, 0, "SCardWriteDone"},
        {"refused", FrameOutcome::Refused, 0, "SCardWriteRefused"},
        {"dropped", FrameOutcome::Dropped, 0, "SCardWriteNotSent"},
        {"unanswered", FrameOutcome::TimedOut, 0, "SCardWriteUnanswered"},
        {"not queued", FrameOutcome::Confirmed, -1, "SCardWriteNotSent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(card) + ", " + c.what);
        host.events.clear();
        host.writeOutcome = c.outcome;
        host.writeResult = c.writeResult;
        // Without an edit the dialog would count as cancelled and there would be no write whose
        // ending could be told.
        host.fakeDialogs.networkEdit = [](QByteArray& r) { r[4] = char(40); };
        actions->editInputCardNetwork(input(channel, 0, signal));
        ASSERT_TRUE(readsDone());
        const QStringList told = host.events.filter(QStringLiteral("told"));
        ASSERT_FALSE(told.isEmpty());
        // Only the first message is compared, because an unanswered write is followed by a second
        // one about reading the card again.
        EXPECT_EQ(told[0], QStringLiteral("told: ") + boxText(c.told, {channel}));
    }
    }
    host.writeResult = 0;
}

// A card write the controller did not answer is told as such (it may still take effect),
// never as done: the address cache keeps what the card is known to hold, and the card is read
// again, so the cache follows what the card then holds. The write went once.
TEST_F(CardActions, AnUnansweredCardWriteIsToldAndTheCardReadAgain) {
    cards.type = 2;
    cards.useBlock = true;
    cards.block = networkCardBlock(0x0110);
    ASSERT_EQ(switcher.channelCardIp(input(3, 0, kSigDecoder)), QStringLiteral("192.168.1.20"));
    // The controller carries the unanswered write out after all: the card holds the new
    // address when it is next read.
    host.fakeDialogs.networkEdit = [this](QByteArray& r) {
        // The same change is made in two layouts: r[4] ends the address in the dialog's record,
        // cards.block[5] ends it in the card's block. The second stands for the card taking the
        // write without an answer.
        r[4] = char(30);
        cards.block[5] = char(30);
    };
    host.writeOutcome = FrameOutcome::TimedOut;
    QString cachedWhenTold;
    // Takes the cached address at the first message, before the new read can replace it. Looking
    // only at the end would not show whether the cache had been changed too early.
    host.tellHook = [&] { cachedWhenTold = switcher.cachedAddress(3).value_or(QString()); };
    actions->editInputCardNetwork(input(3, 0, kSigDecoder));
    ASSERT_TRUE(readsDone());
    EXPECT_EQ(cachedWhenTold, QStringLiteral("192.168.1.20"));  // not taken as done
    const QStringList told = host.events.filter(QStringLiteral("told"));
    // First that the write went unanswered, then what the new read found. The second message
    // carries the address read from the card, not the one that was typed.
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], QStringLiteral("told: ") + boxText("SCardWriteUnanswered", {3}));
    EXPECT_EQ(told[1],
              QStringLiteral("told: ") + boxText("SCardReadAgain", {3, QStringLiteral("192.168.1.30")}));
    EXPECT_EQ(switcher.cachedAddress(3), QStringLiteral("192.168.1.30"));
    // Reading again must not send the block a second time.
    EXPECT_EQ(host.blocks41.size(), 1);
    EXPECT_TRUE(host.events.filter(QStringLiteral("device error")).isEmpty());
}

// The capture card's settings come from the controller as 13 bytes. They are widened to the 20
// bytes the dialog works on, with the server hidden, and cut back to 13 for the write.
TEST_F(CardActions, CaptureCardSettingsEditTheControllerRecord) {
    host.fakeDialogs.networkEdit = [](QByteArray& r) { r[4] = char(9); };
    actions->editInputCardNetwork(input(6, 0, kSigVnc2));
    ASSERT_TRUE(readsDone());
    ASSERT_EQ(host.fakeDialogs.networkShown.size(), 1);
    EXPECT_FALSE(host.fakeDialogs.networkShown.front().second);
    EXPECT_EQ(host.fakeDialogs.networkShown.front().first.size(), 20);
    ASSERT_EQ(host.inputParams.size(), 1);
    EXPECT_EQ(host.inputParams.front().toHex(), QByteArray("06c0a80a09ffffff00c0a80a01"));

    // A failed read opens nothing; other inputs have no card settings.
    host.rdc2Result = -1;
    // Two calls that must add nothing: the first is a capture input whose read fails, the second a
    // signal without card settings. The counts below therefore stay at 1 from the successful edit.
    actions->editInputCardNetwork(input(6, 0, kSigVnc));
    actions->editInputCardNetwork(input(6, 0, 1));
    ASSERT_TRUE(readsDone());
    EXPECT_EQ(host.fakeDialogs.networkShown.size(), 1);
    EXPECT_EQ(host.inputParams.size(), 1);
}

TEST_F(CardActions, SettingsDialogsGetTheTransportOfTheController) {
    struct Case {
        const char* what;
        int type;
        bool network;
        QString ip;
        bool networkMode, hideBackground;
    };
    // Type 2 gets network mode even with the switch off. Type 3 follows the switch, and without it
    // the address is left empty, since the dialog then reaches the card through the controller.
    // Only the type 2 row hides the background.
    const Case cases[] = {
        {"older controllers talk to the card directly", 2, false, kCodecA, true, true},
        {"network mode on type 3", 3, true, kCodecA, true, false},
        {"through the controller without an address", 3, false, QString(), false, false},
    };
    for (const Case& c : cases) {
        cards.type = c.type;
        cards.network = c.network;
        host.fakeDialogs.encDecShown.clear();
        actions->openDecoderSetup(input(2, 0, kSigDecoder2), false);
        // The Network choice opens the same parameter dialog as the decoder setup, so both calls
        // land in encDecShown.
        actions->openEncoderDialog(input(2, 0, kSigIpCvbs16),
                                  DecoderCardActions::EncoderDialog::Network);
        ASSERT_TRUE(settle());
        ASSERT_EQ(host.fakeDialogs.encDecShown.size(), 2) << c.what;
        // The order follows the two calls above: index 0 is the decoder setup with kind 1, index 1
        // the encoder with kind 2. Everything else must be equal for both.
        for (int i = 0; i < 2; ++i) {
            const EncDecParamArgs& a = host.fakeDialogs.encDecShown[i];
            EXPECT_EQ(a.ip, c.ip) << c.what;
            EXPECT_EQ(a.cardSlot, 2) << c.what;
            EXPECT_EQ(a.ctrlPort, 1) << c.what;
            EXPECT_EQ(a.deviceKind, i + 1) << c.what;  // decoder card, then encoder
            EXPECT_EQ(a.networkMode, c.networkMode) << c.what;
            EXPECT_EQ(a.hideBackground, c.hideBackground) << c.what;
        }
    }
    EXPECT_TRUE(cards.boxes.isEmpty());
}

TEST_F(CardActions, EncoderDialogsAskTheCardItsAddressAndTheirIndex) {
    cards.type = 3;
    cards.network = false;
    DecoderInput in = input(3, 2, kSigIpCvbs16);
    in.keyName = QStringLiteral("InCard_4.7");  // ((7 - 1) div 5) * 4 + 2 + 8 = 14
    using D = DecoderCardActions::EncoderDialog;
    for (D d : {D::Users, D::Video, D::Osd})
        actions->openEncoderDialog(in, d);
    ASSERT_TRUE(settle());
    // Users gets the input's channel 3, while Video and Osd both get the index 14 worked out from
    // the key name. All three go to codec B, the address the pass-through returned.
    EXPECT_EQ(host.fakeDialogs.opened, (QStringList{QStringLiteral("users %1 3").arg(kCodecB),
                                                    QStringLiteral("video %1 14").arg(kCodecB),
                                                    QStringLiteral("osd %1 16 14").arg(kCodecB)}));
    // One lookup for each dialog opened; this lookup doesn't go through a cache.
    EXPECT_EQ(cards.passThroughLookups, 3);

    // No address: the box, no dialog. Other inputs: nothing at all.
    host.fakeDialogs.opened.clear();
    actions->openEncoderDialog(input(9, 1, kSigIpCvbs16), D::Users);
    ASSERT_TRUE(settle());
    EXPECT_EQ(cards.boxes, QStringList{QStringLiteral("info:获取IP失败!")});
    actions->openEncoderDialog(input(3, 1, kSigDecoder2), D::Users);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(host.fakeDialogs.opened.isEmpty());
    // One more than before, from input 9 whose lookup found no address. The decoder input was
    // turned away before any lookup.
    EXPECT_EQ(cards.passThroughLookups, 4);
}

// Through a controller: the card at the input's channel tells its address, whether the
// controller passes the query on to the card's codec or answers it from the card it holds.
TEST_F(CardActions, EncoderAndDecoderInputsGetTheirAddressThroughTheController) {
    // The card's address and the switch are asked on the test's thread through the blocking
    // pass-through, whose channel calls run on the device manager's worker.
    bridge = std::make_unique<ControllerBridge>(emu());
    ASSERT_TRUE(bridge->started);
    emu::ControllerState& controller = bridge->emulator->state();
    // Each slot has two channels, so index 4 is slot 5 with channels 9 and 10, and index 5 is slot
    // 6 with channels 11 and 12.
    controller.cards.resize(6);
    controller.cards[4] = emu::Card::ofType(34, 5);  // IPCVBS encoder inputs: channels 9, 10
    controller.cards[5] = emu::Card::ofType(10, 6);  // a network decoder: channels 11, 12
    // Plays the controller's link to the codecs: channels 9 and 10 reach codec B, channel 11 codec
    // A. An empty optional for other channels means that no codec answered.
    controller.codecForward = [this](int channel, int, const QByteArray& json) {
        const QString codec = channel == 9 || channel == 10 ? kCodecB
                              : channel == 11             ? kCodecA
                                                          : QString();
        return codec.isEmpty() ? std::nullopt : emu().answer(codec, json);
    };
    QStringList frames;
    // Keeps only received frames and cuts each to its first 11 characters, enough for
    // "<TMSG,10,1," with command, channel and port but without the payload.
    bridge->emulator->setFrameLog([&frames](const QString& line) {
        if (line.startsWith(QStringLiteral("rx")))
            frames << line.section(u' ', 3).left(11);
    });
    // Replaces the fixture's canned address with a real query over the bridge, so the frames below
    // are caused by the actions themselves.
    cards.passThroughAddress = [this](int channel, int port) {
        return CodecPassThrough(*bridge->worker).getDecoderCardIP(channel, port);
    };
    cards.type = 3;
    cards.network = false;

    DecoderInput encoder = input(10, 1, kSigIpCvbs16);
    encoder.keyName = QStringLiteral("InCard_5.1");
    actions->openEncoderDialog(encoder, DecoderCardActions::EncoderDialog::Users);
    ASSERT_TRUE(settle());
    EXPECT_EQ(host.fakeDialogs.opened, QStringList{QStringLiteral("users %1 10").arg(kCodecB)});
    // Exactly one frame: opening the dialog asks for the address once, on the input's own channel
    // 10.
    EXPECT_EQ(frames, QStringList{QStringLiteral("<TMSG,10,1,")});

    // A decoder input in network mode asks its card's address the same way, then goes by HTTP.
    cards.network = true;
    frames.clear();
    DecSource camera(QStringLiteral("{0A0A0A0A-0000-4000-8000-000000000001}"));
    camera.ip = QStringLiteral("rtsp://127.0.0.1:8554/camera1");
    ASSERT_TRUE(switcher.switchSource(camera, input(11), true));
    // The address still travels through the controller even in network mode. Only the switch
    // itself, checked by the next line, goes to the card over HTTP.
    EXPECT_EQ(frames, QStringList{QStringLiteral("<TMSG,11,1,")});
    EXPECT_EQ(emu().requests().back().via, QStringLiteral("http"));
    EXPECT_TRUE(cards.boxes.isEmpty());

    // Without a codec to pass it on to, the controller answers with the address it knows the
    // card by; an empty slot has no card to ask.
    controller.codecForward = nullptr;
    emu::takeCodecAddress(controller, QStringLiteral("9=127.0.0.14:8088"));
    host.fakeDialogs.opened.clear();
    actions->openEncoderDialog(encoder, DecoderCardActions::EncoderDialog::Users);
    actions->openEncoderDialog(input(13, 1, kSigIpCvbs16), DecoderCardActions::EncoderDialog::Users);
    ASSERT_TRUE(settle());
    EXPECT_EQ(host.fakeDialogs.opened, QStringList{QStringLiteral("users 127.0.0.14 10")});
    // From input 13 alone, which would be slot 7 while the controller has six. The first dialog
    // opened without a box.
    EXPECT_EQ(cards.boxes, QStringList{QStringLiteral("info:获取IP失败!")});
}

// Three ways to open a dialog, encoder, decoder setup and relation, each have to report an empty
// answer from the dialogs instead of passing over it.
TEST_F(CardActions, DialogsNotInThisBuildSayNotAvailable) {
    cards.type = 2;
    host.fakeDialogs.builtEncoderDialogs = false;
    DecoderInput in = input(1, 1, kSigIpCvbs16);
    in.keyName = QStringLiteral("InCard_1.1");
    actions->openEncoderDialog(in, DecoderCardActions::EncoderDialog::Video);
    ASSERT_TRUE(settle());
    actions->openDecoderSetup(input(1, 0, kSigIph2), false);
    ASSERT_TRUE(settle());
    actions->openEncoderRelation();
    EXPECT_EQ(host.events.filter(QStringLiteral("not available")).size(), 3);
    // The fake logs the call before it answers, so the entry exists although the dialog is not
    // available. Both flags are 0: the controller isn't type 3, and network mode is off.
    EXPECT_EQ(host.fakeDialogs.opened.last(), QStringLiteral("relation 0 0"));
    // Without the right nothing opens.
    host.allowed = false;
    host.fakeDialogs.opened.clear();
    actions->openEncoderRelation();
    EXPECT_TRUE(host.fakeDialogs.opened.isEmpty());
}

// Fills all nine windows with distinct values and marks only the given indexes as in use. A text
// that ignored the mark would list windows with plausible data, so the mistake would show.
StrmChannelInfo strmInfoWith(int mode, QList<int> inUse) {
    StrmChannelInfo info;
    info.mode = mode;
    info.width = 1920;
    info.height = 1080;
    for (int i = 0; i < 9; ++i) {
        StrmChannelWindow& w = info.windows[size_t(i)];
        w.sourceIp = QStringLiteral("10.0.0.%1").arg(i + 1);
        w.channel = i + 1;
        w.subChannel = i % 2;
        w.port = 554;
        w.inUse = inUse.contains(i);
    }
    return info;
}

TEST(StrmChannelText, ListsTheModeSizeAndWindowsInUse) {
    const QString head = QStringLiteral("流媒体服务器IP: 127.0.0.1:17378 输出端口: 2\r\n");
    struct Case {
        int mode;
        QList<int> inUse;
        QString body;
    };
    // Entries are numbered by position in the list, while the window index is the array index plus
    // one: marks 2 and 8 give entry 1 for window 3 and entry 2 for window 9. Mode 7 has no name of
    // its own and falls back to the unknown text, still with the size.
    const Case cases[] = {
        {1, {}, QStringLiteral("窗口模式：单路输入（高清） 1920x1080\r\n")},
        {5, {}, QStringLiteral("窗口模式：垂直2分割1920x1080\r\n")},
        {7, {}, QStringLiteral("未知模式 1920x1080\r\n")},
        {3,
         {2, 8},
         QStringLiteral("窗口模式：九路输入（CIF） 1920x1080\r\n"
                        "1. 窗口索引：3\r\n  IP：10.0.0.3:554通道: 3 子通道：0\r\n"
                        "2. 窗口索引：9\r\n  IP：10.0.0.9:554通道: 9 子通道：0\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strmChannelInfoText(QStringLiteral("127.0.0.1"), 17378, 2,
                                      strmInfoWith(c.mode, c.inUse)),
                  head + c.body);
}

TEST_F(CardActions, StreamServerInformationComesFromTheServer) {
    MediaServerOnThread server;
    auto state = server.emu().state();
    // Mode 2 on output 2 is what the report must name; the window listed below comes from the
    // emulator's own default state.
    state.channelModes[2] = 2;
    server.emu().setState(state);
    // Asked from the running server, so the expected text has to be built with this port.
    const int port = server.emu().commandPort();
    actions->showStreamServerInfo(QStringLiteral("127.0.0.1"), port, 2, 2000);
    ASSERT_TRUE(settle());
    ASSERT_EQ(cards.boxes.size(), 1);
    EXPECT_EQ(cards.boxes.front().toStdString(),
              QStringLiteral("info:流媒体服务器IP: 127.0.0.1:%1 输出端口: 2\r\n"
                             "窗口模式：四路输入（D1） 1920x1080\r\n"
                             "1. 窗口索引：1\r\n  IP：192.168.10.10:554通道: 1 子通道：0\r\n")
                  .arg(port)
                  .toStdString());

    // A server that does not answer is an error, not an empty report.
    state.silent = true;
    // state is a local copy, so the change takes effect only once it is handed back to the server.
    server.emu().setState(state);
    // The shorter wait of 300 instead of 2000 keeps the failing request brief, since no answer
    // will come.
    actions->showStreamServerInfo(QStringLiteral("127.0.0.1"), port, 2, 300);
    ASSERT_TRUE(settle());
    ASSERT_EQ(cards.boxes.size(), 2);
    // The error names the server that was asked, so it can be told apart from a report with no
    // windows in use; only the beginning is compared.
    EXPECT_TRUE(cards.boxes.last().startsWith(QStringLiteral("error:流媒体服务器IP: 127.0.0.1:")));
}

}  // namespace
}  // namespace vx::codecs::test

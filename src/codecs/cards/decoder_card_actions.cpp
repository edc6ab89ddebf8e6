/*
 * Carries out the operator's card commands: preferences, network settings, encoder dialogs and
 * stream server queries. A command first checks that it applies to the input, then reads what it
 * needs in the background, and opens its dialog from the callback that receives the answer. Edited
 * values go back through another queued call, whose outcome is reported when it arrives. The
 * callbacks hold a weak pointer to alive_ and test it before they touch the object, since the
 * actions may be gone by then. The helpers at the top convert between the card's block layout and
 * the dialog's record.
 */
#include "codecs/cards/decoder_card_actions.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/switching/decoder_switcher.h"
#include "foundation/lang/resource_texts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

namespace vx::codecs {
namespace {

constexpr int kCardPortOne = 1;
// Only this many leading bytes of a decoder card's block are written back, although the whole
// block is edited.
constexpr int kBlock41Bytes = 41;
constexpr int kCaptureAddressBytes = 13;
// The dialog's record: 17 bytes taken over as they are, one reserved byte and a two-byte value, 20
// in all.
constexpr int kCardRecordBytes = 20;

QString ipFailed() {
    return boxText("SCardNoAddress");
}

QString commandFailed() {
    return resText("sCmdSendErr");
}

// The channel preferences a card reported.
struct PreferRead {
    // Set when the switcher could not be prepared for the input; the card was then not asked and
    // the result below keeps its default.
    bool noAddress = false;
    // The way the card was reached, kept so that the later write and the log use the same one.
    bool http = false;
    int result = -1;
    QJsonArray prefers;
    QString error;
};

// What a stream media server answered about one of its outputs.
struct StreamServerAnswer {
    bool ok = false;
    QByteArray block;
    QString error;
};

// A card address looked up for a dialog.
struct CardAddress {
    bool http = false;
    bool asked = true;  // false: the dialog goes through the controller without one
    QString ip;
};

// "流媒体服务器IP: <ip>:<port> 输出端口: <input>" and a line break.
QString strmServerLine(const QString& serverIp, int serverPort, int serverInput) {
    return boxText("SStrmChannelServer", {serverIp, serverPort, serverInput}) +
           QStringLiteral("\r\n");
}

QString strmModeText(int mode) {
    switch (mode) {
        case 1:
            return boxText("SStrmMode1");
        case 2:
            return boxText("SStrmMode2");
        case 3:
            return boxText("SStrmMode3");
        case 4:
            return boxText("SStrmMode4");
        case 5:
            return boxText("SStrmMode5");
        default:
            return boxText("SStrmModeUnknown");
    }
}

}  // namespace

QString strmChannelInfoText(const QString& serverIp, int serverPort, int serverInput,
                            const StrmChannelInfo& info) {
    QString text = strmServerLine(serverIp, serverPort, serverInput);
    text += strmModeText(info.mode) + QStringLiteral("%1x%2\r\n").arg(info.width).arg(info.height);
    // Counts only the windows in use, while i + 1 keeps the window's own position: with the first
    // and third in use, the lines carry 1 and 1, then 2 and 3.
    int listed = 0;
    for (int i = 0; i < int(info.windows.size()); ++i) {
        const StrmChannelWindow& w = info.windows[size_t(i)];
        if (!w.inUse)
            continue;
        ++listed;
        text += boxText("SStrmChannelWindow", {listed, i + 1}) + QStringLiteral("\r\n");
        text += boxText("SStrmChannelSource", {w.sourceIp, w.port, w.channel, w.subChannel}) +
                QStringLiteral("\r\n");
    }
    return text;
}

QByteArray cardNetworkRecordOfBlock(int channel, const QByteArray& block) {
    // The block record keeps the 16-bit value right after the addresses; the dialog's record
    // has a reserved byte before it.
    const QByteArray r = networkSettingsRecord(channel, block);
    // Bytes 0 to 16 stay in place, a zero becomes byte 17, and the former bytes 17 and 18 move to
    // 18 and 19.
    return r.left(17) + '\0' + r.mid(17, 2);
}

QByteArray blockWithCardNetworkRecord(const QByteArray& block, const QByteArray& record) {
    // A record too short to hold the value after the reserved byte changes nothing: the block
    // comes back as it was.
    if (record.size() < kCardRecordBytes)
        return block;
    // The reverse of the conversion above: byte 17 is dropped, so bytes 18 and 19 again follow the
    // addresses directly.
    return applyNetworkSettings(block, record.left(17) + record.mid(18, 2));
}

// Zero is success and stays silent. Minus one, which is also what a failed preparation returns,
// gets the general send error, and other codes get the decoder's own text.
void DecoderCardActions::reportCardResult(int result) {
    if (result == -1)
        cards_.showError(commandFailed());
    else if (result != 0)
        cards_.showError(decoderErrorText(result));
}

void DecoderCardActions::editPreviewPreference(const DecoderInput& in) {
    if (in.signal != kSigIph2 && in.signal != kSigIph24k)
        return;
    if (!host_.mayChangeCards())
        return;
    const int hdmiId = hdmiIdOf(in.channel);
    // The first function runs on the worker with the switcher and must not touch the window; the
    // second receives its result and may open dialogs. The input is captured by value because the
    // caller's reference may be gone by then.
    worker_.run(
        [in, hdmiId](DecoderSwitcher& s) {
            PreferRead r;
            // The card is asked by HTTP only in network mode, whatever the controller.
            r.http = s.host().useNetOrCom();
            // The helper is used only after the switcher has been prepared for this input.
            if (!s.prepare(in, r.http)) {
                r.noAddress = true;
                return r;
            }
            r.result = s.helper().getChannelPrefer(hdmiId, in.subChannel, r.prefers);
            r.error = s.helper().lastError();
            return r;
        },
        [this, alive = std::weak_ptr(alive_), in, hdmiId](const PreferRead& r) {
            // The actions may have been destroyed while the card was being read, so this test
            // comes before any use of members.
            if (alive.expired())
                return;
            DecoderCardHost& cards = cards_;
            if (r.noAddress) {
                cards.showError(ipFailed());
                return;
            }
            if (r.result < 0) {
                cards.commLog(r.http ? QStringLiteral("<-Net") : QStringLiteral("<-Com"),
                              QStringLiteral("GetChannelPrefer"), r.error);
                cards.showError(commandFailed());
                return;
            }
            // The dialog edits plain text lines: channel 3 with preference 1 becomes "3=1".
            QStringList lines;
            for (const QJsonValue& v : r.prefers) {
                const QJsonObject o = v.toObject();
                lines << QStringLiteral("%1=%2")
                             .arg(o.value(QStringLiteral("ChnId")).toInt())
                             .arg(o.value(QStringLiteral("Prefer")).toInt());
            }
            // The lifetime is tested again after the dialog, because its event loop can run long
            // enough for the actions to be destroyed meanwhile. The order of the two conditions
            // matters: the test must follow the dialog.
            if (!host_.dialogs().editChannelPrefer(lines) || alive.expired())
                return;
            QList<std::pair<int, int>> prefers;
            for (const QString& line : lines) {
                const int eq = int(line.indexOf(u'='));
                // Needs at least one character before the equals sign: "3=1" gives the pair 3 and
                // 1, while "=1" or a line without the sign is skipped.
                if (eq > 0)
                    prefers.append({line.left(eq).toInt(), line.mid(eq + 1).toInt()});
            }
            worker_.run(
                [in, hdmiId, http = r.http, prefers](DecoderSwitcher& s) {
                    // The write is a job of its own, so it prepares the switcher again, by the
                    // same way as the read.
                    if (!s.prepare(in, http))
                        return -1;
                    return s.helper().setChannelPrefer(hdmiId, prefers);
                },
                [this, alive](int result) {
                    if (!alive.expired())
                        reportCardResult(result);
                });
        });
}

// Opens the codec settings for a decoder input. The card's address is looked up on the worker only
// in HTTP mode; otherwise the dialog opens with an empty address and relies on the card slot.
void DecoderCardActions::openDecoderSetup(const DecoderInput& in, bool noCache) {
    if (in.channel <= 0 || !isDecoderSignal(in.signal))
        return;
    if (!host_.mayChangeCards())
        return;
    worker_.run(
        [in, noCache](DecoderSwitcher& s) {
            CardAddress a;
            a.http = s.httpMode();
            if (a.http)
                a.ip = s.channelCardIp(in, noCache);
            return a;
        },
        [this, alive = std::weak_ptr(alive_), in](const CardAddress& a) {
            if (alive.expired())
                return;
            // An empty address is an error only when one was looked up.
            if (a.http && a.ip.isEmpty()) {
                cards_.showInformation(ipFailed());
                return;
            }
            const EncDecParamArgs args = cardParamArgs(a.ip, in.channel, 1);
            // Only an empty optional means there is no such dialog; false from a dialog that was
            // shown is not reported.
            if (!host_.dialogs().encDecParam(args))
                host_.notAvailable();
        });
}

// Chooses the path by signal: decoder cards are read as a parameter block, capture cards as a
// short address record, and other signals are ignored.
void DecoderCardActions::editInputCardNetwork(const DecoderInput& in) {
    if (in.channel <= 0)
        return;
    // The controller reads run off the window's thread; the dialog opens with their answer.
    if (isDecoderSignal(in.signal)) {
        if (!host_.mayChangeCards())
            return;
        cards_.readInputCardParamsLater(
            in.channel,
            [this, alive = std::weak_ptr(alive_), in](std::pair<int, QByteArray> read) {
                if (!alive.expired())
                    editDecoderCardNetwork(in, read.first, read.second);
            });
        return;
    }
    if (isVncSignal(in.signal)) {
        if (!host_.mayChangeCards())
            return;
        host_.readCaptureCardAddressLater(
            in.channel,
            [this, alive = std::weak_ptr(alive_), in](std::pair<int, QByteArray> read) {
                if (!alive.expired())
                    editCaptureCardNetwork(in, read.first, read.second);
            });
    }
}

// Continues with the block read from the card: converts it to the dialog's record, merges the edit
// back and queues the write. A failed read, a short block or a cancelled dialog ends it without
// writing.
void DecoderCardActions::editDecoderCardNetwork(const DecoderInput& in, int result,
                                                const QByteArray& block) {
    if (!host_.checkDeviceResult(result) || block.size() < kCardParamsBytes)
        return;
    QByteArray record = cardNetworkRecordOfBlock(in.channel, block);
    // The first two bytes form a number with the low byte first, so 0x34, 0x12 reads as 0x1234.
    // The casts keep bytes from 0x80 up from being sign-extended.
    const bool extended = (quint8(block[0]) | (quint8(block[1]) << 8)) != kCardParamsShortKind;
    if (!host_.dialogs().editCardNetwork(record, extended))
        return;
    // Merging into the block that was read keeps the bytes the dialog does not edit. The whole
    // block is also kept for the callback, which parses the new address from it.
    const QByteArray written = blockWithCardNetworkRecord(block, record);
    const int channel = in.channel;
    const bool queued = host_.writeInputCardBlock41Later(
        channel, written.left(kBlock41Bytes),
        [this, alive = std::weak_ptr(alive_), channel, written](FrameOutcome outcome) {
            if (alive.expired())
                return;
            // Every ending is told: the dialog closed when the write was queued.
            reportCardWrite(outcome, channel);
            if (frameTaken(outcome)) {
                // The card holds the new values: the cache follows.
                if (const std::optional<CardParams> p = parseCardParams(written))
                    addresses_.replace(channel, p->ipText());
            } else if (outcome == FrameOutcome::TimedOut) {
                // It may still take effect: the cache keeps what the card is known to hold
                // until the card is read again.
                rereadCardAfterWrite(channel, kCardRereadTries);
            }
        });
    // A write that was not accepted into the queue is reported here as dropped, and the address
    // cache stays as it is.
    if (!queued)
        reportCardWrite(FrameOutcome::Dropped, channel);
}

// Reads the card again after an unanswered write, to learn which address it really holds.
// triesLeft includes the present read: starting at 3, a failing card is read with 3, 2 and 1 left,
// and then the attempts end without a message.
void DecoderCardActions::rereadCardAfterWrite(int channel, int triesLeft) {
    cards_.readInputCardParamsLater(
        channel, [this, alive = std::weak_ptr(alive_), channel, triesLeft](
                     std::pair<int, QByteArray> read) {
            if (alive.expired())
                return;
            // A read that succeeds but cannot be parsed counts as a failed try, like a read with
            // an error code.
            const std::optional<CardParams> p =
                read.first == 0 ? parseCardParams(read.second) : std::nullopt;
            if (p) {
                addresses_.replace(channel, p->ipText());
                host_.tell(boxText("SCardReadAgain", {channel, p->ipText()}));
                return;
            }
            if (triesLeft <= 1)
                return;
            // Tried again later; the timers end with the actions.
            QTimer::singleShot(kCardRereadDelayMs, &rereadContext_,
                               [this, channel, triesLeft] {
                                   rereadCardAfterWrite(channel, triesLeft - 1);
                               });
        });
}

// The capture card counterpart, working on a short address record instead of a block. No address
// cache is updated afterwards.
void DecoderCardActions::editCaptureCardNetwork(const DecoderInput& in, int result,
                                                QByteArray address) {
    if (!host_.checkDeviceResult(result))
        return;
    // A short answer still opens the dialog: it is padded with zeros to 13 bytes and its first
    // byte is set to the channel. An empty answer for channel 5 becomes 5 followed by twelve
    // zeros.
    if (address.size() < kCaptureAddressBytes) {
        address = address.leftJustified(kCaptureAddressBytes, '\0', true);
        address[0] = char(quint8(in.channel));
    }
    // The dialog expects the 20-byte record, so zeros fill the rest; only the first 13 bytes are
    // sent back below.
    QByteArray record = address.leftJustified(kCardRecordBytes, '\0', true);
    if (!host_.dialogs().editCardNetwork(record, false))
        return;
    const int channel = in.channel;
    if (!host_.writeInputParamsLater(
            record.left(kCaptureAddressBytes),
            [this, alive = std::weak_ptr(alive_), channel](FrameOutcome outcome) {
                if (!alive.expired())
                    reportCardWrite(outcome, channel);
            }))
        reportCardWrite(FrameOutcome::Dropped, channel);
}

// Turns the ending of a queued write into a message. Sent without a confirmation counts as done,
// and the first argument of report is true for the endings that are not a success.
void DecoderCardActions::reportCardWrite(FrameOutcome outcome, int channel) {
    switch (outcome) {
        case FrameOutcome::Confirmed:
        case FrameOutcome::Sent:
            host_.report(false, boxText("SCardWriteDone", {channel}));
            return;
        case FrameOutcome::Refused:
            host_.report(true, boxText("SCardWriteRefused", {channel}));
            return;
        case FrameOutcome::Dropped:
            host_.report(true, boxText("SCardWriteNotSent", {channel}));
            return;
        case FrameOutcome::TimedOut:
            // Sent and not answered: it may still take effect.
            host_.report(true, boxText("SCardWriteUnanswered", {channel}));
            return;
    }
}

// Opens one of the encoder dialogs, for 16-channel CVBS encoder inputs only. The address lookup
// runs on the worker, and showEncoderDialog then picks the dialog.
void DecoderCardActions::openEncoderDialog(const DecoderInput& in, EncoderDialog which) {
    if (in.channel <= 0 || in.signal != kSigIpCvbs16)
        return;
    if (!host_.mayChangeCards())
        return;
    worker_.run(
        [in, which](DecoderSwitcher& s) {
            CardAddress a;
            a.http = s.httpMode();
            // The network settings of a card reached through the controller need no address.
            if (which != EncoderDialog::Network || a.http)
                a.ip = s.host().cardAddressByPassThrough(in.channel, kCardPortOne);
            else
                a.asked = false;
            return a;
        },
        [this, alive = std::weak_ptr(alive_), in, which](const CardAddress& a) {
            if (alive.expired())
                return;
            // When no address was asked for, the empty one is passed on, and the network dialog
            // works by card slot.
            if (a.asked && a.ip.isEmpty()) {
                cards_.showInformation(ipFailed());
                return;
            }
            showEncoderDialog(in, which, a.ip);
        });
}

void DecoderCardActions::showEncoderDialog(const DecoderInput& in, EncoderDialog which,
                                           const QString& ip) {
    CardDialogs& dialogs = host_.dialogs();
    std::optional<bool> shown;
    switch (which) {
        case EncoderDialog::Network: {
            const EncDecParamArgs args = cardParamArgs(ip, in.channel, 2);
            shown = dialogs.encDecParam(args);
            break;
        }
        case EncoderDialog::Users:
            shown = dialogs.encoderUsers(ip, in.channel);
            break;
        case EncoderDialog::Video:
        case EncoderDialog::Osd: {
            // The index counts from one within the card, as the sum below shows: channel 5 with
            // index 3 gives on-screen text channel 7.
            const std::optional<int> index = encoderChannelIndex(in.keyName, in.subChannel);
            if (!index)
                return;  // keys are always built as "InCard_<slot>.<port>"
            shown = which == EncoderDialog::Video
                        ? dialogs.encoderVideo(ip, *index)
                        : dialogs.encoderOsd(ip, in.channel + *index - 1, *index);
            break;
        }
    }
    // Reached by every kind of dialog; only a missing dialog is reported, not a cancelled one.
    if (!shown)
        host_.notAvailable();
}

// Needs no card address, so it opens the form directly, without a worker job.
void DecoderCardActions::openEncoderRelation() {
    if (!host_.mayChangeCards())
        return;
    if (!host_.dialogs().encoderRelation(cards_.deviceType() == 3,
                                         cards_.useNetOrCom()))
        host_.notAvailable();
}

void DecoderCardActions::showStreamServerInfo(const QString& serverIp, int serverPort,
                                              int serverInput, int timeoutMs) {
    JobThread& thread = worker_.thread();
    // The flag lets the server query notice that the thread is being stopped. The job captures
    // this pointer and copies of the arguments, but not the actions themselves.
    const std::atomic<bool>* stop = thread.stopFlag();
    thread.run(
        [serverIp, serverPort, serverInput, timeoutMs, stop] {
            StrmMediaServerHelper server =
                StrmMediaServerHelper::at(serverIp, serverPort, timeoutMs, stop);
            StreamServerAnswer a;
            // The query names the server's output by its number, one above the input index
            // the switching opens streams on.
            a.ok = server.queryChannelInfo(serverInput + 1, a.block);
            a.error = server.lastError();
            return a;
        },
        [this, alive = std::weak_ptr(alive_), serverIp, serverPort,
         serverInput](const StreamServerAnswer& a) {
            if (alive.expired())
                return;
            DecoderCardHost& cards = cards_;
            if (!a.ok) {
                // The server line and why nothing more is known.
                cards.commLog(QStringLiteral("<-Net"), QStringLiteral("QueryChannelInfo"), a.error);
                cards.showError(strmServerLine(serverIp, serverPort, serverInput) + a.error);
                return;
            }
            cards.showInformation(strmChannelInfoText(serverIp, serverPort, serverInput,
                                                      parseStrmChannelInfo(a.block)));
        });
}

// Gathers the codec dialog's arguments, with deviceKind 1 for decoder cards and 2 for encoder
// cards. On device type 3 the network mode follows the console's setting and the background stays
// visible; on other types network mode is always on and the background is hidden.
EncDecParamArgs DecoderCardActions::cardParamArgs(const QString& ip, int slot,
                                                  int deviceKind) const {
    const int type = cards_.deviceType();
    EncDecParamArgs args;
    args.ip = ip;
    args.cardSlot = slot;
    args.ctrlPort = kCardPortOne;
    args.deviceKind = deviceKind;
    args.networkMode = type == 3 ? cards_.useNetOrCom() : true;
    args.hideBackground = type != 3;
    return args;
}

}  // namespace vx::codecs

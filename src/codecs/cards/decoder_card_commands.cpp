/*
 * Each command copies its input into a job for the card worker, which talks to the card through
 * the switcher and returns a plain answer; a second function on the window's thread turns that
 * answer into boxes or state changes. Clearing and the preview mode also take a serial from
 * nextCommand(), because a card that stays silent may still carry them out. Their rereads run only
 * while that serial is the newest of the channel, so an old read cannot undo what a later command
 * set. The plain queries take no serial and leave running rereads alone.
 */
#include "codecs/cards/decoder_card_commands.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"
#include "foundation/lang/resource_texts.h"

#include <QTimer>

namespace vx::codecs {

namespace {

QString noAddressText() {
    return boxText("SCardNoAddress");
}

// What the card answered to a connection state question.
struct ConnectionAnswer {
    // Set when prepare() failed. The other fields then hold defaults and must not be read: state 0
    // would pass for "disconnected".
    bool noAddress = false;
    QString text;   // a main input: one line per card channel
    int state = 0;  // a pane: 0 disconnected, 1 connected, else an error code
};

// What the capability queries gave.
struct CapabilityAnswer {
    bool noAddress = false;
    // Tells two empty reports apart: false means there was nothing to ask and the window stays
    // quiet, true means the query failed and an error is shown.
    bool asked = false;
    // Filled only when the card's other output was read and answered, so the window never takes a
    // fallback mode for a reported one.
    std::optional<DecMode> partnerMode;
    std::optional<CapabilityReport> report;
};

// How clearing went: the step that did not end confirmed, if any, with the card's outcome.
enum class ClearStep { Current, PreConnect, Message };
struct ClearAnswer {
    // Moves on before the next exchange starts, so a failure is told with the text of the step it
    // happened in.
    ClearStep step = ClearStep::Current;
    CardCommandOutcome outcome;
    QString card;  // the card as the operator is told of it
};

// The card of an input as the operator is told of it: its address when known, else the
// input's channel.
QString cardLabel(const DecoderSwitcher& s, const DecoderInput& in) {
    // Uses the cached address alone. Without one, channel 5 is told as "5".
    return s.cachedAddress(in.channel).value_or(QString::number(in.channel));
}

}  // namespace

// One round is a timer on the window's thread, a read on the worker and the answer back here. The
// next round starts only after a silent read has returned, so reads never pile up: with the
// defaults, 60 rounds take at least 60 x 2000 ms, two minutes.
template <typename T>
void DecoderCardCommands::rereadUntilAnswered(int channel, quint64 serial, int left,
                                              std::function<std::optional<T>(DecoderSwitcher&)> read,
                                              std::function<void(const T&)> answered) {
    // The tries are used up: the reads end without a word, since the operator was already told
    // that the card did not answer.
    if (left <= 0)
        return;
    // With life_ as its context, a waiting timer dies with the commands and does not run on a
    // destroyed object.
    QTimer::singleShot(rereadMs_, life_.get(), [this, channel, serial, left, read, answered] {
        if (channelCommands_[channel] != serial)
            return;  // another command went to the card since
        worker_.run(read, [this, channel, serial, left, read, answered](const std::optional<T>& r) {
            // Checked a second time because a command may have been given while the read was under
            // way; this answer could predate it.
            if (channelCommands_[channel] != serial)
                return;
            // Having a value ends the reads, whatever the value is: a bool of false is an answer
            // too.
            if (r)
                answered(*r);
            else
                rereadUntilAnswered(channel, serial, left - 1, read, answered);
        });
    });
}

void DecoderCardCommands::clearVideoSource(const DecoderInput& in) {
    // The plan, the output and the delay are taken here, on the window's thread, so the job works
    // on copies and reads no members.
    const ClearPlan plan = clearPlan(in);
    const int hdmiId = hdmiIdOf(in.channel);
    const int delayMs = preConnectClearDelayMs_;
    JobThread* thread = &worker_.thread();
    // Taken before the job is queued, so rereads left from an earlier command on this channel stop
    // now, not when the card answers.
    const quint64 serial = nextCommand(in.channel);
    worker_.run(
        [in, plan, hdmiId, delayMs, thread](DecoderSwitcher& s) {
            ClearAnswer a;
            // Either one message clears the card, or the same list goes out twice: first for the
            // current sources, then, after the delay, for the pre-connected ones.
            if (plan.useClearMessage()) {
                // The clear-sources message goes by HTTP in network mode alone, whatever the
                // controller.
                a.step = ClearStep::Message;
                if (s.prepare(in, s.host().useNetOrCom()))
                    a.outcome = CardCommandOutcome::of(s.helper().clearVideoSource(hdmiId, 0));
            } else {
                a.outcome = s.setChannelVideoSrc(in, hdmiId, plan.list, false);
                // The worker waits; the window does not.
                if (a.outcome.confirmed()) {
                    // Set before the pause: from here on the current sources are gone, and a
                    // failure concerns the pre-connect list alone.
                    a.step = ClearStep::PreConnect;
                    // If the pause gives false, the second list is not sent and the outcome stays
                    // a default one, not a confirmed one.
                    a.outcome = thread->pause(delayMs)
                                    ? s.setChannelVideoSrc(in, hdmiId, plan.list, true)
                                    : CardCommandOutcome{};
                }
            }
            a.card = cardLabel(s, in);
            return a;
        },
        [this, in, plan, serial](const ClearAnswer& a) {
            const CardCommandWindow& w = window_;
            switch (a.outcome.kind) {
                // Reached only when the last step needed was confirmed; a half-done clear leaves
                // the window's sources as they are.
                case CardCommandOutcome::Confirmed:
                    if (w.sourcesCleared)
                        w.sourcesCleared(in, plan);
                    return;
                case CardCommandOutcome::NotAsked:
                    if (a.step == ClearStep::Message)
                        w.showError(noAddressText());
                    else if (w.showInformation)
                        w.showInformation(boxText(a.step == ClearStep::PreConnect
                                                      ? "SCardClearPreFailed"
                                                      : "SCardClearFailed"));
                    return;
                case CardCommandOutcome::Refused:
                    if (w.showInformation)
                        w.showInformation(boxText(a.step == ClearStep::PreConnect
                                                      ? "SCardClearPreFailed"
                                                      : "SCardClearFailed"));
                    return;
                // The one case that goes on to the rereads below; the others have returned.
                case CardCommandOutcome::NoAnswer:
                    break;
            }
            // The card may still clear its panes: it is read again until it answers, and
            // the sources it cleared are forgotten then.
            if (w.showInformation)
                w.showInformation(boxText("SCardClearUnanswered", {a.card}));
            // A plan without panes stands for the undivided picture, which is asked about as pane
            // 1.
            const QList<int> panes = plan.panes.isEmpty() ? QList<int>{1} : plan.panes;
            const bool message = plan.useClearMessage();
            rereadUntilAnswered<bool>(
                in.channel, serial, kRereads,
                [in, panes, message](DecoderSwitcher& s) {
                    // The question takes the same transport as the clearing did, which differs
                    // between the message and the lists.
                    return s.panesCleared(in, panes,
                                          message ? s.host().useNetOrCom() : s.httpMode());
                },
                [this, in, plan](const bool& cleared) {
                    // A card that answers false still holds sources: the window keeps them, and no
                    // further read is made.
                    if (cleared && window_.sourcesCleared)
                        window_.sourcesCleared(in, plan);
                });
        });
}

void DecoderCardCommands::showConnectionState(const DecoderInput& in) {
    // Every network decoder card answers it; asked for another input it is told, not dropped.
    if (!isNetDecoderSignal(in.signal)) {
        window_.showInformation(boxText("SCardNoConnState"));
        return;
    }
    // The result function keeps its own copy of the window's callbacks, so it does not need this
    // object.
    worker_.run(
        [in](DecoderSwitcher& s) {
            ConnectionAnswer a;
            if (!s.prepare(in, s.httpMode())) {
                a.noAddress = true;
                return a;
            }
            const int hdmiId = hdmiIdOf(in.channel);
            // A main input asks for the text of the whole card output, a pane only for the state
            // of its own channel.
            if (in.isMain())
                a.text = s.helper().getConnStatusText(hdmiId);
            else
                a.state = s.helper().getConnState(hdmiId, {in.subChannel});
            return a;
        },
        [w = window_, in](const ConnectionAnswer& a) {
            if (a.noAddress) {
                w.showError(noAddressText());
                return;
            }
            if (in.isMain()) {
                // No answer, or one that says nothing about the channels: told, not left
                // blank.
                if (a.text.isEmpty())
                    w.showError(boxText("SCardConnStatusFailed"));
                else
                    w.showText(a.text);
                return;
            }
            // Pane 3 is told as "Channel3".
            const QString name = QStringLiteral("Channel%1").arg(in.subChannel);
            if (a.state == 0)
                w.showInformation(boxText("SCardChlDisconnected", {name}));
            else if (a.state == 1)
                w.showInformation(boxText("SCardChlConnected", {name}));
            else
                w.showError(decoderErrorText(a.state));
        });
}

void DecoderCardCommands::showChannelInfo(const DecoderInput& in) {
    // Unlike the connection state, another input is passed over in silence, and so is a card that
    // gives no text.
    if (!isNetDecoderSignal(in.signal))
        return;
    worker_.run([in](DecoderSwitcher& s) { return s.channelInfoText(in); },
                [w = window_](const std::optional<QString>& text) {
                    if (text && !text->isEmpty())
                        w.showText(*text);
                });
}

void DecoderCardCommands::showDecodingCapability(const DecoderInput& in,
                                                 const std::optional<DecoderInput>& partner) {
    worker_.run(
        [in, partner](DecoderSwitcher& s) {
            CapabilityAnswer a;
            const bool http = s.httpMode();
            // Over HTTP one prepare() serves all the queries. Through the controller each query
            // prepares its own output further down.
            if (http && !s.prepare(in, true)) {
                a.noAddress = true;
                return a;
            }
            // Through the controller the card's other output reports the mode it has now.
            const auto modeOf = [&](int channel) {
                // With input channel 5 and partner 6, modeOf(5) is the input's stored mode,
                // modeOf(6) the mode the card reports, and modeOf(7) single.
                if (channel == in.channel)
                    return in.mode;
                if (!partner || partner->channel != channel)
                    return DecMode::single;
                // The partner is read only when a query needs its mode, and not again once it has
                // answered; until then its stored mode stands in.
                if (!a.partnerMode)
                    a.partnerMode = s.readWorkMode(*partner, false);
                return a.partnerMode.value_or(partner->mode);
            };
            // All queries are built before the first one runs, because reading the partner's mode
            // is an exchange of its own with another output.
            const QList<CapabilityQuery> queries = capabilityQueries(in, http, modeOf);
            if (queries.isEmpty())
                return a;
            a.asked = true;
            DecoderHelper& helper = s.helper();
            a.report = runCapability(in, queries,
                                     [&](const CapabilityQuery& q, DecodeAbility& ability) {
                                         if (!http) {
                                             // A copy of the input with the query's channel, so
                                             // that the controller addresses the output being
                                             // asked about.
                                             DecoderInput port = in;
                                             port.channel = q.channel;
                                             s.prepare(port, false);
                                         }
                                         return helper.getDecodeAbility(q.hdmiId, q.chnIds,
                                                                        ability);
                                     });
            return a;
        },
        [w = window_, partner](const CapabilityAnswer& a) {
            if (a.noAddress) {
                w.showError(noAddressText());
                return;
            }
            // Passed on before the checks below, so the partner's mode reaches the window even if
            // the capability query fails.
            if (a.partnerMode && partner && w.modeReported)
                w.modeReported(partner->channel, *a.partnerMode);
            if (!a.asked)
                return;
            if (!a.report) {
                w.showError(resText("sCmdSendErr"));
                return;
            }
            w.showCapability(*a.report);
        });
}

void DecoderCardCommands::sendPreviewMode(const DecoderInput& in) {
    const quint64 serial = nextCommand(in.channel);
    worker_.run(
        [in](DecoderSwitcher& s) {
            const CardCommandOutcome outcome = s.sendPreviewMode(in, s.httpMode());
            return std::pair<CardCommandOutcome, QString>(outcome, cardLabel(s, in));
        },
        [this, in, serial](const std::pair<CardCommandOutcome, QString>& r) {
            const CardCommandWindow& w = window_;
            int reads = 0;
            switch (r.first.kind) {
                case CardCommandOutcome::Confirmed:
                    return;
                case CardCommandOutcome::NotAsked:
                    w.showError(noAddressText());
                    return;
                case CardCommandOutcome::Refused:
                    // The card keeps the mode it has: the window shows that one.
                    w.showError(boxText("SCardModeRefused", {r.second, decoderErrorText(r.first.code)}));
                    // A card that refuses does answer, so one read is enough to fetch the mode it
                    // kept.
                    reads = 1;
                    break;
                case CardCommandOutcome::NoAnswer:
                    w.showInformation(boxText("SCardModeUnanswered", {r.second}));
                    // The new mode may come into force late, so a silent card gets the full number
                    // of tries.
                    reads = kRereads;
                    break;
            }
            // The first read also waits for the interval, which gives the card time to settle.
            rereadUntilAnswered<DecMode>(
                in.channel, serial, reads,
                [in](DecoderSwitcher& s) { return s.readWorkMode(in, s.httpMode()); },
                [this, in](const DecMode& mode) {
                    if (window_.modeReported)
                        window_.modeReported(in.channel, mode);
                });
        });
}

void DecoderCardCommands::preConnectSource(const DecoderInput& in, const ChannelParam& param) {
    worker_.run(
        [in, param](DecoderSwitcher& s) {
            // The last argument picks the pre-connect list instead of the current sources. The
            // outcome is dropped on the window's side, and no serial is taken.
            return s.setChannelVideoSrc(in, param.hdmiId, param.json, true).confirmed();
        },
        [](bool) {});
}

void DecoderCardCommands::readWorkMode(const DecoderInput& in,
                                       std::function<void(std::optional<DecMode>)> done) {
    // `done` gets nullopt when the card reports no mode; no box is shown and nothing is read
    // again, so the caller decides what that means.
    worker_.run([in](DecoderSwitcher& s) { return s.readWorkMode(in, s.httpMode()); },
                std::move(done));
}

}  // namespace vx::codecs

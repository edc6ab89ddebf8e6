#include "codecs/cards/decoder_card_commands.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_switcher.h"
#include "foundation/lang/resource_texts.h"

namespace vx::codecs {

namespace {

QString noAddressText() {
    return boxText("SCardNoAddress");
}

// What the card answered to a connection state question.
struct ConnectionAnswer {
    bool noAddress = false;
    QString text;   // a main input: one line per card channel
    int state = 0;  // a pane: 0 disconnected, 1 connected, else an error code
};

// What the capability queries gave.
struct CapabilityAnswer {
    bool noAddress = false;
    bool asked = false;
    std::optional<DecMode> partnerMode;
    std::optional<CapabilityReport> report;
};

// How clearing went: the step that failed, if any.
enum class ClearOutcome { Cleared, NoAddress, CurrentFailed, PreConnectFailed };

}  // namespace

void DecoderCardCommands::clearVideoSource(const DecoderInput& in) {
    const ClearPlan plan = clearPlan(in);
    const int hdmiId = hdmiIdOf(in.channel);
    const int delayMs = preConnectClearDelayMs_;
    JobThread* thread = &worker_.thread();
    worker_.run(
        [in, plan, hdmiId, delayMs, thread](DecoderSwitcher& s) {
            if (plan.useClearMessage()) {
                // The clear-sources message goes by HTTP in network mode alone, whatever the
                // controller.
                if (!s.prepare(in, s.host().useNetOrCom()))
                    return ClearOutcome::NoAddress;
                return s.helper().clearVideoSource(hdmiId, 0) == 0 ? ClearOutcome::Cleared
                                                                   : ClearOutcome::CurrentFailed;
            }
            if (!s.setChannelVideoSrc(in, hdmiId, plan.list, false))
                return ClearOutcome::CurrentFailed;
            // The worker waits; the window does not.
            if (!thread->pause(delayMs))
                return ClearOutcome::PreConnectFailed;
            return s.setChannelVideoSrc(in, hdmiId, plan.list, true)
                       ? ClearOutcome::Cleared
                       : ClearOutcome::PreConnectFailed;
        },
        [w = window_, in, plan](ClearOutcome outcome) {
            switch (outcome) {
                case ClearOutcome::Cleared:
                    if (w.sourcesCleared)
                        w.sourcesCleared(in, plan);
                    return;
                case ClearOutcome::NoAddress:
                    return;  // no card address: the clear message stops without a word
                case ClearOutcome::CurrentFailed:
                    // Only the channel list says so; the clear message's failure is silent.
                    if (!plan.useClearMessage() && w.showInformation)
                        w.showInformation(boxText("SCardClearFailed"));
                    return;
                case ClearOutcome::PreConnectFailed:
                    if (w.showInformation)
                        w.showInformation(boxText("SCardClearPreFailed"));
                    return;
            }
        });
}

void DecoderCardCommands::showConnectionState(const DecoderInput& in) {
    if (in.signal != kSigDecoder2 && in.signal != kSigIph2 && in.signal != kSigIph24k)
        return;
    worker_.run(
        [in](DecoderSwitcher& s) {
            ConnectionAnswer a;
            if (!s.prepare(in, s.httpMode())) {
                a.noAddress = true;
                return a;
            }
            const int hdmiId = hdmiIdOf(in.channel);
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
            if (http && !s.prepare(in, true)) {
                a.noAddress = true;
                return a;
            }
            // Through the controller the card's other output reports the mode it has now.
            const auto modeOf = [&](int channel) {
                if (channel == in.channel)
                    return in.mode;
                if (!partner || partner->channel != channel)
                    return DecMode::single;
                if (!a.partnerMode)
                    a.partnerMode = s.readWorkMode(*partner, false);
                return a.partnerMode.value_or(partner->mode);
            };
            const QList<CapabilityQuery> queries = capabilityQueries(in, http, modeOf);
            if (queries.isEmpty())
                return a;
            a.asked = true;
            DecoderHelper& helper = s.helper();
            a.report = runCapability(in, queries,
                                     [&](const CapabilityQuery& q, DecodeAbility& ability) {
                                         if (!http) {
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
    worker_.run(
        [in](DecoderSwitcher& s) {
            s.sendPreviewMode(in, s.httpMode());
            return true;
        },
        [](bool) {});
}

void DecoderCardCommands::preConnectSource(const DecoderInput& in, const ChannelParam& param) {
    worker_.run(
        [in, param](DecoderSwitcher& s) {
            return s.setChannelVideoSrc(in, param.hdmiId, param.json, true);
        },
        [](bool) {});
}

void DecoderCardCommands::readWorkMode(const DecoderInput& in,
                                       std::function<void(std::optional<DecMode>)> done) {
    worker_.run([in](DecoderSwitcher& s) { return s.readWorkMode(in, s.httpMode()); },
                std::move(done));
}

}  // namespace vx::codecs

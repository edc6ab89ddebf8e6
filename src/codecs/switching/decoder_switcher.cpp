/*
 * Sends switch, query and preview mode requests to decoder cards, over HTTP or through the
 * controller, and turns the results into log lines, operator messages and return values. A request
 * first settles the transport and, for HTTP, the card's address, and stores them in the shared
 * helper_; the helper call that follows relies on that state, so it must come right after the
 * setup for the same input. Card addresses are kept in a cache that has its own lock. From the
 * helper, 0 is success for a command, -1 means no usable answer, and other codes are turned into a
 * named card error.
 */
#include "codecs/switching/decoder_switcher.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/text/bounded_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::codecs {

namespace {

const QString kToNet = QStringLiteral("->Net");
const QString kFromNet = QStringLiteral("<-Net");
const QString kFromCom = QStringLiteral("<-Com");

// The card port the pass-through names for a decoder card.
constexpr int kCardPort = 1;

QString channelText(int channel, int subChannel) {
    return QStringLiteral("Channel=%1 SubChannel=%2").arg(channel).arg(subChannel);
}

QString ipFailedText() {
    return boxText("SCardNoAddress");
}

QString sendFailedText() {
    return resText("sCmdSendErr");
}

}  // namespace

bool DecoderSwitcher::httpMode() const {
    // Device types below 3 use HTTP whatever the host's connection setting says; from 3 on that
    // setting decides.
    return host_.deviceType() < 3 || host_.useNetOrCom();
}

// Points helper_ at the input's card and has to run before each helper call, since the previous
// call may have been for another card. It fails only over HTTP, when no address is found, and then
// leaves helper_ as it was.
bool DecoderSwitcher::prepare(const DecoderInput& input, bool http, bool noCache) {
    if (http) {
        const QString ip = channelCardIp(input, noCache);
        if (ip.isEmpty())
            return false;
        helper_.baseUrl = codecBaseUrl(ip, httpPort_);
    }
    helper_.useHttp = http;
    helper_.cardSlot = input.channel;
    helper_.ctrlPort = kCardPort;
    return true;
}

std::optional<QString> DecoderSwitcher::channelInfoText(const DecoderInput& in) {
    const bool http = httpMode();
    if (!prepare(in, http)) {
        host_.showInformation(ipFailedText());
        return std::nullopt;
    }
    // Over HTTP one query names the pane, or 0 for the whole output; through the controller a
    // large layout is split into several queries whose answers are joined.
    const QStringList queries =
        http ? QStringList{QString::number(in.subChannel)} : channelConfigQueries(in);
    QString text;
    for (const QString& q : queries) {
        QList<int> panes;
        for (const QString& id : q.split(u','))
            panes << id.toInt();
        QJsonArray answer;
        bool emptyList = false;
        // A failure with emptyList set goes on with an empty answer, so the panes appear as blocks
        // with empty fields. Any other failure drops the text gathered so far, so the operator
        // never gets half a report.
        if (helper_.getChannelConfig(hdmiIdOf(in.channel), panes, answer, &emptyList) == -1) {
            decoderDebugLog(helper_.lastError());
            host_.commLog(kFromNet, QStringLiteral("GetChannelInfo"), helper_.lastError());
            // An empty list fails too, but it tells something: the panes have no source.
            if (!emptyList)
                return std::nullopt;
        }
        text += channelConfigAnswerText(panes, answer);
    }
    return QStringLiteral("Channel: %1\r\n").arg(in.channel) + text;
}

bool queueDecoderRecord(DecoderCardHost& host, const DecSource& source, const DecoderInput& in) {
    host.commLog(kToNet, QStringLiteral("DoSwitchDecSource"), channelText(in.channel, in.subChannel));
    // Only DECODER inputs take the binary record, and a host result of 0 or more counts as
    // accepted. For any other signal nothing is queued and the result is false.
    if (in.signal == kSigDecoder)
        return host.switchDecoderSource(in.channel, in.subChannel, decoderSourceRecord(source)) >= 0;
    return false;
}

void logNoCardWorker(DecoderCardHost& host, const DecoderInput& in) {
    host.commLog(kFromNet, QStringLiteral("DoSwitchDecSource"),
                 channelText(in.channel, in.subChannel) + QStringLiteral(" not sent: no card worker"));
}

bool DecoderSwitcher::switchSource(const DecSource& source, const DecoderInput& in,
                                   bool showErrors) {
    if (isNetDecoderSignal(in.signal))
        return switchNetSource(switchChannelJson(source, in.subChannel), in, showErrors);
    return queueDecoderRecord(host_, source, in);
}

bool DecoderSwitcher::switchNetSource(const std::optional<QString>& param,
                                      const DecoderInput& in, bool showErrors) {
    const QString op = QStringLiteral("DoSwitchDecSource");
    // Reset before the early returns, so that an attempt that never reaches the card does not keep
    // the "unanswered" mark of the one before it.
    lastSwitchUnanswered_ = false;
    host_.commLog(kToNet, op, channelText(in.channel, in.subChannel));
    if (!isNetDecoderSignal(in.signal) || !param) {
        // The source's URL template makes no URL (logged where it failed).
        if (showErrors)
            host_.showInformation(resText("sDecSourceSwitchFail"));
        return false;
    }
    const QString& json = *param;
    const int type = host_.deviceType();
    const bool http = httpMode();
    // The card as the operator is told of it: its address, or the input's channel.
    QString card = QString::number(in.channel);
    // These are the steps of prepare, written out because the address is also needed for the log
    // and for the messages that name the card.
    if (http) {
        const QString ip = channelCardIp(in);
        card = ip;
        host_.commLog(kFromNet, op, QStringLiteral("ServerIP=") + ip);
        if (ip.isEmpty()) {
            if (showErrors)
                host_.showInformation(ipFailedText());
            return false;
        }
        helper_.baseUrl = codecBaseUrl(ip, httpPort_);
    }
    helper_.useHttp = http;
    helper_.cardSlot = in.channel;
    helper_.ctrlPort = kCardPort;
    if (type < 3)
        host_.commLog(kToNet, op, channelText(in.channel, in.subChannel) + u' ' + json);
    // For types below 3 a failure needs no further line here, because sendChannelConfig has
    // already logged it; types from 3 on get an extra "Fail" line.
    const bool ok = sendChannelConfig(in, json, showErrors, card);
    if (ok && type < 3)
        host_.commLog(kFromNet, op, QStringLiteral("OK"));
    else if (!ok && type >= 3)
        host_.commLog(kFromCom, op, QStringLiteral("Fail"));
    return ok;
}

bool DecoderSwitcher::sendChannelConfig(const DecoderInput& in, const QString& json,
                                        bool showErrors, const QString& card) {
    const int r = helper_.setChannelConfig(hdmiIdOf(in.channel), json);
    if (r == 0)
        return true;
    host_.commLog(kFromNet, QStringLiteral("SetCurrChnSrc"),
                  r == -1 ? sendFailedText() : decoderErrorText(r));
    const bool notSent = r == -1 && helper_.lastNotSent();
    // Set only when the request went out and no answer came. The card may still carry the switch
    // out, so the caller cannot take this failure as "nothing changed".
    lastSwitchUnanswered_ = r == -1 && !notSent;
    // Not sent (no connection to the card), no answer (the card is stopped: it may still
    // carry the switch out), or the card's refusal, named.
    if (showErrors)
        host_.showInformation(notSent    ? boxText("SCardSwitchNotSent", {card})
                              : r == -1 ? boxText("SCardSwitchUnanswered", {card})
                                        : boxText("SCardSwitchRefused", {card, decoderErrorText(r)}));
    return false;
}

std::optional<bool> DecoderSwitcher::paneShows(const QString& channelParam,
                                               const DecoderInput& in) {
    // False means the pane shows something else or the question makes no sense for this input;
    // nothing means the card could not be asked. Callers must keep the two apart.
    const std::optional<QJsonDocument> asked = readBoundedJson(channelParam.toUtf8());
    if (!asked || !asked->isObject() || !isNetDecoderSignal(in.signal))
        return false;
    const QJsonObject want = asked->object();
    const int pane = want.value(QStringLiteral("ChnId")).toInt();
    if (!prepare(in, httpMode()))
        return std::nullopt;
    QJsonArray answer;
    bool emptyList = false;
    if (helper_.getChannelConfig(hdmiIdOf(in.channel), {pane}, answer, &emptyList) == -1) {
        host_.commLog(kFromNet, QStringLiteral("GetChannelInfo"), helper_.lastError());
        // An empty list is an answer: the pane shows no source.
        return emptyList ? std::optional<bool>(false) : std::nullopt;
    }
    const auto field = [](const QJsonObject& o, const char* name) {
        // Going through QVariant makes the number 1 and the string "1" compare equal, so it does
        // not matter which form the card answers with.
        return o.value(QLatin1String(name)).toVariant().toString();
    };
    for (const QJsonValue& v : answer) {
        const QJsonObject shown = v.toObject();
        if (shown.value(QStringLiteral("ChnId")).toInt() != pane)
            continue;
        // The first element for the pane decides. The URL is compared as plain text, so
        // channelParam has to carry the address in the form that was sent, including the wrapped
        // one of a capture stream.
        return field(shown, "ChnEnable") == field(want, "ChnEnable") &&
               field(shown, "Url") == field(want, "Url");
    }
    // The card answered but did not name the pane, which counts as not showing the source.
    return false;
}

CardCommandOutcome DecoderSwitcher::setChannelVideoSrc(const DecoderInput& in, int hdmiId,
                                                       const QString& list, bool preConnect) {
    // A default outcome is returned when nothing was sent, either because the signal is of the
    // wrong kind or because the card has no address.
    if (!isNetDecoderSignal(in.signal))
        return {};
    if (!prepare(in, httpMode()))
        return {};
    // Both calls take the same list of channel parameters; preConnect only selects which of the
    // two requests carries it and which name the log shows.
    const int r = preConnect ? helper_.preConnectChannels(hdmiId, list)
                             : helper_.setChannelConfig(hdmiId, list);
    if (r != 0) {
        host_.commLog(
            kFromNet,
            preConnect ? QStringLiteral("SetPrvChnVideoSrc") : QStringLiteral("SetCurrChnVideoSrc"),
            r == -1 ? sendFailedText() : decoderErrorText(r));
    }
    return CardCommandOutcome::of(r);
}

std::optional<bool> DecoderSwitcher::panesCleared(const DecoderInput& in, const QList<int>& panes,
                                                  bool http) {
    // With no way to ask the card, the result is nothing rather than false, so "unknown" is not
    // mistaken for "still showing a source".
    if (!isNetDecoderSignal(in.signal) || !prepare(in, http))
        return std::nullopt;
    QJsonArray answer;
    bool emptyList = false;
    if (helper_.getChannelConfig(hdmiIdOf(in.channel), panes, answer, &emptyList) == -1) {
        host_.commLog(kFromNet, QStringLiteral("GetChannelInfo"), helper_.lastError());
        // An empty list is an answer: no pane shows a source.
        return emptyList ? std::optional<bool>(true) : std::nullopt;
    }
    for (const QJsonValue& v : answer) {
        const QJsonObject pane = v.toObject();
        // Elements for panes not asked about are ignored, and a pane the card leaves out counts as
        // cleared. One asked pane with a non-zero ChnEnable is enough for false.
        if (panes.contains(pane.value(QStringLiteral("ChnId")).toInt()) &&
            pane.value(QStringLiteral("ChnEnable")).toVariant().toInt() != 0)
            return false;
    }
    return true;
}

QString DecoderSwitcher::decoderCardIp(int slot) {
    QByteArray block(kCardParamsBytes, '\0');
    // The size is checked again after the read because bytes 2..5 are used directly. They are the
    // same address bytes that parseCardParams puts in ip.
    if (host_.readInputCardParams(slot, block) != 0 || block.size() < 6)
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(block[2]))
        .arg(quint8(block[3]))
        .arg(quint8(block[4]))
        .arg(quint8(block[5]));
}

QString DecoderSwitcher::channelCardIp(const DecoderInput& in, bool noCache) {
    if (in.channel <= 0 || !isDecoderSignal(in.signal))
        return QString();
    const int type = host_.deviceType();
    QString ip;
    // noCache skips only the lookup; the address read afterwards still replaces the cached one.
    // Type 3 does not look here and asks through the pass-through on each call.
    if ((type == 1 || type == 2) && !noCache)
        ip = cachedAddress(in.channel).value_or(QString());
    if (ip.isEmpty()) {
        if (type == 1 || type == 2)
            ip = decoderCardIp(in.channel);
        else if (type == 3)
            ip = host_.cardAddressByPassThrough(in.channel, kCardPort);
        // An empty result is not stored, so a card that failed to answer is asked again next time
        // and an older entry stays in place.
        if (!ip.isEmpty())
            cache_->remember(in.channel, ip);
    }
    return ip;
}

// Returns a copy made under the lock, so the caller's text stays valid when another thread
// replaces or clears the entry.
std::optional<QString> CardAddressCache::find(int channel) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(channel);
    if (it == entries_.end())
        return std::nullopt;
    return it->second;
}

void CardAddressCache::remember(int channel, const QString& ip) {
    std::lock_guard lock(mutex_);
    // Room is made only for a new channel; updating a known one never pushes another out. The
    // entry removed is simply the first in the container, not the oldest, and its address is read
    // again when next needed.
    if (!entries_.contains(channel) && int(entries_.size()) >= kMaxCachedCards)
        entries_.erase(entries_.begin());
    entries_[channel] = ip;
}

void CardAddressCache::replace(int channel, const QString& ip) {
    std::lock_guard lock(mutex_);
    // Only an address already held is changed. A channel not in the cache stays out of it and is
    // looked up on its next use.
    const auto it = entries_.find(channel);
    if (it != entries_.end())
        it->second = ip;
}

void CardAddressCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

void DecoderSwitcher::replaceCardAddress(int channel, const QString& ip) {
    cache_->replace(channel, ip);
}

std::optional<QString> DecoderSwitcher::cachedAddress(int channel) const {
    return cache_->find(channel);
}

CardCommandOutcome DecoderSwitcher::sendPreviewMode(const DecoderInput& in, bool useHttp) {
    const QString op = QStringLiteral("DecoderMode");
    if (useHttp) {
        if (!prepare(in, true))
            return {};
    } else {
        // The result can be ignored because without HTTP no address is needed and prepare cannot
        // fail.
        prepare(in, false);
    }
    // The request carries one pair of output and mode: a sub9 input of type IPH2 on channel 4
    // sends output 2 with mode 9, while a DECODERII input sends output 0.
    const int r = helper_.setPreviewMode({{previewHdmiIdOf(in), previewModeOf(in.mode)}});
    if (r != 0)
        host_.commLog(useHttp ? kFromNet : kFromCom, op,
                      r == -1 ? sendFailedText() : decoderErrorText(r));
    return CardCommandOutcome::of(r);
}

std::optional<DecMode> DecoderSwitcher::readWorkMode(const DecoderInput& in, bool useHttp) {
    if (!prepare(in, useHttp))
        return std::nullopt;
    QJsonArray arr;
    // Zero is treated like an error here, so the code below can count on a positive result before
    // it takes an element from the array.
    if (helper_.getPreviewMode({hdmiIdOf(in.channel)}, arr) <= 0)
        return std::nullopt;
    // Over HTTP the last element decides; through the controller the first.
    const QJsonObject e = (useHttp ? arr.last() : arr.first()).toObject();
    // A missing field reads as 0, which no mode sends, so it ends up as single below.
    const int previewMode = e.value(QStringLiteral("PreviewMode")).toInt();
    // The card cannot tell two windows or single cycle from one window: what the input's own
    // mode sends reads back as that mode.
    if (previewModeOf(in.mode) == previewMode)
        return in.mode;
    // Reached only when the card differs from the input's own mode: an input set to two stays two
    // on a reported 1, but becomes sub4 on a reported 4.
    return modeFromPreview(previewMode);
}

}  // namespace vx::codecs

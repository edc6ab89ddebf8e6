#pragma once
// Puts network video sources on decoder inputs of the wall controller and sets the display
// mode of decoder cards. A network decoder card is reached by HTTP at its own address
// ("http://<ip>:8088") on controllers of device types 1 and 2, and on type 3 when the
// console's network mode is on; otherwise its JSON messages travel through the controller,
// addressed by the input's channel and card port 1. A DECODER input takes the 165-byte
// source record through the controller.
//
// Card addresses come from the controller's card record ("<ripc,channel>") or, on type 3,
// from the card itself; they are cached per channel (at most one entry a channel, replaced
// by each new lookup) until the connection is made again. Switchers on several threads may
// share one cache.
//
// Failures are logged through the host ("<-Net"/"<-Com", the operation, the text); the
// operator sees a box only where the caller asks for it.
//
// A switcher waits for the cards and the controller: it is for workers (CardWorker gives each
// job one). On the window's thread only the queued pieces below are used.

#include "codecs/switching/decoder_inputs.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vx::codecs {

class DecSource;
class DecoderHelper;

class DecoderCardHost {
public:
    virtual ~DecoderCardHost() = default;
    // 1, 2 or 3 while connected; 0 offline.
    virtual int deviceType() const = 0;
    // [IPCard] UseNetOrCom.
    virtual bool useNetOrCom() const = 0;
    virtual void commLog(const QString& direction, const QString& operation,
                         const QString& text) = 0;
    // The input card's 714-byte parameter block; 0 when read.
    virtual int readInputCardParams(int channel, QByteArray& block) = 0;
    // The card's own answer to the address message through the controller; empty on failure.
    virtual QString cardAddressByPassThrough(int slot, int port) = 0;
    // The 165-byte source record to a DECODER input; 0 or more when taken.
    virtual int switchDecoderSource(int channel, int subChannel, const QByteArray& record) = 0;
    // The two reads above without waiting, for a worker's switcher: `done` gets the outcome
    // later on the thread that called, or is dropped uncalled when the read is cancelled. By
    // default the blocking read at once.
    virtual void readInputCardParamsLater(int channel,
                                          std::function<void(std::pair<int, QByteArray>)> done) {
        QByteArray block;
        const int r = readInputCardParams(channel, block);
        done({r, block});
    }
    virtual void cardAddressByPassThroughLater(int slot, int port,
                                               std::function<void(QString)> done) {
        done(cardAddressByPassThrough(slot, port));
    }
    virtual void showInformation(const QString& text) = 0;
    virtual void showError(const QString& text) = 0;
};

// Card addresses by controller channel; guarded, so switchers on other threads may share it.
class CardAddressCache {
public:
    static constexpr int kMaxCachedCards = 256;

    std::optional<QString> find(int channel) const;
    void remember(int channel, const QString& ip);
    // Replaces an entry that exists (after the operator changed a card's address).
    void replace(int channel, const QString& ip);
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<int, QString> entries_;
};

// A DECODER input's source: the 165-byte record queued for the controller (logged as the
// switch); true when it was queued. Other inputs take nothing this way.
bool queueDecoderRecord(DecoderCardHost& host, const DecSource& source, const DecoderInput& input);
// Logs that a network decoder input's switch was not sent: no worker asks its card.
void logNoCardWorker(DecoderCardHost& host, const DecoderInput& input);

// How a card took a command: confirmed, refused (with the card's code), not answered (the
// card is silent or gone: it may still carry the command out), or never asked (no card
// address, or an input without a card).
struct CardCommandOutcome {
    enum Kind { Confirmed, Refused, NoAnswer, NotAsked };
    Kind kind = NotAsked;
    int code = 0;  // the card's code of a refusal

    // From a card command's result: 0 confirmed, -1 no answer, another code refused.
    static CardCommandOutcome of(int result) {
        if (result == 0)
            return {Confirmed, 0};
        if (result == -1)
            return {NoAnswer, 0};
        return {Refused, result};
    }
    bool confirmed() const { return kind == Confirmed; }
};

// For workers: every exchange below waits for the card or the controller.
class DecoderSwitcher {
public:
    static constexpr int kMaxCachedCards = CardAddressCache::kMaxCachedCards;

    // `cache`: shared with other switchers; a cache of its own when none is given.
    DecoderSwitcher(DecoderHelper& helper, DecoderCardHost& host,
                    std::shared_ptr<CardAddressCache> cache = nullptr)
        : helper_(helper),
          host_(host),
          cache_(cache ? std::move(cache) : std::make_shared<CardAddressCache>()) {}

    DecoderHelper& helper() const { return helper_; }
    // The cards' web port (8088).
    void setCardHttpPort(int port) { httpPort_ = port; }
    DecoderCardHost& host() const { return host_; }

    // HTTP to the card's address (device types 1 and 2, or network mode on type 3).
    bool httpMode() const;

    // Sends the source to the input; true when the card or controller took it. A network
    // decoder without a card address fails before anything is sent ("获取IP失败!" shown with
    // showErrors).
    bool switchSource(const DecSource& source, const DecoderInput& input, bool showErrors);
    // The network decoder part of it with the channel parameter built beforehand (on the
    // thread that owns the catalogue); no parameter fails after the first log line.
    bool switchNetSource(const std::optional<QString>& channelParam, const DecoderInput& input,
                         bool showErrors);
    // Whether the last switch failed because the card did not answer (it may carry the switch
    // out once it answers again), rather than refusing it or never being asked.
    bool lastSwitchUnanswered() const { return lastSwitchUnanswered_; }
    // Reads the pane a channel parameter names back from the input's card: whether the card
    // shows that parameter's source there (its window switched on with the same address);
    // none when the card does not answer.
    std::optional<bool> paneShows(const QString& channelParam, const DecoderInput& input);

    // Sends a list of channel parameters (or pre-connect entries) for the card output.
    CardCommandOutcome setChannelVideoSrc(const DecoderInput& input, int hdmiId,
                                          const QString& list, bool preConnect);
    // Reads the panes back from the input's card: whether none of them shows a source (each
    // switched off, or not listed); none when the card does not answer. `http` as prepare().
    std::optional<bool> panesCleared(const DecoderInput& input, const QList<int>& panes,
                                     bool http);

    // The card address of a decoder input; empty on failure.
    QString channelCardIp(const DecoderInput& input, bool noCache = false);
    // From the controller's card record: bytes 2..5.
    QString decoderCardIp(int slot);
    void forgetCardAddresses() { cache_->clear(); }
    const std::shared_ptr<CardAddressCache>& addressCache() const { return cache_; }
    // After the operator changed a card's address.
    void replaceCardAddress(int channel, const QString& ip);
    std::optional<QString> cachedAddress(int channel) const;

    // Points the client at the card of the input: HTTP at its address (false when there is
    // none) or the pass-through (channel, port 1).
    bool prepare(const DecoderInput& input, bool http, bool noCache = false);

    // "信号源信息" of a network decoder input: "Channel: n" and the card's configuration of
    // the input's panes (by HTTP the input's own pane; through the controller the panes of
    // its display mode, a few at a time). nullopt when there is nothing to show: no card
    // address ("获取IP失败!" shown) or a query that failed (logged "<-Net GetChannelInfo"). A
    // query answered with an empty list fails and is logged as well, and its panes show with
    // empty fields: the card has no source there.
    std::optional<QString> channelInfoText(const DecoderInput& input);

    // The card output's preview mode from the input's display mode.
    CardCommandOutcome sendPreviewMode(const DecoderInput& input, bool useHttp);
    // The display mode the card reports for the input's output; a report that the input's own
    // mode would have sent keeps that mode.
    std::optional<DecMode> readWorkMode(const DecoderInput& input, bool useHttp);

private:
    // Sends the input's channel list; with showErrors a card that did not take it is told,
    // named by `card` (its address, or the input's channel through the controller).
    bool sendChannelConfig(const DecoderInput& input, const QString& json, bool showErrors,
                           const QString& card);

    DecoderHelper& helper_;
    DecoderCardHost& host_;
    std::shared_ptr<CardAddressCache> cache_;
    int httpPort_ = 8088;
    bool lastSwitchUnanswered_ = false;
};

}  // namespace vx::codecs

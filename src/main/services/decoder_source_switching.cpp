/*
 * Switches a decoder source or a screen capture client to an input and writes its id into the
 * input's channel entry once the switch is reported taken. Control goes one of three ways: net
 * decoder signals to the card worker, other decoder inputs to the controller's queue, and
 * stream-mapped inputs through the switchStream step. Results come back through callbacks, and a
 * switch left unanswered is followed by timed questions about what the pane shows. A serial number
 * per channel and sub channel ties those questions to the latest switch, so each switch must take
 * a new serial before it is sent.
 */
#include "main/services/decoder_source_switching.h"

#include "foundation/lang/resource_texts.h"
#include "main/look/shell_texts.h"

#include "codecs/sources/dec_source.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/switching/decoder_switcher.h"
#include "main/channels/channel_list.h"
#include "main/services/catalogue_sources.h"

#include <QTimer>

namespace vx {

namespace {

// A switch that failed where nothing more precise was said.
void tellSwitchFailed(const DecoderSourceSwitching::Steps& steps, bool showErrors) {
    // With showErrors false the failure stays silent here, and the caller learns of it from its
    // callback alone.
    if (showErrors && steps.showError)
        steps.showError(resText("sDecSourceSwitchFail"));
}

}  // namespace

// Copies the values out of the entry, so the worker's lambdas can hold them without touching the
// channel list, which may change before they run.
codecs::DecoderInput decoderInputOf(const ChannelData& e) {
    codecs::DecoderInput in;
    in.channel = e.channel;
    in.subChannel = e.subChannel;
    in.signal = int(e.signalType);
    in.mode = codecs::decModeFromInt(int(e.getDecoderMode()));
    in.netPort = e.decoderPairIndex;
    in.keyName = e.keyName;
    return in;
}

DecoderSourceSwitching::DecoderSourceSwitching(std::unique_ptr<SourceSwitching> inner,
                                               CatalogueSources& catalogue,
                                               codecs::DecoderCardHost& cards,
                                               ChannelList& channels, Steps steps)
    : ForwardingSourceSwitching(std::move(inner)),
      catalogue_(catalogue),
      cards_(cards),
      channels_(channels),
      steps_(std::move(steps)) {}

// Gives back a description by value, so the caller holds no pointer into the active list. A
// position without a source gives nullopt.
std::optional<DecSourceInfo> DecoderSourceSwitching::decSourceAt(int position) const {
    const codecs::DecSource* s = catalogue_.sourceAt(position);
    if (!s)
        return std::nullopt;
    return CatalogueSources::describe(*s);
}

// Finds the main entry (sub channel 0) that can take a captured screen. Null when the channel is
// below 1, has no entry, or its entry is a placeholder or no decoder input.
ChannelData* DecoderSourceSwitching::captureInputFor(int channel) {
    ChannelData* e = channels_.findChannel(channel, 0);
    if (channel < 1 || !e || e->isPlaceholder() || !e->isDecoder())
        return nullptr;
    return e;
}

codecs::DecSource DecoderSourceSwitching::captureStreamOf(const ScreenCaptureClient& c) {
    // The client streams its screen; the input's decoder opens that stream.
    codecs::DecSource stream;
    stream.ip = c.address;
    stream.type = codecs::kDecSrcRdv;
    stream.quality = 2;
    return stream;
}

// Unlike record(), this marks every listed decoder or VNC entry of the channel, whatever its sub
// channel, and does not stop at the first one.
void DecoderSourceSwitching::recordClient(const QString& clientId, int channel) {
    for (int i = 0; i < channels_.count(); ++i) {
        ChannelData* d = channels_.at(i);
        if (d && d->listed && d->channel == channel && d->isDecoderOrVNC()) {
            d->setInMapIDStr(clientId);
            if (steps_.recorded)
                steps_.recorded(*d);
        }
    }
}

// Handles the vtQXDE clients itself, as a stream opened by the input's decoder. Unknown ids and
// other kinds go to the wrapped service, which then takes over the callback too.
void DecoderSourceSwitching::switchVNCSourceLater(const QString& clientId, int channel,
                                                  int subChannel, std::function<void(bool)> done) {
    const std::optional<ScreenCaptureClient> c = inner().findVNCClient(clientId);
    if (!c || c->kind != VNCType::vtQXDE) {
        inner().switchVNCSourceLater(clientId, channel, subChannel, std::move(done));
        return;
    }
    ChannelData* e = captureInputFor(channel);
    if (!e) {
        done(false);
        return;
    }
    sendSourceLater(
        captureStreamOf(*c), *e, false,
        [this, id = c->idStr, channel, done = std::move(done)](bool ok) {
            // The entries are written before done runs, so a callback that reads them finds the
            // new id.
            if (ok)
                recordClient(id, channel);
            done(ok);
        },
        [this, id = c->idStr, channel] { recordClient(id, channel); });
}

// `done` can run before this returns (queued record, no worker) or later with the card's answer,
// so callers must be ready for both. On the worker path neither `source` nor `e` is used after the
// return, which lets a temporary source be passed. `tookLater` runs if a later question finds that
// the card took the switch after all.
void DecoderSourceSwitching::sendSourceLater(const codecs::DecSource& source, ChannelData& e,
                                             bool showErrors, std::function<void(bool)> done,
                                             std::function<void()> tookLater) {
    const codecs::DecoderInput in = decoderInputOf(e);
    if (!codecs::isNetDecoderSignal(in.signal)) {
        // A DECODER input takes its record through the controller link (queued).
        const bool queued = codecs::queueDecoderRecord(cards_, source, in);
        if (!queued)
            tellSwitchFailed(steps_, showErrors);
        // True here means that the record was queued; no rechecks follow on this path.
        done(queued);
        return;
    }
    // The lock keeps the worker alive until this call has handed over its job.
    const std::shared_ptr<codecs::CardWorker> worker = worker_.lock();
    if (!worker) {
        codecs::logNoCardWorker(cards_, in);
        tellSwitchFailed(steps_, showErrors);
        done(false);
        return;
    }
    // The parameter is built here, where the catalogue lives; the card is asked on the worker
    // (the worker's end drops the answer, so nothing runs after it).
    const std::optional<QString> param = codecs::switchChannelJson(source, in.subChannel);
    const std::pair<int, int> key{in.channel, in.subChannel};
    // Taken before the job is posted, so rechecks of an earlier switch to this pane end even while
    // this one is still waiting.
    const quint64 serial = newSwitch(key);
    worker->run(
        [param, in, showErrors](codecs::DecoderSwitcher& s) {
            const bool took = s.switchNetSource(param, in, showErrors);
            // The second value is true only for a switch that failed for want of an answer; a card
            // that refused is not asked again.
            return std::pair<bool, bool>(took, !took && s.lastSwitchUnanswered());
        },
        [this, param, in, key, serial, done = std::move(done),
         tookLater = std::move(tookLater)](std::pair<bool, bool> r) {
            // A card that did not answer may still carry the switch out: it is read again.
            if (r.second && param) {
                const PaneQuestion ask = [this, param = *param, in](auto answer) {
                    // No card worker any more: nothing asks, and the recheck ends.
                    if (const std::shared_ptr<codecs::CardWorker> worker = worker_.lock())
                        worker->run([param, in](codecs::DecoderSwitcher& s) {
                            return s.paneShows(param, in);
                        }, std::move(answer));
                };
                recheckLater(key, serial, kRechecks, ask, tookLater);
            }
            // The caller gets the first result without waiting for the rechecks, so done(false)
            // may still be followed by tookLater.
            done(r.first);
        });
}

// The counter is shared by all panes, so no two switches have the same serial. If pane (5, 0)
// holds 7 and a new switch stores 8, the rechecks of 7 end, while those of pane (5, 1) go on.
quint64 DecoderSourceSwitching::newSwitch(std::pair<int, int> key) {
    const quint64 serial = ++switchSerial_;
    paneSwitches_[key] = serial;
    return serial;
}

// Asks up to `left` times, waiting kRecheckMs before each question: with left 3 the unanswered
// rounds run with 3, 2 and 1, then stop. The timer is bound to life_, so it does not fire once
// that object is gone.
void DecoderSourceSwitching::recheckLater(std::pair<int, int> key, quint64 serial, int left,
                                          PaneQuestion ask, std::function<void()> took) {
    QTimer::singleShot(kRecheckMs, life_.get(), [this, key, serial, left, ask, took] {
        const auto current = [this, key, serial] {
            const auto pane = paneSwitches_.find(key);
            return pane != paneSwitches_.end() && pane->second == serial;
        };
        if (!current())
            return;  // another switch went to the entry since
        // The serial is checked again because another switch may have started while the question
        // was under way; recording then would overwrite the newer source.
        ask([this, key, serial, left, ask, took, current](std::optional<bool> shows) {
            if (!current())
                return;
            // No value means no answer, and only that leads to another round. An answer of false
            // ends the rechecks with nothing recorded.
            if (!shows) {
                if (left > 1)
                    recheckLater(key, serial, left - 1, ask, took);
                return;
            }
            // The card or server answered: the input records what it shows.
            if (*shows && took)
                took();
        });
    });
}

// A null source also gives null, so a caller that gets an entry back may dereference its source
// pointer.
ChannelData* DecoderSourceSwitching::inputFor(const codecs::DecSource* source, int channel,
                                              bool showErrors, int subChannel) {
    ChannelData* e = channels_.findChannel(channel, subChannel);
    if (!source || !e || e->isPlaceholder()) {
        tellSwitchFailed(steps_, showErrors);
        return nullptr;
    }
    // Only the parts of a split DECODER input are held to canTake; sub channel 0 and other signal
    // types pass unasked, as does everything when the step is not set.
    if (subChannel > 0 && e->signalType == SignalType::DECODER && steps_.canTake &&
        !steps_.canTake(*e, CatalogueSources::describe(*source))) {
        if (showErrors && steps_.showError) {
            steps_.showError(shellText("SDecoderInputResolution"));
        }
        return nullptr;
    }
    return e;
}

// Writes the id into the first listed entry that matches both channel and sub channel, and does
// nothing when there is none.
void DecoderSourceSwitching::record(const QString& sourceId, int channel, int subChannel) {
    for (int i = 0; i < channels_.count(); ++i) {
        ChannelData* d = channels_.at(i);
        if (d && d->listed && (d->isDecoder() || d->isStrmMediaMapped()) && d->channel == channel &&
            d->subChannel == subChannel) {
            d->setInMapIDStr(sourceId);
            if (steps_.recorded)
                steps_.recorded(*d);
            break;
        }
    }
}

void DecoderSourceSwitching::switchDecSourceLater(const QString& sourceId, int channel,
                                                  bool showErrors, int subChannel,
                                                  std::function<void(bool)> done) {
    // May be null for an unknown id; both paths below check it before use.
    const codecs::DecSource* source = catalogue_.catalogue().activeList().findByIdStr(sourceId);
    const ChannelData* main = channels_.findChannel(channel, 0);
    if (main && !main->isPlaceholder() && !main->isDecoder() && main->isStrmMediaMapped()) {
        // A stream media server feeds the input: the server shows the source in the pane.
        if (!source || !steps_.switchStream) {
            tellSwitchFailed(steps_, showErrors);
            done(false);
            return;
        }
        // The input's main entry records the source, whichever pane shows it.
        const std::pair<int, int> key{channel, 0};
        // All panes of a stream-fed input share the key (channel, 0), because they record into the
        // same entry. A switch of pane 2 therefore ends the rechecks still open for pane 1, which
        // would otherwise put the older id back.
        const quint64 serial = newSwitch(key);
        steps_.switchStream(
            *source, *main, subChannel, showErrors,
            [this, id = source->idStr(), channel, subChannel, key, serial,
             done = std::move(done)](bool ok, bool unanswered) {
                if (ok)
                    record(id, channel, 0);
                // A server that did not answer may still carry the switch out (a stopped one
                // does when it goes on): it is asked again what the pane shows.
                if (unanswered && steps_.streamPaneShows) {
                    const PaneQuestion ask = [this, id, channel, subChannel](auto answer) {
                        // Source and input are looked up anew in each round. If either is gone,
                        // `answer` is not called and no further round is scheduled.
                        const codecs::DecSource* s =
                            catalogue_.catalogue().activeList().findByIdStr(id);
                        const ChannelData* input = channels_.findChannel(channel, 0);
                        if (!s || !input || !steps_.streamPaneShows)
                            return;  // gone from the lists: nothing to read
                        steps_.streamPaneShows(*s, *input, subChannel, std::move(answer));
                    };
                    recheckLater(key, serial, kRechecks, ask,
                                 [this, id, channel] { record(id, channel, 0); });
                }
                done(ok);
            });
        return;
    }
    ChannelData* e = inputFor(source, channel, showErrors, subChannel);
    if (!e) {
        done(false);
        return;
    }
    // Here the pane's own entry is recorded, not the main one as for a stream-fed input: a switch
    // to channel 5, sub channel 2 marks entry (5, 2).
    sendSourceLater(
        *source, *e, showErrors,
        [this, id = source->idStr(), channel, subChannel, done = std::move(done)](bool ok) {
            if (ok)
                record(id, channel, subChannel);
            done(ok);
        },
        [this, id = source->idStr(), channel, subChannel] { record(id, channel, subChannel); });
}

}  // namespace vx

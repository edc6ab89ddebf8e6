#pragma once
// The wall operations' source switching with the decoder source catalogue: positions and ids
// are answered from the catalogue's active list, and a source goes onto a decoder input
// without the window's thread waiting: a network decoder's card is asked on the card worker,
// a DECODER input's source record is queued for the controller. The input records the source
// (its caption and the red marking follow) only when the card or the controller took it.
// Every other switch goes to the switching it wraps, except streaming capture clients: they
// are shown on a decoder input as a capture stream of the client's address.

#include "codecs/switching/decoder_inputs.h"
#include "main/services/source_switching.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace vx {

namespace codecs {
class CardWorker;
class DecSource;
class DecoderCardHost;
}  // namespace codecs
class CatalogueSources;
class ChannelList;

// A channel entry as the decoder switching sees it.
codecs::DecoderInput decoderInputOf(const ChannelData& entry);

class DecoderSourceSwitching final : public ForwardingSourceSwitching {
public:
    struct Steps {
        // Whether a pane of a DECODER input can show the source (resolution limits of its
        // display mode); unset: every pane can.
        std::function<bool(const ChannelData&, const DecSourceInfo&)> canTake;
        // The entry now records another source: save the entries, refresh captions and lists.
        std::function<void(const ChannelData&)> recorded;
        // Boxes for the operator. With showErrors, a switch that fails tells why once (here,
        // in the card's switcher or in the stream server's switch): callers add nothing.
        std::function<void(const QString&)> showError;
        // An input a stream media server feeds takes the source from that server: the
        // server is asked to show it in the input's window `pane` (the switch's sub-channel,
        // 0 for the first), then `done` tells whether it did and, when not, whether the
        // server left the command unanswered; the input's main entry records the source.
        // Unset: such an input takes no source.
        std::function<void(const codecs::DecSource&, const ChannelData& input, int pane,
                           bool showErrors, std::function<void(bool took, bool unanswered)> done)>
            switchStream;
        // Asks the server of such an input what its window `pane` shows: `answer` gets nothing
        // when the server does not answer, else whether it shows the source.
        std::function<void(const codecs::DecSource&, const ChannelData& input, int pane,
                           std::function<void(std::optional<bool>)> answer)>
            streamPaneShows;
    };

    // `cards`: the controller's side of the cards, which queues DECODER inputs' records.
    DecoderSourceSwitching(std::unique_ptr<SourceSwitching> inner, CatalogueSources& catalogue,
                           codecs::DecoderCardHost& cards, ChannelList& channels,
                           Steps steps = {});

    // Network decoder inputs are switched there while it lives; without it they take nothing
    // (the switch answers false, logged).
    void setWorker(std::weak_ptr<codecs::CardWorker> worker) { worker_ = std::move(worker); }

    std::optional<DecSourceInfo> decSourceAt(int position) const override;
    void switchDecSourceLater(const QString& sourceId, int channel, bool showErrors, int subChannel,
                              std::function<void(bool)> done) override;
    void switchVNCSourceLater(const QString& clientId, int channel, int subChannel,
                              std::function<void(bool)> done) override;

private:
    // The stream source a screen-capture client's decoder input opens, and that input; none
    // when the input cannot show it.
    ChannelData* captureInputFor(int channel);
    static codecs::DecSource captureStreamOf(const ScreenCaptureClient& client);
    // Every decoder or capture entry of the input (its panes too) shows the client.
    void recordClient(const QString& clientId, int channel);
    // Sends the source to the input on the worker when it is a network decoder input,
    // otherwise at once (a DECODER input's record is only queued); `done` gets whether the
    // input took it. Nothing is recorded. A card that did not answer is read again once it
    // answers (see recheckLater): `tookLater` runs when it then shows the source.
    void sendSourceLater(const codecs::DecSource& source, ChannelData& entry, bool showErrors,
                         std::function<void(bool)> done, std::function<void()> tookLater);
    // Whether a pane shows the switched source, asked of its card or server: `answer` gets
    // nothing when it does not answer (or cannot be asked).
    using PaneQuestion = std::function<void(std::function<void(std::optional<bool>)> answer)>;
    // Asks the card or server of a pane left unanswered (`key`: the entry the switch records
    // on), every kRecheckMs up to kRechecks times, whether the pane shows the source, until it
    // answers or another switch goes to that entry; once it answers, `took` runs when it shows
    // the source (the console and the device agree again either way).
    void recheckLater(std::pair<int, int> key, quint64 serial, int left, PaneQuestion ask,
                      std::function<void()> took);
    // The serial of a new switch recorded on the entry `key`: rechecks of older ones end.
    quint64 newSwitch(std::pair<int, int> key);
    // The input a source may go to, after the rules that refuse it before anything is sent
    // (the refusal shown with showErrors); none when it may not.
    ChannelData* inputFor(const codecs::DecSource* source, int channel, bool showErrors,
                          int subChannel);
    // The input shows the source: the first listed decoder entry of that input records it.
    void record(const QString& sourceId, int channel, int subChannel);

    CatalogueSources& catalogue_;
    codecs::DecoderCardHost& cards_;
    ChannelList& channels_;
    Steps steps_;
    std::weak_ptr<codecs::CardWorker> worker_;
    // The last switch sent to each entry (channel, sub-channel): a recheck of an older one ends.
    std::map<std::pair<int, int>, quint64> paneSwitches_;
    quint64 switchSerial_ = 0;
    // Ends the rechecks' timers with this object.
    std::unique_ptr<QObject> life_ = std::make_unique<QObject>();

public:
    static constexpr int kRecheckMs = 2000;
    static constexpr int kRechecks = 60;
};

}  // namespace vx

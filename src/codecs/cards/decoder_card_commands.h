#pragma once
// The input menu's commands on the network decoder card behind a selected input: its display
// mode, clearing its sources, its connection state, what it decodes ("信号源信息") and its
// decoding capability. Each command's exchanges run on the card worker, in the order the
// command makes them; the outcome comes back to the window's thread, where the boxes are
// shown and the window's state changes. The window keeps painting meanwhile.

#include "codecs/switching/decode_capability.h"
#include "codecs/switching/decoder_inputs.h"
#include "codecs/switching/decoder_records.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vx::codecs {

class CardWorker;
class DecoderSwitcher;

// The window's side of the commands, called on its thread.
struct CardCommandWindow {
    std::function<void(const QString&)> showInformation;
    std::function<void(const QString&)> showError;
    // The modal text dialog.
    std::function<void(const QString&)> showText;
    std::function<void(const CapabilityReport&)> showCapability;
    // The card dropped the sources of the input's panes (the plan says which).
    std::function<void(const DecoderInput&, const ClearPlan&)> sourcesCleared;
    // The card's other output reported its display mode: the window takes it without sending.
    std::function<void(int channel, DecMode mode)> modeReported;
};

// The card keeps its pre-connected sources until the current ones are gone: the pre-connect
// list is cleared this long after the channel list.
inline constexpr int kPreConnectClearDelayMs = 888;

class DecoderCardCommands {
public:
    DecoderCardCommands(CardWorker& worker, CardCommandWindow window)
        : worker_(worker), window_(std::move(window)) {}

    // "清除视频源" of a decoder input. A card that refuses is told; one that does not answer
    // is told that the clearing may still take effect, and its panes are read again until it
    // answers: the sources it cleared are then forgotten (sourcesCleared).
    void clearVideoSource(const DecoderInput& input);
    // "连接状态" of a network decoder input (DECODER2, DECODERII, IPH2, IPH24K): the card's
    // answer, or that it did not answer; any other input is told it has no such state.
    void showConnectionState(const DecoderInput& input);
    // "信号源信息" of a network decoder input.
    void showChannelInfo(const DecoderInput& input);
    // "解码能力" of a main input; `partner` is the card's other output (an IPH2 card through
    // the controller asks it for its own mode first).
    void showDecodingCapability(const DecoderInput& input,
                                const std::optional<DecoderInput>& partner);
    // The card output's preview mode from the input's (stored) display mode ("工作模式"). A
    // card that refuses is told and its mode read back; one that does not answer is told that
    // the mode may still take effect, and its mode is read again until it answers. The mode
    // read back goes to the window (modeReported).
    void sendPreviewMode(const DecoderInput& input);
    // The source a pane connects to in advance (a disabled parameter clears it); a card that
    // refuses is logged by the switching's host.
    void preConnectSource(const DecoderInput& input, const ChannelParam& param);
    // The display mode the card reports for the input's output.
    void readWorkMode(const DecoderInput& input,
                      std::function<void(std::optional<DecMode>)> done);

    // The waits of the commands: the pre-connect clear delay and the time between reads of a
    // card that did not answer (tests shorten them).
    void setPreConnectClearDelay(int ms) { preConnectClearDelayMs_ = ms; }
    void setRereadInterval(int ms) { rereadMs_ = ms; }

    static constexpr int kRereadMs = 2000;
    static constexpr int kRereads = 60;

private:
    // Reads the card of the input's channel again every rereadMs_, up to `left` times, until
    // it answers: `read` runs on the worker and gives nullopt while the card stays silent;
    // `answered` then takes what it said on the window's thread. A newer command to the same
    // card channel ends the reads.
    template <typename T>
    void rereadUntilAnswered(int channel, quint64 serial, int left,
                             std::function<std::optional<T>(DecoderSwitcher&)> read,
                             std::function<void(const T&)> answered);
    // A new command to the channel's card: the reads of older ones end.
    quint64 nextCommand(int channel) { return channelCommands_[channel] = ++commandSerial_; }

    CardWorker& worker_;
    CardCommandWindow window_;
    int preConnectClearDelayMs_ = kPreConnectClearDelayMs;
    int rereadMs_ = kRereadMs;
    std::map<int, quint64> channelCommands_;  // the last command sent to each card channel
    quint64 commandSerial_ = 0;
    // Ends the rereads' timers with the commands.
    std::unique_ptr<QObject> life_ = std::make_unique<QObject>();
};

}  // namespace vx::codecs

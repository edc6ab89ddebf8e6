#pragma once
// Which controller inputs feed the encoder cards of the wall controller ("视频源选择"). Each
// encoder output has four channels, one per split-screen button; routing an input into a
// channel, reading what each channel carries and clearing them go to the controller; the
// card's address for its settings dialogs is asked of the card through the controller.
// This is the form's logic apart from its widgets.

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace vx {
class ControllerChannel;
}

namespace vx::codecs {

// An encoder output of the codec card list: its running number from 1 and its first channel.
struct EncoderOutput {
    int number = 0;
    int channel = 0;
};

// The card list codes, position 1 first: every odd position k holding the encoder card code
// is an output whose first channel is 2k - 1.
QList<EncoderOutput> encoderOutputs(const QList<int>& codes);
// "Encoder 输出 1" ("Encoder output 1").
QString encoderOutputCaption(int number);

// A controller input as the form lists it, in the main window's tree order.
struct RelationInput {
    int channel = 0;
    int subChannel = 0;  // a decoder's pane when not 0
    int signal = 0;      // the controller's signal type code
    QString name;        // display name
    QStringList crops;   // names of its crops; dragging one routes the input itself
};

// Inputs without a type, ground inputs and the panes of multi-window decoders cannot feed an
// encoder.
bool mayFeedEncoder(const RelationInput& input);

// The controller as the form reaches it: blocking calls, made off the window's thread.
class EncoderRelationLink {
public:
    virtual ~EncoderRelationLink() = default;
    // The codec card list codes; nothing when the controller did not answer.
    virtual std::optional<QList<int>> readCodecCards() = 0;
    // The input routed into an encoder channel; nothing when it could not be read.
    virtual std::optional<int> readEncoderInput(int channel) = 0;
    // 0 done, -2 refused by the controller, -1 busy or no answer.
    virtual int writeEncoderInput(int channel, int input) = 0;
    // Clears the four channels of the output starting at `firstChannel`; results as above.
    virtual int clearEncoderOutput(int firstChannel) = 0;
    // The address the card of an output reports through the controller; empty when none.
    virtual QString cardAddress(int channel) = 0;
};

// Over a controller channel (its blocking reads, with the hourglass): on the controller's
// sequence worker.
class ControllerEncoderLink final : public EncoderRelationLink {
public:
    explicit ControllerEncoderLink(ControllerChannel& channel) : ch_(channel) {}
    std::optional<QList<int>> readCodecCards() override;
    std::optional<int> readEncoderInput(int channel) override;
    int writeEncoderInput(int channel, int input) override;
    int clearEncoderOutput(int firstChannel) override;
    QString cardAddress(int channel) override;

private:
    ControllerChannel& ch_;
};

// The form's rules. Reads and writes take the link (they run where the link may wait, off
// the window's thread) and return plain values; the state changes only when their outcome
// is applied, on the window's thread.
class EncoderRelation {
public:
    static constexpr int kButtons = 4;
    // The controller port the encoder cards answer codec messages on.
    static constexpr int kCardPort = 2;
    // What the four channels of an output carry (nothing where it could not be read).
    using ChannelInputs = std::array<std::optional<int>, kButtons>;

    explicit EncoderRelation(QList<RelationInput> inputs) : inputs_(std::move(inputs)) {}

    const QList<RelationInput>& inputs() const { return inputs_; }
    // The card list's encoder outputs; nothing when the controller did not answer.
    static std::optional<QList<EncoderOutput>> readOutputs(EncoderRelationLink& link);
    // The outputs read (none: the list stays empty); no output is shown afterwards.
    void setOutputs(const std::optional<QList<EncoderOutput>>& outputs);
    const QList<EncoderOutput>& outputs() const { return outputs_; }
    // The output row the buttons show (-1 none).
    int current() const { return current_; }
    const EncoderOutput* currentOutput() const;
    // Shows the output of `row` with its buttons numbered until what its channels carry is
    // read; the output shown, if any.
    const EncoderOutput* showOutput(int row);
    static ChannelInputs readChannels(EncoderRelationLink& link, int firstChannel);
    // What the channels of the output at `row` carry, unless another output is shown now.
    void applyChannels(int row, const ChannelInputs& inputs);
    const std::array<QString, kButtons>& captions() const { return captions_; }

    int selectedButton() const { return selected_; }
    void selectButton(int button);
    // The encoder channel of a button of the current output; 0 without an output.
    int encoderChannel(int button) const;

    // The channel a route of the input into the button writes; nothing when there is no
    // output or the input may not feed an encoder.
    std::optional<int> routeChannel(int button, const RelationInput& input) const;
    // The outcome of a route (0 done, -2 refused, -1 busy or no answer): on success the
    // button's caption is the input's name.
    void routed(int button, const RelationInput& input, int result);
    // The channel clearing the button writes; nothing without an output.
    std::optional<int> clearChannel(int button) const;
    void cleared(int button, int result);
    // The first channel of the output clearing all writes; nothing without an output.
    std::optional<int> clearAllChannel() const;
    void clearedAll(int result);
    // The operator message of a routing result; empty for success.
    static QString resultText(int result);

private:
    QString nameOfInput(int channel) const;

    QList<RelationInput> inputs_;
    QList<EncoderOutput> outputs_;
    int current_ = -1;
    int selected_ = -1;
    std::array<QString, kButtons> captions_;
};

}  // namespace vx::codecs

/*
 * Works out which controller inputs the channels of an encoder output carry, and which channel a
 * button's route or clear has to write. ControllerEncoderLink does the talking, with a short-lived
 * command object on the controller channel for each call; EncoderRelation holds plain state. A
 * change takes three steps: get the channel from routeChannel, clearChannel or clearAllChannel,
 * make the blocking call through a link, then hand its result code to routed, cleared or
 * clearedAll, which touch the captions only on 0. Outputs must be set and one of them shown before
 * a channel is handed out.
 */
#include "codecs/boxes/encoder_relation.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/switching/decoder_inputs.h"
#include "codecs/switching/decoder_records.h"
#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/preview_card_commands.h"

namespace vx::codecs {
namespace {

constexpr int kSigNoType = 0;
constexpr int kSigNetGround = 6;

}  // namespace

// Only odd positions are looked at. With the encoder code at positions 1 and 5, the outputs are
// number 1 at channel 1 and number 2 at channel 9: the number counts the encoder cards found, not
// positions.
QList<EncoderOutput> encoderOutputs(const QList<int>& codes) {
    QList<EncoderOutput> out;
    for (int k = 1; k <= codes.size(); k += 2) {
        if (codes[k - 1] == kCodeEncoderCard)
            out.append({int(out.size()) + 1, 2 * k - 1});
    }
    return out;
}

QString encoderOutputCaption(int number) {
    return QStringLiteral("%1 ").arg(QStringLiteral("Encoder")) + boxText("SEncOutput") +
           QStringLiteral(" %1").arg(number);
}

bool mayFeedEncoder(const RelationInput& in) {
    if (in.channel <= 0 || in.signal == kSigNoType || in.signal == kSigNetGround)
        return false;
    // A pane is turned down for these four signal types only; an input of another type passes with
    // whatever subChannel it has.
    const bool multiWindow = in.signal == kSigDecoder2 || in.signal == kSigDecoderII ||
                             in.signal == kSigIph2 || in.signal == kSigIph24k;
    return !(multiWindow && in.subChannel != 0);
}

// ---- Over the controller ----

std::optional<QList<int>> ControllerEncoderLink::readCodecCards() {
    CardList list;
    int kind = 0;
    if (ControllerQueries(ch_).readDecoderCards(list, kind) <= 0)
        return std::nullopt;
    QList<int> codes;
    for (quint8 code : list.types)
        codes << code;
    return codes;
}

std::optional<int> ControllerEncoderLink::readEncoderInput(int channel) {
    std::array<int, 5> values{};
    if (PreviewCardCommands(ch_).readEncoderInput(channel, values) != 0)
        return std::nullopt;
    // The routed input is element 1 of the five values, the same place writeEncoderInput puts it.
    return values[1];
}

int ControllerEncoderLink::writeEncoderInput(int channel, int input) {
    return PreviewCardCommands(ch_).writeEncoderInput(channel, {0, input, 0, 0, 0}, false);
}

int ControllerEncoderLink::clearEncoderOutput(int firstChannel) {
    return PreviewCardCommands(ch_).writeEncoderInput(firstChannel, {}, true);
}

QString ControllerEncoderLink::cardAddress(int channel) {
    return CodecPassThrough(ch_).getDecoderCardIP(channel, EncoderRelation::kCardPort);
}

// ---- The form's rules ----

std::optional<QList<EncoderOutput>> EncoderRelation::readOutputs(EncoderRelationLink& link) {
    const std::optional<QList<int>> codes = link.readCodecCards();
    if (!codes)
        return std::nullopt;
    return encoderOutputs(*codes);
}

void EncoderRelation::setOutputs(const std::optional<QList<EncoderOutput>>& outputs) {
    // current_ is a row of the old list, so it goes back to -1 together with it; applyChannels
    // then drops a channel read that was started for that list.
    outputs_ = outputs.value_or(QList<EncoderOutput>());
    current_ = -1;
}

// The pointer leads into outputs_, so it is good only until the next setOutputs.
const EncoderOutput* EncoderRelation::currentOutput() const {
    return current_ >= 0 && current_ < outputs_.size() ? &outputs_[current_] : nullptr;
}

QString EncoderRelation::nameOfInput(int channel) const {
    for (const RelationInput& in : inputs_) {
        if (in.channel == channel)
            return in.name;
    }
    return QString();
}

const EncoderOutput* EncoderRelation::showOutput(int row) {
    current_ = row >= 0 && row < outputs_.size() ? row : -1;
    for (int i = 0; i < kButtons; ++i)
        captions_[size_t(i)] = QString::number(i + 1);
    return currentOutput();
}

EncoderRelation::ChannelInputs EncoderRelation::readChannels(EncoderRelationLink& link,
                                                             int firstChannel) {
    ChannelInputs inputs;
    // One blocking read per channel, firstChannel to firstChannel + 3. A failed read leaves its
    // own entry empty and the others are still tried.
    for (int i = 0; i < kButtons; ++i)
        inputs[size_t(i)] = link.readEncoderInput(firstChannel + i);
    return inputs;
}

void EncoderRelation::applyChannels(int row, const ChannelInputs& inputs) {
    if (row != current_ || !currentOutput())
        return;
    for (int i = 0; i < kButtons; ++i) {
        const std::optional<int>& input = inputs[size_t(i)];
        // The button keeps the caption it has, normally its number from showOutput, when the
        // channel was not read, carries no input, or carries one that is not in the list.
        if (!input || *input <= 0)
            continue;
        const QString name = nameOfInput(*input);
        if (!name.isEmpty())
            captions_[size_t(i)] = name;
    }
}

void EncoderRelation::selectButton(int button) {
    selected_ = button >= 0 && button < kButtons ? button : -1;
}

int EncoderRelation::encoderChannel(int button) const {
    const EncoderOutput* out = currentOutput();
    // A button of -1 counts as the first one: for an output at channel 5, buttons -1 and 0 give 5
    // and button 2 gives 7. The upper bound is not tested here; routeChannel and clearChannel do
    // that before they call.
    return out ? out->channel + std::max(button, 0) : 0;
}

std::optional<int> EncoderRelation::routeChannel(int button, const RelationInput& input) const {
    if (!currentOutput() || button < 0 || button >= kButtons || !mayFeedEncoder(input))
        return std::nullopt;
    return encoderChannel(button);
}

void EncoderRelation::routed(int button, const RelationInput& input, int result) {
    if (result == 0 && button >= 0 && button < kButtons)
        captions_[size_t(button)] = input.name;
}

std::optional<int> EncoderRelation::clearChannel(int button) const {
    if (!currentOutput() || button < 0 || button >= kButtons)
        return std::nullopt;
    return encoderChannel(button);
}

void EncoderRelation::cleared(int button, int result) {
    // The caption becomes empty, not the button's number; numbers come back with the next
    // showOutput.
    if (result == 0 && button >= 0 && button < kButtons)
        captions_[size_t(button)].clear();
}

std::optional<int> EncoderRelation::clearAllChannel() const {
    const EncoderOutput* out = currentOutput();
    return out ? std::optional<int>(out->channel) : std::nullopt;
}

void EncoderRelation::clearedAll(int result) {
    if (result == 0)
        captions_.fill(QString());
}

QString EncoderRelation::resultText(int result) {
    switch (result) {
        case 0:
        // -3 is as silent as success, and a code without a case of its own, -1 included, reads as
        // no answer.
        case -3:
            return QString();
        case -2:
            return boxText("SBoxOpFailed");
        default:
            return boxText("SEncNoAnswer");
    }
}

}  // namespace vx::codecs

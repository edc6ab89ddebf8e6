// Codec pass-through: a JSON message in Base64 for the codec card at a controller channel
// ("<TMSG,channel,port,base64>"); the card's answer comes back the same way. The channel
// names an input card (the one in slot (channel + 1) / 2) or, with port 2 or where no input
// card sits, the encoder card of an encoder output holding that channel. Answers come from
// the codec forward, else from the state's table; the address query (message type 116) of an
// input card is answered from the card's address when the table has no entry.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

#include <QJsonArray>
#include <iterator>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::emu {

namespace {

constexpr int kAddressQuery = 116;

constexpr int kEncoderPort = 2;

// The input card a channel names, null for none.
const Card* inputCardAt(const ControllerState& state, int channel) {
    const Card* c = channel >= 1 ? state.card((channel + 1) / 2) : nullptr;
    return c && c->type != 0 ? c : nullptr;
}

bool onEncoderOutput(const ControllerState& state, int channel) {
    const auto next = state.encoderOutputs.upper_bound(channel);
    return next != state.encoderOutputs.begin() && channel - *std::prev(next) < 4;
}

std::optional<QByteArray> answerFor(const ControllerState& state, const Card* input, int channel,
                                    int msgType) {
    for (int wanted : {channel, -1}) {
        for (const PassThroughRule& rule : state.passThrough) {
            if (rule.slot == wanted && rule.msgType == msgType)
                return rule.answer;
        }
    }
    if (msgType == kAddressQuery && input) {
        const auto& a = input->address;
        const QString ip = QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
        QJsonObject eth{{QStringLiteral("EthId"), 0}, {QStringLiteral("IP"), ip}};
        QJsonObject answer{{QStringLiteral("MsgType"), kAddressQuery + 1},
                           {QStringLiteral("Param"), QJsonArray{eth}}};
        return QJsonDocument(answer).toJson(QJsonDocument::Compact);
    }
    return std::nullopt;
}

Reply passThrough(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 2);
    if (!v || r.fields.size() != 3)
        return refuse();
    const int channel = (*v)[0];
    const int port = (*v)[1];
    const Card* input = inputCardAt(state, channel);
    const bool encoder = onEncoderOutput(state, channel) && (port == kEncoderPort || !input);
    if (!input && !encoder)
        return refuse();
    const QJsonDocument message =
        QJsonDocument::fromJson(QByteArray::fromBase64(r.fields[2].toLatin1()));
    if (!message.isObject())
        return {};  // the card ignores what it cannot read
    const int msgType = message.object().value(QStringLiteral("MsgType")).toInt(-1);
    const auto answer =
        state.codecForward
            ? state.codecForward(channel, port, QByteArray::fromBase64(r.fields[2].toLatin1()))
            : answerFor(state, encoder ? nullptr : input, channel, msgType);
    if (!answer)
        return {};  // a card that does not know the message stays silent
    return withData(r, {dataLine(r.key, QStringList{r.fields[0], r.fields[1],
                                                    QString::fromLatin1(answer->toBase64())})});
}

}  // namespace

void addPassThroughCommands(CommandTable& table) {
    table.add(QStringLiteral("TMSG"), passThrough);
}

}  // namespace vx::emu

// Codec pass-through: a JSON message in Base64 for the codec card in a slot; the card's
// answer comes back the same way. Answers come from the state's table; the address query
// (message type 116) is answered from the card's address when the table has no entry.

#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

#include <QJsonArray>
#include <iterator>
#include <QJsonDocument>
#include <QJsonObject>

namespace vx::emu {

namespace {

constexpr int kAddressQuery = 116;

std::optional<QByteArray> answerFor(const ControllerState& state, int slot, int msgType) {
    for (int wanted : {slot, -1}) {
        for (const PassThroughRule& rule : state.passThrough) {
            if (rule.slot == wanted && rule.msgType == msgType)
                return rule.answer;
        }
    }
    if (msgType == kAddressQuery) {
        const Card* c = state.card(slot);
        const auto& a = c->address;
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
    const Card* c = state.card((*v)[0]);
    // The channels of an encoder output answer for its card too.
    const auto encoder = state.encoderOutputs.upper_bound((*v)[0]);
    const bool encoderChannel =
        encoder != state.encoderOutputs.begin() && (*v)[0] - *std::prev(encoder) < 4;
    if ((!c || c->type == 0) && !encoderChannel)
        return refuse();
    const QJsonDocument message =
        QJsonDocument::fromJson(QByteArray::fromBase64(r.fields[2].toLatin1()));
    if (!message.isObject())
        return {};  // the card ignores what it cannot read
    const int msgType = message.object().value(QStringLiteral("MsgType")).toInt(-1);
    const auto answer =
        state.codecForward
            ? state.codecForward((*v)[0], (*v)[1], QByteArray::fromBase64(r.fields[2].toLatin1()))
            : answerFor(state, (*v)[0], msgType);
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

// Controller and card queries: identity and version, wall groups, card lists and card
// details, network settings, loop-out baud rate and input signal states.

#include "controller_emulator/card_types.h"
#include "controller_emulator/command_table.h"
#include "controller_emulator/reply_text.h"

namespace vx::emu {

namespace {

Reply readId(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, state.id.split(u'-'))});
}

Reply readVersion(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, std::vector<int>{state.version})});
}

// A controller with wall groups reports which of the four are enabled; one without
// groups does not know the word.
Reply readGroups(ControllerState& state, const Request& r) {
    if (!state.groups)
        return refuse();
    std::vector<int> valid;
    for (int i = 0; i < kMaxWalls; ++i)
        valid.push_back(i < state.wallCount && state.walls[size_t(i)].valid ? 1 : 0);
    return withData(r, {dataLine(r.key, valid)});
}

std::vector<int> cardCodes(const ControllerState& state, bool decodersOnly) {
    std::vector<int> codes;
    for (const Card& c : state.cards)
        codes.push_back(!decodersOnly || isDecoderType(c.type) ? cardListCode(c.type) : 0);
    if (decodersOnly) {
        // The codec card list: each preview card in its two positions.
        for (const auto& [slot, card] : state.previewCards) {
            const size_t position = size_t(slot + 1) / 2;
            if (codes.size() < position + 1)
                codes.resize(position + 1, 0);
            codes[position - 1] = kPreviewCardCode;
            codes[position] = kPreviewCardSecondCode;
        }
        for (int channel : state.encoderOutputs) {
            const size_t position = size_t(channel + 1) / 2;
            if (codes.size() < position)
                codes.resize(position, 0);
            codes[position - 1] = kEncoderCardCode;
        }
    }
    return codes;
}

CommandTable::Handler readCardList(bool withKind, bool decodersOnly) {
    return [withKind, decodersOnly](ControllerState& state, const Request& r) -> Reply {
        std::vector<int> values;
        if (withKind)
            values.push_back(state.reportedKind);
        for (int code : cardCodes(state, decodersOnly))
            values.push_back(code);
        return withData(r, {dataLine(r.key, values)});
    };
}

// Older list: triples of type, first slot and the slot after the last of a run of cards of
// one type; the runs the console configured last once it has written some.
Reply readCardRanges(ControllerState& state, const Request& r) {
    std::vector<int> values;
    if (!state.screenSettings.empty()) {
        for (const auto& t : state.screenSettings)
            values.insert(values.end(), t.begin(), t.end());
        return withData(r, {dataLine(r.key, values)});
    }
    for (int slot = 1; slot <= int(state.cards.size());) {
        const int type = state.cards[size_t(slot - 1)].type;
        int end = slot + 1;
        while (end <= int(state.cards.size()) && state.cards[size_t(end - 1)].type == type)
            ++end;
        if (type != 0)
            values.insert(values.end(), {type, slot, end});
        slot = end;
    }
    return withData(r, {dataLine(r.key, values)});
}

// The card in the slot named by the first field, or nullptr.
const Card* slotCard(const ControllerState& state, const Request& r, int fieldCount, int* slot) {
    auto v = numberAt(r.fields, 0);
    if (!v || r.fields.size() != fieldCount)
        return nullptr;
    const Card* c = state.card(*v);
    if (!c || c->type == 0)
        return nullptr;
    *slot = *v;
    return c;
}

Reply readCardVersions(ControllerState& state, const Request& r) {
    int slot = 0;
    const Card* c = slotCard(state, r, 1, &slot);
    if (!c)
        return refuse();
    std::vector<int> v{slot, c->cpu, c->memory, c->flash};
    v.insert(v.end(), c->osVersion.begin(), c->osVersion.end());
    v.insert(v.end(), c->appVersion.begin(), c->appVersion.end());
    v.insert(v.end(), c->firmwareVersion.begin(), c->firmwareVersion.end());
    v.push_back(c->fpgaVersion);
    return withData(r, {dataLine(r.key, v)});
}

Reply readCardAddress(ControllerState& state, const Request& r) {
    int slot = 0;
    const Card* c = slotCard(state, r, 1, &slot);
    if (!c)
        return refuse();
    std::vector<int> v{slot};
    v.insert(v.end(), c->address.begin(), c->address.end());
    return withData(r, {dataLine(r.key, v)});
}

Reply readCardDetails(ControllerState& state, const Request& r) {
    int slot = 0;
    const Card* c = slotCard(state, r, 1, &slot);
    if (!c)
        return refuse();
    std::vector<int> v{slot};
    v.insert(v.end(), c->details.begin(), c->details.end());
    return withData(r, {dataLine(r.key, v)});
}

// A discovery answer: one line per controller, without a closing line, so that a console
// that asks every controller on the network collects one line from each.
Reply readNetwork(ControllerState& state, const Request& r) {
    const NetworkSettings& n = state.network;
    std::vector<int> v(n.ip.begin(), n.ip.end());
    v.insert(v.end(), n.mask.begin(), n.mask.end());
    v.insert(v.end(), n.gateway.begin(), n.gateway.end());
    v.insert(v.end(), n.mac.begin(), n.mac.end());
    return Reply{{dataLine(r.key, v)}};
}

// MAC bytes first, then address, mask and gateway.
Reply writeNetwork(ControllerState& state, const Request& r) {
    auto v = numbers(r.fields, 0, 18);
    if (!v || r.fields.size() != 18)
        return refuse();
    NetworkSettings& n = state.network;
    std::copy_n(v->begin(), 6, n.mac.begin());
    std::copy_n(v->begin() + 6, 4, n.ip.begin());
    std::copy_n(v->begin() + 10, 4, n.mask.begin());
    std::copy_n(v->begin() + 14, 4, n.gateway.begin());
    return done(r);
}

Reply readLoopOutBaud(ControllerState& state, const Request& r) {
    return withData(r, {dataLine(r.key, std::vector<int>{state.loopOutBaud})});
}

Reply writeLoopOutBaud(ControllerState& state, const Request& r) {
    auto v = numberAt(r.fields, 0);
    if (!v || *v <= 0 || r.fields.size() != 1)
        return refuse();
    state.loopOutBaud = *v;
    return done(r);
}

// One value per input channel (two per slot): 1 with a signal, 0 without.
Reply readChannelSignals(ControllerState& state, const Request& r) {
    std::vector<int> v;
    for (int channel = 1; channel <= 2 * int(state.cards.size()); ++channel)
        v.push_back(state.channelSignal(channel) ? 1 : 0);
    return withData(r, {dataLine(r.key, v)});
}

// The console passes the number of the last state it saw; an unchanged state gives only
// the closing line, a changed one its number and one bit per card port, most significant
// bit first, as hexadecimal text.
Reply readSignalStates(ControllerState& state, const Request& r) {
    if (r.fields.size() > 1)
        return refuse();
    const int seen = r.fields.isEmpty() ? 0 : numberAt(r.fields, 0).value_or(0);
    if (seen == state.signalVersion)
        return done(r);
    QByteArray bits;
    int bit = 0;
    for (const Card& c : state.cards) {
        for (bool present : c.inputSignals) {
            if (bit % 8 == 0)
                bits.append('\0');
            if (present)
                bits[bits.size() - 1] = char(uchar(bits.back()) | (0x80 >> (bit % 8)));
            ++bit;
        }
    }
    const QString line = dataLine(r.key, QStringList{QString::number(state.signalVersion),
                                                     QString::fromLatin1(bits.toHex().toUpper())});
    return withData(r, {line});
}

// "1" and the number of input ports of every slot.
Reply readPortCounts(ControllerState& state, const Request& r) {
    std::vector<int> v{1};
    for (const Card& c : state.cards)
        v.push_back(int(c.inputSignals.size()));
    return withData(r, {dataLine(r.key, v)});
}

}  // namespace

void addQueryCommands(CommandTable& table) {
    table.add(QStringLiteral("REID"), readId);
    table.add(QStringLiteral("rdvs"), readVersion);
    table.add(QStringLiteral("rcng"), readGroups);
    table.add(QStringLiteral("rbp0"), [](ControllerState&, const Request& r) { return done(r); });
    table.add(QStringLiteral("rcn5"), readCardList(true, false));
    table.add(QStringLiteral("rcn3"), readCardList(false, false));
    table.add(QStringLiteral("rcn1"), readCardRanges);
    table.add(QStringLiteral("rcn6"), readCardList(true, true));
    table.add(QStringLiteral("rdc1"), readCardVersions);
    table.add(QStringLiteral("rdc2"), readCardAddress);
    table.add(QStringLiteral("rdc3"), readCardDetails);
    table.add(QStringLiteral("rnet"), readNetwork);
    table.add(QStringLiteral("SNET"), writeNetwork);
    table.add(QStringLiteral("rebr"), readLoopOutBaud);
    table.add(QStringLiteral("chbr"), writeLoopOutBaud);
    table.add(QStringLiteral("rcis"), readChannelSignals);
    table.add(QStringLiteral("RIS2"), readSignalStates);
    table.add(QStringLiteral("RIS1"), readPortCounts);
}

}  // namespace vx::emu

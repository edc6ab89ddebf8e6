/*
 * Looks up and edits the emulated controller's plain values, turning the protocol's 1-based slots,
 * ports and channels into vector indexes. The signal, card record and codec address functions
 * reach a card through card(), which gives null for a slot outside the list, and they treat that
 * as nothing to do or no signal. Window edits go through editableWindows(), which picks the open
 * batch or the live wall. The functions at the end parse option text into the state; the two that
 * add cards return false, with a message if asked, before they change anything.
 */
#include "controller_emulator/controller_state.h"

#include <QHostAddress>

#include "controller_emulator/card_types.h"

#include <algorithm>

namespace vx::emu {

OutputTiming outputTiming(int width, int height) {
    if (width == 1920 && height == 1080)
        return {88, 1920, 2200, 44, 0, 4, 1080, 1125, 5, 0};
    // 1280x720 gives totals of 1440 x 751, and the portrait size 1080x1920 gives 1240 x 1961.
    const int verticalTotal = height + (height > width ? 41 : 31);
    return {48, width, width + 160, 32, 0, 3, height, verticalTotal, 10, 0};
}

const Window* Wall::findWindow(int id) const {
    auto it =
        std::find_if(windows.begin(), windows.end(), [id](const Window& w) { return w.id == id; });
    return it == windows.end() ? nullptr : &*it;
}

// The const overload does the search. Casting const away is sound because this overload runs only
// on a wall that is not const.
Window* Wall::findWindow(int id) {
    return const_cast<Window*>(std::as_const(*this).findWindow(id));
}

int Wall::layerOf(int id) const {
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].id == id)
            return int(i) + 1;
    }
    return 0;
}

Card Card::ofType(int type, int slot) {
    Card c;
    c.type = type;
    c.ports = defaultPortCount(type);
    // Each port starts with a signal present; a test that needs a dead input turns it off through
    // setSignal().
    c.inputSignals.assign(size_t(c.ports), true);
    if (type != 0) {
        c.cpu = 800;
        c.memory = 512;
        c.flash = 128;
        c.address = {192, 168, 1, 100 + slot, 255, 255, 255, 0, 192, 168, 1, 1};
        c.version.typeMajor = type;
    }
    return c;
}

std::optional<int> ControllerState::wallOfGroup(int group) const {
    if (group == 0)
        return 0;
    if (group < 1 || group > wallCount)
        return std::nullopt;
    return group - 1;
}

// The caller must pass a zero-based index below kMaxWalls. The reference points into either the
// batch or the live wall, so don't keep it across the start or end of a batch.
std::vector<Window>& ControllerState::editableWindows(int wall) {
    if (batch)
        return (*batch)[size_t(wall)];
    return walls[size_t(wall)].windows;
}

const Card* ControllerState::card(int slot) const {
    if (slot < 1 || slot > int(cards.size()))
        return nullptr;
    return &cards[size_t(slot - 1)];
}

Card* ControllerState::card(int slot) {
    return const_cast<Card*>(std::as_const(*this).card(slot));
}

void ControllerState::setSignal(int slot, int port, bool present) {
    Card* c = card(slot);
    if (!c || port < 1 || port > int(c->inputSignals.size()))
        return;
    // Writing the value a port already has leaves signalVersion alone, so the number moves only on
    // a real change.
    if (c->inputSignals[size_t(port - 1)] != present) {
        c->inputSignals[size_t(port - 1)] = present;
        ++signalVersion;
    }
}

// Channel 5 gives slot 3, port index 0; channel 6 gives slot 3, port index 1. Channel 0 gives slot
// 0, where card() returns null, and the second channel of a one-port card reads as no signal.
bool ControllerState::channelSignal(int channel) const {
    const Card* c = card((channel + 1) / 2);
    const int port = (channel - 1) % 2;
    return c && port < int(c->inputSignals.size()) && c->inputSignals[size_t(port)];
}

QByteArray ControllerState::defaultCardRecord() {
    QByteArray record(714, '\0');
    record[0] = char(0x10);  // 272 as a 16-bit value, low byte first
    record[1] = char(0x01);
    return record;
}

QByteArray ControllerState::cardRecordFor(int channel) const {
    const auto it = cardRecords.find(channel);
    // A stored record goes back exactly as it is; only the default record gets the card's address
    // written in.
    if (it != cardRecords.end())
        return it->second;
    QByteArray record = defaultCardRecord();
    // The card's address, mask and gateway as the card reports them.
    if (const Card* c = card((channel + 1) / 2); c && c->type != 0) {
        // The twelve address, mask and gateway bytes fill record bytes 2 to 13, right after the
        // 16-bit value.
        for (int i = 0; i < 12; ++i)
            record[2 + i] = char(quint8(c->address[size_t(i)]));
    }
    return record;
}

void takeCodecAddress(ControllerState& state, const QString& forward) {
    bool ok = false;
    const int channel = forward.section(u'=', 0, 0).toInt(&ok);
    const QHostAddress host(forward.section(u'=', 1).section(u':', 0, 0));
    Card* c = ok && channel >= 1 ? state.card((channel + 1) / 2) : nullptr;
    if (!c || c->type == 0 || host.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const quint32 v = host.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        c->address[size_t(i)] = int((v >> (24 - 8 * i)) & 0xFF);
}

bool addPreviewCard(ControllerState& state, const QString& item, QString* error) {
    bool ok = false;
    const int slot = item.section(u'=', 0, 0).toInt(&ok);
    const QHostAddress host(item.section(u'=', 1));
    if (!ok || slot < 1 || slot > 253 || slot % 2 == 0 ||
        host.protocol() != QAbstractSocket::IPv4Protocol) {
        if (error)
            *error = QStringLiteral("--preview-card needs an odd SLOT (1..253)=IPv4 address: %1")
                         .arg(item);
        return false;
    }
    PreviewCard card;
    const quint32 v = host.toIPv4Address();
    for (int i = 0; i < 4; ++i) {
        card.address[size_t(i)] = int((v >> (24 - 8 * i)) & 0xFF);
        card.address[size_t(4 + i)] = i < 3 ? 255 : 0;
        card.address[size_t(8 + i)] = i < 3 ? card.address[size_t(i)] : 1;
    }
    // A second item for the same slot replaces the first.
    state.previewCards[slot] = card;
    return true;
}

bool addEncoderOutput(ControllerState& state, const QString& item, QString* error) {
    bool ok = false;
    const int channel = item.toInt(&ok);
    // Outputs come in blocks of four channels, so 5 passes (5 % 4 is 1) and 6 is refused.
    if (!ok || channel < 1 || channel > 253 || channel % 4 != 1) {
        if (error)
            *error = QStringLiteral("--encoder-card needs a first channel 1, 5, 9, ... 253: %1")
                         .arg(item);
        return false;
    }
    state.encoderOutputs.insert(channel);
    return true;
}

}  // namespace vx::emu

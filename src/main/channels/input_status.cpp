/*
 * Turns the controller's status replies into a signal status on each channel entry. A reply goes
 * through onReply() to walkInputStatusBits(), which assigns the bits to inputs, and then to
 * applyInputStatus(), which writes them to the list. The walk relies on the card counts given to
 * reset(), so these must match the connected controller. Between replies, poll() asks for the next
 * query and drops statuses that have grown too old.
 */
#include "main/channels/input_status.h"

#include "main/channels/channel_list.h"

namespace vx {

namespace {

// Hands out the bits in order, the highest bit of each byte first: index 10 is byte 1, mask 0x20.
class BitReader {
public:
    explicit BitReader(QByteArrayView bytes) : bytes_(bytes) {}

    void take(int channel, int subChannel, std::vector<InputStatusBit>& out) {
        const qsizetype byte = index_ / 8;
        if (byte < bytes_.size()) {
            const auto value = static_cast<quint8>(bytes_[byte]);
            out.push_back({channel, subChannel, (value & (0x80 >> (index_ % 8))) != 0});
        }
        // Moves on even past the end of the data, where no bit is stored.
        ++index_;
    }
    void skip(int count) { index_ += count; }

private:
    QByteArrayView bytes_;
    qint64 index_ = 0;
};

}  // namespace

std::vector<InputStatusBit> walkInputStatusBits(const QList<int>& cardPortCounts, int deviceKind,
                                                QByteArrayView states) {
    std::vector<InputStatusBit> out;
    BitReader bits(states);
    for (qsizetype j = 0; j < cardPortCounts.size(); ++j) {
        const int n = cardPortCounts[j];
        // Each slot owns two channel numbers, used or not: slot 0 has 1 and 2, slot 2 has 5 and 6.
        // An empty slot takes no bits but still keeps its numbers.
        const int c1 = static_cast<int>(2 * j + 1);
        const int c2 = c1 + 1;
        if (n <= 0)
            continue;
        if (n <= 2) {
            bits.take(c1, 0, out);
            if (n == 2)
                bits.take(c2, 0, out);
        } else if (n % 2 == 1) {
            if (deviceKind == 3 && n == 9) {
                for (int s = 1; s <= 9; ++s)
                    bits.take(c1, s, out);
            } else {
                // The bits have to be passed over, or those of the following cards would go to the
                // wrong inputs.
                bits.skip(n);
            }
        } else if (deviceKind == 3 && (n == 4 || n == 16)) {
            for (int s = 1; s <= n; ++s)
                bits.take(c1, s, out);
        } else {
            // Half of the inputs belong to each channel: a count of 8 gives sub-channels 1 to 4 of
            // the first, then 1 to 4 of the second.
            for (int s = 1; s <= n / 2; ++s)
                bits.take(c1, s, out);
            for (int s = 1; s <= n / 2; ++s)
                bits.take(c2, s, out);
        }
    }
    return out;
}

void applyInputStatus(ChannelList& list, const std::vector<InputStatusBit>& bits) {
    // Cleared first, so that an entry for which the reply has no bit ends at 0 and not at its
    // former status.
    for (const auto& e : list.channels())
        e->signalStatus = 0;
    for (const InputStatusBit& bit : bits) {
        ChannelData* e = list.findChannel(bit.channel, bit.subChannel);
        if (e && e->signalType == SignalType::DECODERII && e->subChannel == 1 && e->parent) {
            const WndMode mode = e->parent->getDecoderMode();
            if (mode == WndMode::wmSingle || mode == WndMode::wmSingleCycle)
                e = e->parent;
        }
        if (e)
            e->signalStatus = bit.present ? 1 : 2;
    }
}

void InputStatusMonitor::reset(bool enabled, QList<int> cardPortCounts) {
    enabled_ = enabled;
    cardPortCounts_ = std::move(cardPortCounts);
    lastValue_ = 0;
    lastReplyMs_.reset();
}

InputStatusMonitor::Poll InputStatusMonitor::poll(bool pollingOn, qint64 nowMs, ChannelList& list) {
    Poll p;
    if (!enabled_ || !pollingOn)
        return p;
    p.query = true;
    // With the limit at 17500 ms, a reply exactly that old still counts. Dropping the reply time
    // makes the clearing happen once, not on every later tick.
    if (lastReplyMs_ && nowMs - *lastReplyMs_ > kStaleAfterMs) {
        lastReplyMs_.reset();
        lastValue_ = 0;
        for (const auto& e : list.channels())
            e->signalStatus = 0;
        p.cleared = true;
    }
    return p;
}

bool InputStatusMonitor::onReply(quint32 value, const std::optional<QByteArray>& states,
                                 qint64 nowMs, int deviceKind, ChannelList& list) {
    // Noted before the states are checked: a reply without states also shows that the controller
    // answers, and so keeps the present statuses from going stale.
    lastReplyMs_ = nowMs;
    if (!states)
        return false;
    lastValue_ = value;
    applyInputStatus(list, walkInputStatusBits(cardPortCounts_, deviceKind, *states));
    return true;
}

}  // namespace vx

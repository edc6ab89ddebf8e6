#pragma once
// Signal presence of the controller's inputs. The controller answers a status query with a
// number and a bit string; the bits are read most significant first, card by card, in an
// order that depends on how many inputs each card reports and on the controller kind. The
// monitor keeps the last reply's number and time and clears every status when replies stop
// for 17.5 s.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <vector>

namespace vx {

class ChannelList;

// One status bit: the input it belongs to and whether it is set (signal present).
struct InputStatusBit {
    int channel = 0;
    int subChannel = 0;
    bool present = false;
    bool operator==(const InputStatusBit&) const = default;
};

// The bits of `states` for the cards' input counts, in order. Bits past the end of
// `states` are left out; cards whose count has no known layout skip their bits.
std::vector<InputStatusBit> walkInputStatusBits(const QList<int>& cardPortCounts, int deviceKind,
                                                QByteArrayView states);

// Sets every entry's status to 0, then 1 (present) or 2 (no signal) for each bit whose
// entry exists. A DECODERII sub-channel 1 whose main entry shows one source (mode 0 or 5)
// reports for the main entry.
void applyInputStatus(ChannelList& list, const std::vector<InputStatusBit>& bits);

class InputStatusMonitor {
public:
    static constexpr int kPollIntervalMs = 5000;
    // Replies older than 3.5 poll intervals count as lost.
    static constexpr qint64 kStaleAfterMs = kPollIntervalMs * 7 / 2;

    // After a connection: on when the controller reports input status, with the input count
    // of every card slot.
    void reset(bool enabled, QList<int> cardPortCounts);
    bool enabled() const { return enabled_; }
    const QList<int>& cardPortCounts() const { return cardPortCounts_; }
    quint32 lastValue() const { return lastValue_; }
    std::optional<qint64> lastReplyMs() const { return lastReplyMs_; }

    struct Poll {
        bool query = false;    // queue a status query with lastValue()
        bool cleared = false;  // every status went back to 0: refresh the channel nodes
    };
    // The poll timer's tick (`pollingOn`: the operator's switch).
    Poll poll(bool pollingOn, qint64 nowMs, ChannelList& list);
    // A status reply; nullopt states for a reply that carries none (the statuses stay).
    // True when the statuses were replaced (refresh the channel nodes).
    bool onReply(quint32 value, const std::optional<QByteArray>& states, qint64 nowMs,
                 int deviceKind, ChannelList& list);

private:
    bool enabled_ = false;
    QList<int> cardPortCounts_;
    quint32 lastValue_ = 0;
    std::optional<qint64> lastReplyMs_;
};

}  // namespace vx

/*
 * Keeps a bounded list of commands whose answers are outstanding and matches arriving answers to
 * them. Entries are appended at the back, so a front-to-back search meets the oldest match first.
 * settle finds an entry by connection, by name or by neither, then passes its id to settleId,
 * which counts it down. The lookup skips entries past their deadline, but they stay in the list
 * until expire or another removal takes them.
 */
#include "foundation/device/owed_answers.h"

#include <algorithm>

namespace vx {

bool sameAnswerName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

quint64 OwedAnswers::owe(Owed owed) {
    // A zero capacity has to leave here, since size() >= 0 would hold for ever in the loop below
    // and pop an empty deque.
    if (owed.answers <= 0 || capacity_ == 0)
        return 0;
    while (owed_.size() >= capacity_)
        owed_.pop_front();
    // Counting starts at 1, which keeps 0 free to mean "not entered".
    owed.id = ++next_;
    owed_.push_back(std::move(owed));
    return owed_.back().id;
}

std::deque<OwedAnswers::Owed>::const_iterator OwedAnswers::find(QByteArrayView names,
                                                                quint64 connection,
                                                                qint64 nowMs) const {
    const auto live = [nowMs](const Owed& o) { return nowMs < o.until; };
    if (connection != 0) {
        // A connection carries the answers of what went on it only.
        return std::find_if(owed_.begin(), owed_.end(), [&](const Owed& o) {
            return o.connection == connection && live(o);
        });
    }
    if (names.isEmpty()) {
        return std::find_if(owed_.begin(), owed_.end(),
                            [&](const Owed& o) { return o.connection == 0 && live(o); });
    }
    return std::find_if(owed_.begin(), owed_.end(), [&](const Owed& o) {
        return o.connection == 0 && live(o) && sameAnswerName(o.names, names);
    });
}

const OwedAnswers::Owed* OwedAnswers::wouldSettle(QByteArrayView names, quint64 connection,
                                                  qint64 nowMs) const {
    const auto it = find(names, connection, nowMs);
    // The pointer refers into the deque, so it must not be kept across a call that removes
    // entries.
    return it == owed_.end() ? nullptr : &*it;
}

std::optional<OwedAnswers::Owed> OwedAnswers::settle(QByteArrayView names, quint64 connection,
                                                     qint64 nowMs) {
    const auto found = find(names, connection, nowMs);
    if (found == owed_.end())
        return std::nullopt;
    return settleId(found->id);
}

std::optional<OwedAnswers::Owed> OwedAnswers::settleId(quint64 id) {
    const auto it =
        std::find_if(owed_.begin(), owed_.end(), [id](const Owed& o) { return o.id == id; });
    if (it == owed_.end())
        return std::nullopt;
    --it->answers;
    // Copied before the erase, which would invalidate the iterator. An entry owing 2 comes back
    // with 1 and stays; one owing 1 comes back with 0 and goes.
    Owed settled = *it;
    if (it->answers <= 0)
        owed_.erase(it);
    return settled;
}

std::vector<OwedAnswers::Owed> OwedAnswers::forgetIf(const std::function<bool(const Owed&)>& drop) {
    std::vector<Owed> gone;
    std::erase_if(owed_, [&](const Owed& o) {
        if (!drop(o))
            return false;
        gone.push_back(o);
        return true;
    });
    return gone;
}

std::vector<OwedAnswers::Owed> OwedAnswers::expire(qint64 nowMs) {
    // The exact opposite of the test in find: with `until` 5000, an answer at 4999 still settles
    // the entry, and at 5000 it has expired.
    return forgetIf([nowMs](const Owed& o) { return nowMs >= o.until; });
}

std::vector<OwedAnswers::Owed> OwedAnswers::clear() {
    std::vector<Owed> gone(owed_.begin(), owed_.end());
    owed_.clear();
    return gone;
}

int OwedAnswers::answersOwed(const std::function<bool(const Owed&)>& count) const {
    int n = 0;
    for (const Owed& o : owed_) {
        if (!count || count(o))
            n += o.answers;
    }
    return n;
}

const OwedAnswers::Owed* OwedAnswers::oldest(const std::function<bool(const Owed&)>& pick) const {
    for (const Owed& o : owed_) {
        if (!pick || pick(o))
            return &o;
    }
    return nullptr;
}

}  // namespace vx

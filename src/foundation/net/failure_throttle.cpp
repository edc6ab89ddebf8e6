/*
 * Keeps a record per address with its failures in a row and the time its wait ends, and beside
 * them the times of recent failures from all addresses together. A caller asks holdOf() before it
 * checks an attempt and then reports the result through failed() or succeeded(), since waits grow
 * and end by those reports. The counts stay in the record, under one mutex, until takeSummary()
 * hands them out and sets them to zero.
 */
#include "foundation/net/failure_throttle.h"

#include <QMutexLocker>

#include <algorithm>
#include <tuple>

namespace vx::net {
namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

}  // namespace

QString peerAddressText(const QHostAddress& peer) {
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

FailureThrottle::FailureThrottle() : FailureThrottle(Limits{}) {}

FailureThrottle::FailureThrottle(Limits limits, const MonotonicClock& clock)
    : limits_(limits), clock_(clock) {}

// Finds or makes the record. The caller holds the mutex and must not use the reference after
// another insertion into records_. A long pause clears the failures in a row once no wait is
// running; the summary counts stay.
FailureThrottle::Record& FailureThrottle::recordOf(const QString& address, qint64 now) {
    auto at = records_.find(address);
    if (at != records_.end()) {
        if (now - at->lastAttempt > limits_.forgetMs && at->until <= now) {
            at->failuresInRow = 0;
            at->until = 0;
        }
        return *at;
    }
    if (records_.size() >= limits_.maxAddresses) {
        // Room for the new one: an address that waits is kept longest (its wait is what
        // slows a guesser), then one that owes the summary counts; the quietest goes first.
        const auto rank = [now](const Record& r) {
            // false sorts before true, so the smallest tuple is an address with no wait, nothing
            // to report and the oldest attempt.
            return std::tuple(r.until > now, r.failures + r.refused + r.unchecked > 0, r.lastAttempt);
        };
        auto gone = records_.begin();
        for (auto it = records_.begin(); it != records_.end(); ++it) {
            if (rank(*it) < rank(*gone))
                gone = it;
        }
        // Comes before the erase, which invalidates gone.key(). An address left in the list would
        // keep hasSummary() true with nothing to hand out.
        summaryOrder_.removeOne(gone.key());
        records_.erase(gone);
    }
    Record& made = records_[address];
    made.lastAttempt = now;
    return made;
}

void FailureThrottle::noteForSummary(const QString& address) {
    if (!summaryOrder_.contains(address))
        summaryOrder_.append(address);
}

FailureThrottle::Hold FailureThrottle::holdOf(const QHostAddress& peer) {
    const QString address = peerAddressText(peer);
    const qint64 now = clock_.nowMs();
    QMutexLocker lock(&mutex_);
    while (!recentFailures_.isEmpty() && now - recentFailures_.first() >= kMinuteMs)
        recentFailures_.removeFirst();
    qint64 own = 0;
    if (const auto at = records_.constFind(address); at != records_.constEnd())
        own = at->until;
    qint64 everyone = 0;
    // failed() keeps at most maxFailuresPerMinute times, so the wait ends when the oldest kept one
    // turns a minute old: oldest at 10000 ms and now 25000 gives an end at 70000, a wait of 45000
    // ms.
    if (recentFailures_.size() >= limits_.maxFailuresPerMinute && !succeededOnce_.contains(address))
        everyone = recentFailures_.first() + kMinuteMs;
    const qint64 until = std::max(own, everyone);
    if (until <= now)
        return {};
    Record& r = recordOf(address, now);
    ++r.refused;
    noteForSummary(address);
    return {until - now, everyone > own};
}

void FailureThrottle::failed(const QHostAddress& peer) {
    const QString address = peerAddressText(peer);
    const qint64 now = clock_.nowMs();
    QMutexLocker lock(&mutex_);
    Record& r = recordOf(address, now);
    r.lastAttempt = now;
    ++r.failures;
    ++r.failuresInRow;
    if (r.failuresInRow > limits_.freeFailures) {
        // With the default limits the 4th failure in a row waits 1000 ms (0 doublings), the 5th
        // 2000, the 12th 256000; the 13th would get 512000 and is cut to 300000. Without the cap
        // of 30 a long row would shift past the width of the integer.
        const int doublings = std::min(r.failuresInRow - limits_.freeFailures - 1, 30);
        const qint64 delay = std::min(limits_.maxDelayMs, limits_.firstDelayMs << doublings);
        r.until = now + delay;
    }
    noteForSummary(address);
    recentFailures_.append(now);
    while (recentFailures_.size() > limits_.maxFailuresPerMinute)
        recentFailures_.removeFirst();
}

void FailureThrottle::succeeded(const QHostAddress& peer) {
    const QString address = peerAddressText(peer);
    const qint64 now = clock_.nowMs();
    QMutexLocker lock(&mutex_);
    if (succeededOnce_.size() < limits_.maxAddresses)
        succeededOnce_.insert(address);
    const auto at = records_.find(address);
    if (at == records_.end())
        return;
    // The summary counts are left alone, so failures before a success are still reported.
    at->failuresInRow = 0;
    at->until = 0;
    at->lastAttempt = now;
}

void FailureThrottle::refusedUnchecked(const QHostAddress& peer) {
    const QString address = peerAddressText(peer);
    const qint64 now = clock_.nowMs();
    QMutexLocker lock(&mutex_);
    ++recordOf(address, now).unchecked;
    noteForSummary(address);
}

QList<FailureThrottle::Summary> FailureThrottle::takeSummary() {
    const qint64 now = clock_.nowMs();
    QMutexLocker lock(&mutex_);
    QList<Summary> out;
    for (const QString& address : std::as_const(summaryOrder_)) {
        const auto at = records_.find(address);
        if (at == records_.end())
            continue;
        out.append({address, at->failures, at->refused, at->unchecked,
                    std::max<qint64>(0, at->until - now)});
        at->failures = 0;
        at->refused = 0;
        at->unchecked = 0;
    }
    summaryOrder_.clear();
    return out;
}

bool FailureThrottle::hasSummary() const {
    QMutexLocker lock(&mutex_);
    return !summaryOrder_.isEmpty();
}

}  // namespace vx::net

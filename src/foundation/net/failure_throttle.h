#pragma once
// Slows callers that guess at a secret (the sync secret, the access key) and keeps what they
// did for a summary in the log instead of a line per attempt.
//
// Per address: the first freeFailures failures in a row cost nothing (an operator mistypes);
// after each further one the address waits before its next attempt is checked, firstDelayMs
// doubled with every failure up to maxDelayMs. A success forgets the address's failures, and
// so does forgetMs without an attempt. Across all addresses: once maxFailuresPerMinute
// failures came within a minute, an address that has not succeeded since the throttle began
// waits out that minute too, so many addresses together guess no faster. An attempt made
// while its address waits is refused without a check (and counted). At most maxAddresses are
// kept; the quietest ones are forgotten first.
//
// Safe to use from any thread.

#include "foundation/device/monotonic_clock.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

namespace vx::net {

class FailureThrottle {
public:
    struct Limits {
        int freeFailures = 3;
        qint64 firstDelayMs = 1000;
        qint64 maxDelayMs = 5 * 60 * 1000;
        qint64 forgetMs = 30 * 60 * 1000;
        int maxFailuresPerMinute = 30;
        int maxAddresses = 4096;
    };

    FailureThrottle();
    explicit FailureThrottle(Limits limits, const MonotonicClock& clock = steadyClock());

    // 0 when an attempt from `peer` may be checked now; else the milliseconds it still waits
    // (the attempt is counted as refused).
    qint64 waitBefore(const QHostAddress& peer) { return holdOf(peer).ms; }
    // The same, and why: `everyone` when the address waits only because of the failures from
    // all addresses together (it failed too few times itself to wait that long).
    struct Hold {
        qint64 ms = 0;
        bool everyone = false;
    };
    Hold holdOf(const QHostAddress& peer);
    // The attempt's check failed / succeeded.
    void failed(const QHostAddress& peer);
    void succeeded(const QHostAddress& peer);
    // A call refused with nothing to check (no key from an address not allowed): counted for
    // the summary only.
    void refusedUnchecked(const QHostAddress& peer);

    // What an address did since the last summary.
    struct Summary {
        QString address;
        int failures = 0;  // attempts checked and failed
        int refused = 0;   // attempts refused while the address waited
        int unchecked = 0; // calls refused with nothing to check
        qint64 waitMs = 0; // how long it waits from now
    };
    // The addresses that failed or were refused since the last call, in the order they first
    // did; their counts start again.
    QList<Summary> takeSummary();
    // Whether takeSummary() has anything.
    bool hasSummary() const;

    const Limits& limits() const { return limits_; }

private:
    struct Record {
        int failuresInRow = 0;
        qint64 lastAttempt = 0;
        qint64 until = 0;  // no attempt is checked before this time
        int failures = 0;  // since the last summary
        int refused = 0;
        int unchecked = 0;
    };
    Record& recordOf(const QString& address, qint64 now);
    void noteForSummary(const QString& address);

    Limits limits_;
    const MonotonicClock& clock_;
    mutable QMutex mutex_;
    QHash<QString, Record> records_;
    QSet<QString> succeededOnce_;  // addresses that proved the secret (bounded like records_)
    QList<QString> summaryOrder_;
    QList<qint64> recentFailures_;  // times of the failures of the last minute, oldest first
};

// An address as the logs write it: an IPv4-mapped IPv6 address as its IPv4 address.
QString peerAddressText(const QHostAddress& peer);

}  // namespace vx::net

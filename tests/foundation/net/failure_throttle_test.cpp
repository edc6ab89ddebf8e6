#include "foundation/net/failure_throttle.h"

#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>

namespace vx::net {
namespace {

using test::ManualClock;

const QHostAddress kGuesser(QStringLiteral("127.0.95.66"));
const QHostAddress kOther(QStringLiteral("127.0.95.67"));

// The first failures in a row are free; then the address waits, twice as long after every
// further failure, up to the longest wait. Refused attempts are counted, not checked.
TEST(FailureThrottle, SlowsAnAddressMoreWithEveryFailureAfterTheFreeOnes) {
    ManualClock clock;
    FailureThrottle::Limits l;
    l.freeFailures = 3;
    l.firstDelayMs = 1000;
    l.maxDelayMs = 8000;
    FailureThrottle throttle(l, clock);
    const qint64 expected[] = {0, 0, 0, 1000, 2000, 4000, 8000, 8000};
    for (qint64 wait : expected) {
        ASSERT_EQ(throttle.waitBefore(kGuesser), 0);
        throttle.failed(kGuesser);
        EXPECT_EQ(throttle.waitBefore(kGuesser), wait);
        EXPECT_EQ(throttle.waitBefore(kOther), 0);  // another address is not slowed
        clock.advance(wait);
    }
    const QList<FailureThrottle::Summary> summary = throttle.takeSummary();
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary[0].address, QStringLiteral("127.0.95.66"));
    EXPECT_EQ(summary[0].failures, 8);
    EXPECT_EQ(summary[0].refused, 5);  // the attempts asked about while waiting
    EXPECT_TRUE(throttle.takeSummary().isEmpty());
    // An IPv4-mapped caller is the same address.
    throttle.failed(QHostAddress(QStringLiteral("::ffff:127.0.95.66")));
    EXPECT_EQ(throttle.waitBefore(kGuesser), 8000);
}

// A success, or a long quiet, forgets the failures in a row.
TEST(FailureThrottle, ASuccessOrQuietForgetsTheFailures) {
    ManualClock clock;
    FailureThrottle::Limits l;
    l.freeFailures = 1;
    l.forgetMs = 60000;
    FailureThrottle throttle(l, clock);
    throttle.failed(kGuesser);
    throttle.failed(kGuesser);
    EXPECT_GT(throttle.waitBefore(kGuesser), 0);
    throttle.succeeded(kGuesser);
    EXPECT_EQ(throttle.waitBefore(kGuesser), 0);
    throttle.failed(kGuesser);
    EXPECT_EQ(throttle.waitBefore(kGuesser), 0);  // the first of a new row is free again

    throttle.failed(kOther);
    throttle.failed(kOther);
    const qint64 wait = throttle.waitBefore(kOther);
    ASSERT_GT(wait, 0);
    clock.advance(wait + 60001);
    throttle.failed(kOther);
    EXPECT_EQ(throttle.waitBefore(kOther), 0);
}

// Many addresses together guess no faster: beyond the failures a minute allows, every
// address that never succeeded waits for the minute; one that did is not held.
TEST(FailureThrottle, ManyAddressesTogetherAreHeldByTheMinutesBound) {
    ManualClock clock;
    FailureThrottle::Limits l;
    l.freeFailures = 100;
    l.maxFailuresPerMinute = 10;
    FailureThrottle throttle(l, clock);
    const QHostAddress friendly(QStringLiteral("127.0.95.2"));
    throttle.succeeded(friendly);
    for (int i = 0; i < 10; ++i) {
        const QHostAddress a(QStringLiteral("127.0.96.%1").arg(i + 1));
        ASSERT_EQ(throttle.waitBefore(a), 0) << i;
        throttle.failed(a);
        clock.advance(1000);
    }
    const QHostAddress fresh(QStringLiteral("127.0.97.1"));
    EXPECT_EQ(throttle.waitBefore(fresh), 60000 - 10000);
    EXPECT_EQ(throttle.waitBefore(friendly), 0);
    clock.advance(50000);
    EXPECT_EQ(throttle.waitBefore(fresh), 0);
}

// A flood of addresses keeps a bounded record, keeping those that wait.
TEST(FailureThrottle, KeepsABoundedRecordOfAddresses) {
    ManualClock clock;
    FailureThrottle::Limits l;
    l.freeFailures = 0;
    l.maxAddresses = 64;
    l.maxFailuresPerMinute = 1000000;
    FailureThrottle throttle(l, clock);
    throttle.failed(kGuesser);
    (void)throttle.takeSummary();
    for (int i = 0; i < 5000; ++i)
        throttle.refusedUnchecked(QHostAddress(quint32(0x0A000000u + quint32(i))));
    EXPECT_LE(throttle.takeSummary().size(), 64);
    EXPECT_GT(throttle.waitBefore(kGuesser), 0);
}

}  // namespace
}  // namespace vx::net

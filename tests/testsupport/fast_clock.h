#pragma once
// The steady clock run `factor` times as fast, for a device manager whose time-outs (three
// sends, a read that gets nothing) should pass quickly while its peers answer at once.

#include "foundation/device/monotonic_clock.h"

namespace vx::test {

class FastClock final : public MonotonicClock {
public:
    explicit FastClock(qint64 factor) : factor_(factor) {}
    qint64 nowMs() const override { return steady_.nowMs() * factor_; }

private:
    SteadyClock steady_;
    qint64 factor_;
};

}  // namespace vx::test

#pragma once
// A clock that moves only when the test says so.

#include "foundation/device/monotonic_clock.h"

namespace vx::test {

class ManualClock final : public MonotonicClock {
public:
    qint64 nowMs() const override { return now_; }
    void advance(qint64 ms) { now_ += ms; }

private:
    qint64 now_ = 1'000'000;
};

}  // namespace vx::test

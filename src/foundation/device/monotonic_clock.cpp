/*
 * Hands every caller the same clock, built at the first call.
 */
#include "foundation/device/monotonic_clock.h"

namespace vx {

MonotonicClock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace vx

#pragma once
// Waiting in a test for the device manager's queue to go idle without its blocking API: the
// test turns its event loop until the asynchronous idle wait answers (as the console's own
// paths wait), so the test never counts as a blocking call on the window's thread.

#include "foundation/device/device_magr.h"
#include "testsupport/event_wait.h"

#include <memory>
#include <optional>

namespace vx::test {

// Whether the queue went idle within `timeoutMs` of the manager's clock (what waitIdle
// answers). The event loop turns at most a minute beyond that, for a clock a test holds.
inline bool drainDevice(DeviceMagr& magr, int timeoutMs = 10000) {
    auto idle = std::make_shared<std::optional<bool>>();
    magr.waitIdleLater(timeoutMs, [idle](bool value) { *idle = value; });
    pumpUntil([idle] { return idle->has_value(); }, timeoutMs + 60000);
    return idle->value_or(false);
}

}  // namespace vx::test

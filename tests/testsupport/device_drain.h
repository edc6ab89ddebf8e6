#pragma once
// Waiting in a test for the device manager's queue to go idle without its blocking API: the
// test turns its event loop until the asynchronous idle wait answers (as the console's own
// paths wait), so the test never counts as a blocking call on the window's thread.

#include "foundation/device/device_magr.h"
#include "testsupport/event_wait.h"

#include "foundation/device/device_jobs.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace vx::test {

// Whether the queue went idle within `timeoutMs` of the manager's clock (what waitIdle
// answers). The event loop turns at most a minute beyond that, for a clock a test holds.
inline bool drainDevice(DeviceMagr& magr, int timeoutMs = 10000) {
    auto idle = std::make_shared<std::optional<bool>>();
    magr.waitIdleLater(timeoutMs, [idle](bool value) { *idle = value; });
    pumpUntil([idle] { return idle->has_value(); }, timeoutMs + 60000);
    return idle->value_or(false);
}

// Runs `sequence` (code over a ControllerChannel: blocking calls such as a command family's
// reads) on the device manager's worker (DeviceJobs), as the console runs its read sequences,
// so the test's own thread never makes a blocking device call. Start it, let the test drive
// the peers meanwhile, then wait for its value.
template <typename Sequence>
class DeviceWorkerRun {
public:
    using Result = std::invoke_result_t<Sequence, ControllerChannel&>;
    using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;

    DeviceWorkerRun(DeviceMagr& magr, Sequence sequence) : value_(std::make_shared<std::optional<Value>>()) {
        auto value = value_;
        if constexpr (std::is_void_v<Result>)
            magr.jobs().run(std::move(sequence), [value] { *value = true; });
        else
            magr.jobs().run(std::move(sequence), [value](Result r) { *value = std::move(r); });
    }
    bool finished() const { return value_->has_value(); }
    // Turns the event loop until the sequence returned (at most `timeoutMs`); its value,
    // nothing when it did not return in time.
    std::optional<Value> wait(int timeoutMs = 120000) {
        pumpUntil([this] { return finished(); }, timeoutMs);
        return *value_;
    }

private:
    std::shared_ptr<std::optional<Value>> value_;
};

// Runs the sequence on the worker and waits for its value (see DeviceWorkerRun).
template <typename Sequence>
auto onDeviceWorker(DeviceMagr& magr, Sequence sequence, int timeoutMs = 120000) {
    return DeviceWorkerRun<Sequence>(magr, std::move(sequence)).wait(timeoutMs);
}

}  // namespace vx::test

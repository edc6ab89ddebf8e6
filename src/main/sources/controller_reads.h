#pragma once
// A controller read of a main-window path, off the window's thread: the read sequence (the
// command families' own code over the channel it is given) runs on the device manager's
// shared worker, one sequence after another; while it runs the window's busy counter is held
// (timers and list refreshes skip their work); its value comes back to a completion on the
// window's thread, which runs only while `receiver` exists. The sequence touches only the
// channel and the values copied into it.

#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "main/context/main_context.h"

#include <memory>
#include <utility>

namespace vx {

// The worker of `channel`: the device manager's shared one when the channel is the device
// manager, else `own` (made on first use) over the channel, whose blocking calls then run
// where the channel has them (scripted test channels).
inline DeviceJobs& controllerJobs(ControllerChannel& channel, std::unique_ptr<DeviceJobs>& own) {
    if (auto* magr = dynamic_cast<DeviceMagr*>(&channel))
        return magr->jobs();
    if (!own)
        own = std::make_unique<DeviceJobs>(channel, nullptr);
    return *own;
}

// Runs `sequence` (returning a value) on `jobs`; `done` gets the value on the window's thread
// while `receiver` (a child of the window that owns `context`) exists. `context`'s busy
// counter is held until then.
template <typename Sequence, typename Done>
void readController(DeviceJobs& jobs, MainContext& context, QObject* receiver, Sequence sequence,
                    Done done) {
    context.beginBusy();
    jobs.run(
        std::move(sequence),
        [&context, done = std::move(done)](auto value) mutable {
            context.endBusy();
            done(std::move(value));
        },
        receiver);
}

}  // namespace vx

#pragma once
// A one-shot timer with which a panel protocol sends a follow-up command later (a second
// power-on, a screen refresh). Protocol objects take theirs from one factory, which tests
// replace with timers on a manual clock.

#include <functional>
#include <memory>

namespace vx {

class FollowUpTimer {
public:
    virtual ~FollowUpTimer() = default;
    // Starts the timer afresh; `fire` runs once when `ms` have passed, unless stopped.
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using FollowUpTimerFactory = std::function<std::unique_ptr<FollowUpTimer>()>;

// A timer from the installed factory (none installed: a timer of the event loop).
std::unique_ptr<FollowUpTimer> makeFollowUpTimer();
// Installs a factory; an empty one brings back the event loop's timers.
void setFollowUpTimerFactory(FollowUpTimerFactory factory);

}  // namespace vx

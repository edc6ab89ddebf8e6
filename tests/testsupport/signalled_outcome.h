#pragma once
// Starting something that tells its outcome by a signal carrying a bool, at once or later
// through the event loop, and waiting for that outcome.

#include <QSignalSpy>

namespace vx::test {

// Runs `start` and returns the bool of the first `signal` of `object` that follows; false when
// none came within timeoutMs.
template <typename Object, typename Signal, typename Start>
bool signalledOutcome(Object* object, Signal signal, Start start, int timeoutMs = 60000) {
    QSignalSpy spy(object, signal);
    start();
    if (spy.isEmpty() && !spy.wait(timeoutMs))
        return false;
    return spy.first().first().toBool();
}

}  // namespace vx::test

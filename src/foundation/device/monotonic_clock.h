#pragma once
// A 64-bit monotonic millisecond clock behind an interface, so the send queue and the link
// waits can be driven by a manual clock in tests. Every time-out of the controller link is
// measured with it (no 32-bit tick counts that wrap).

#include <QElapsedTimer>
#include <QtGlobal>

namespace vx {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual qint64 nowMs() const = 0;
};

// The system's steady clock (QElapsedTimer), started when the object is made.
class SteadyClock final : public MonotonicClock {
public:
    SteadyClock() { timer_.start(); }
    qint64 nowMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

// One process-wide steady clock.
MonotonicClock& steadyClock();

}  // namespace vx

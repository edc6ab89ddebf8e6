// Small pieces the benchmark programs share: the wire time of serial bytes, a bounded wait on
// the Qt event loop and the CPU time this process used.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>
#include <ctime>
#include <functional>

namespace vx::bench {

// Time on the wire at the given baud rate: start bit, eight data bits, stop bit per byte.
inline double wireSeconds(qsizetype bytes, int baud) {
    return double(bytes) * 10.0 / baud;
}

// Runs the event loop until the condition holds; false after five seconds.
inline bool spinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// How long `fn` took, in milliseconds.
inline double msOf(const std::function<void()>& fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU seconds this process has used, all its threads together.
inline double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

}  // namespace vx::bench

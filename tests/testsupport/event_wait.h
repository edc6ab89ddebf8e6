#pragma once
// Waiting in tests for what the event loop brings: the loop turns in short, bounded passes
// until a condition holds or the time is up.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace vx::test {

// Turns the event loop until the condition holds, at most timeoutMs; whether it held.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

}  // namespace vx::test

#pragma once
// Waiting in tests for what the event loop brings: the loop turns in short, bounded passes
// until a condition holds or the time is up.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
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

// Turns the event loop of this level (deferred deletions included) until the condition holds or
// the time is up; whether it held.
template <typename Condition>
bool eventually(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace vx::test

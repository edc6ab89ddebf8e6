#pragma once
// What the window's thread did while a device exchange ran: a timer on it counts its turns
// and the deepest event loop level a turn ran at (a local loop inside a handler shows as a
// deeper level than the test's own waiting).

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace vx::codecs::test {

class WindowTurns {
public:
    WindowTurns() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++ticks;
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
        });
        timer_.start(10);
    }
    void reset() {
        ticks = 0;
        deepest = 0;
    }

    int ticks = 0;
    int deepest = 0;

private:
    QTimer timer_;
};

}  // namespace vx::codecs::test

// The window's event loop as the benchmarks measure it: a precise 1 ms timer on the calling
// thread records the longest gap between two of its ticks (a stall of the loop), with the
// phases the benchmark named at the two ends of that gap; a loop turner that sleeps until the
// next event as the window's own loop does; and the resident memory of the process.
//
// A local event loop (QEventLoop::exec, a device wait, a modal dialog) keeps the timer ticking
// while the code that started it waits. The probe therefore keeps two figures: the longest gap
// between any two ticks (longestMs), and the longest time the loop the probe was started in
// did not turn, ticks inside a nested local loop not counting (ownLoopMs): the waits such a
// loop hides show in the second.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace vx::bench {

// One frame of a 60 Hz screen, the unit the stall ratios are given in.
inline constexpr double kFrameMs = 1000.0 / 60.0;

class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

    // What the benchmark is doing now; the gap's label names the phases at its two ends.
    void setPhase(std::string phase) { phase_ = std::move(phase); }
    const std::string& phase() const { return phase_; }
    // Runs `sample` on a tick at most every `everyMs` (a memory peak, say).
    void setSampler(std::function<void()> sample, int everyMs) {
        sample_ = std::move(sample);
        sampleEveryNs_ = qint64(everyMs) * 1'000'000;
    }

    void start() {
        longestNs_ = 0;
        last_ = -1;
        sampled_ = 0;
        phaseAtLast_ = phase_;
        where_.clear();
        ownLongestNs_ = 0;
        ownLast_ = -1;
        ownPhaseAtLast_ = phase_;
        ownWhere_.clear();
        baseLevel_ = QThread::currentThread()->loopLevel();
        clock_.start();
        timer_.start();
    }
    // Stops the timer; the longest gap in ms.
    double stop() {
        timer_.stop();
        return longestMs();
    }
    double longestMs() const { return double(longestNs_) / 1e6; }
    double longestFrames() const { return longestMs() / kFrameMs; }
    // "<phase at the gap's start> -> <phase at its end>".
    const std::string& where() const { return where_; }
    // The same for the loop start() ran in, ticks inside nested local loops not counting.
    double ownLoopMs() const { return double(ownLongestNs_) / 1e6; }
    const std::string& ownLoopWhere() const { return ownWhere_; }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        if (last_ >= 0 && now - last_ > longestNs_) {
            longestNs_ = now - last_;
            where_ = phaseAtLast_ + " -> " + phase_;
        }
        last_ = now;
        phaseAtLast_ = phase_;
        if (QThread::currentThread()->loopLevel() <= baseLevel_) {
            if (ownLast_ >= 0 && now - ownLast_ > ownLongestNs_) {
                ownLongestNs_ = now - ownLast_;
                ownWhere_ = ownPhaseAtLast_ + " -> " + phase_;
            }
            ownLast_ = now;
            ownPhaseAtLast_ = phase_;
        }
        if (sample_ && now - sampled_ >= sampleEveryNs_) {
            sampled_ = now;
            sample_();
        }
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    qint64 longestNs_ = 0;
    qint64 sampled_ = 0;
    qint64 sampleEveryNs_ = 0;
    std::function<void()> sample_;
    std::string phase_;
    std::string phaseAtLast_;
    std::string where_;
    int baseLevel_ = 0;
    qint64 ownLast_ = -1;
    qint64 ownLongestNs_ = 0;
    std::string ownPhaseAtLast_;
    std::string ownWhere_;
};

// Turns the event loop until `done` holds or `limitMs` passed; true when `done` held.
// It sleeps until the next event as the window's own loop does: processEvents() with a time
// limit never waits (it drops WaitForMoreEvents), so a loop of it keeps a core busy and, on
// a loaded machine, loses that core to the scheduler for whole time slices, which a probe
// then counts as stalls. A timer wakes the wait at the limit.
inline bool turnUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    QTimer limit;
    limit.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire early and leave a wait
    limit.setSingleShot(true);
    limit.start(limitMs);
    while (!done()) {
        if (t.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Turns the event loop for `ms`.
inline void turnFor(int ms) {
    turnUntil([] { return false; }, ms);
}

// The resident memory of this process, in bytes.
inline qint64 residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// The highest resident memory seen by sample() since start(), as growth in MB over the
// resident memory at start().
class MemoryPeak {
public:
    void start() { before_ = peak_ = residentBytes(); }
    void sample() { peak_ = std::max(peak_, residentBytes()); }
    double growthMb() const { return double(peak_ - before_) / (1024.0 * 1024.0); }

private:
    qint64 before_ = 0;
    qint64 peak_ = 0;
};

}  // namespace vx::bench

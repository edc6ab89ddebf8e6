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
//
// For each longest gap the probe also keeps what the window's thread did meanwhile, from the
// scheduler's account of the thread (/proc/thread-self/schedstat): the CPU time it ran and the
// time it waited, runnable, for a core. A gap mostly run is work on the window's thread; a
// gap mostly queued is the machine's load; the rest the thread slept or was blocked.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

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
    ~StallProbe() {
        if (schedFd_ >= 0)
            ::close(schedFd_);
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
        if (schedFd_ < 0)
            schedFd_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
        anyGap_ = ownGap_ = {};
        clock_.start();
        timer_.start();
    }
    // Whether the timer ticked since start(): a gap is measured from a tick, so work started
    // before the first tick (work done at once inside the call that starts it) goes unseen.
    bool ticked() const { return last_ >= 0; }
    // start(), then turns the loop until the first tick: what runs next is measured.
    void startTicking() {
        start();
        QElapsedTimer waited;
        waited.start();
        while (!ticked() && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
    // What the thread did in the longest gap (any tick) and in the own loop's longest gap.
    struct GapUse {
        double ranMs = 0;     // on a core
        double queuedMs = 0;  // runnable, waiting for a core
    };
    GapUse longestUse() const { return anyGap_; }
    GapUse ownLoopUse() const { return ownGap_; }

private:
    struct Sched {
        qint64 ranNs = 0;
        qint64 queuedNs = 0;
    };
    Sched sched() const {
        Sched out;
        char text[96];
        const ssize_t n = schedFd_ >= 0 ? ::pread(schedFd_, text, sizeof text - 1, 0) : -1;
        if (n > 0) {
            text[n] = '\0';
            long long ran = 0, queued = 0;
            if (std::sscanf(text, "%lld %lld", &ran, &queued) == 2)
                out = {ran, queued};
        }
        return out;
    }
    static GapUse use(const Sched& from, const Sched& to) {
        return {double(to.ranNs - from.ranNs) / 1e6, double(to.queuedNs - from.queuedNs) / 1e6};
    }

    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const Sched nowSched = sched();
        if (last_ >= 0 && now - last_ > longestNs_) {
            longestNs_ = now - last_;
            where_ = phaseAtLast_ + " -> " + phase_;
            anyGap_ = use(lastSched_, nowSched);
        }
        last_ = now;
        lastSched_ = nowSched;
        phaseAtLast_ = phase_;
        if (QThread::currentThread()->loopLevel() <= baseLevel_) {
            if (ownLast_ >= 0 && now - ownLast_ > ownLongestNs_) {
                ownLongestNs_ = now - ownLast_;
                ownWhere_ = ownPhaseAtLast_ + " -> " + phase_;
                ownGap_ = use(ownLastSched_, nowSched);
            }
            ownLast_ = now;
            ownLastSched_ = nowSched;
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
    int schedFd_ = -1;
    Sched lastSched_;
    Sched ownLastSched_;
    GapUse anyGap_;
    GapUse ownGap_;
    qint64 ownLast_ = -1;
    qint64 ownLongestNs_ = 0;
    std::string ownPhaseAtLast_;
    std::string ownWhere_;
};

// The longest stalls of a benchmark's runs beside their idle floors, reported as averages
// over the runs with what the window's thread did in them: ran (its own work) or waited for a
// core (the machine's load).
struct StallSums {
    double stallMs = 0;
    double floorMs = 0;
    double ranMs = 0;
    double queuedMs = 0;
    int runs = 0;

    // One run: its floor, and the probe stopped at the end of the measured work.
    void add(double floor, StallProbe& probe) {
        floorMs += floor;
        stallMs += probe.stop();
        ranMs += probe.longestUse().ranMs;
        queuedMs += probe.longestUse().queuedMs;
        ++runs;
    }
    template <typename State>
    void report(State& state) const {
        if (runs == 0)
            return;
        state.counters["stall_ms"] = stallMs / runs;
        state.counters["stall_frames"] = stallMs / runs / kFrameMs;
        state.counters["floor_stall_ms"] = floorMs / runs;
        state.counters["ratio_to_floor"] = floorMs > 0 ? stallMs / floorMs : 0;
        state.counters["stall_ran_ms"] = ranMs / runs;
        state.counters["stall_queued_ms"] = queuedMs / runs;
    }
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

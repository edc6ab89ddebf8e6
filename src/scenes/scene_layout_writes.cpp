/*
 * Holds layout snapshots back for a short while and then hands them to SceneLayoutFiles, so that a
 * recall needn't wait for the disk. The waiting map is keyed by group and scene, and one timer
 * serves the whole map: arm() sets it to the earliest due time after a change, and fire() writes
 * what is due and leaves the rest waiting. Entries leave the map before they are written, on every
 * path. The destructor flushes, so a pending layout isn't lost on shutdown.
 */
#include "scenes/scene_layout_writes.h"

#include "foundation/device/monotonic_clock.h"
#include "wall/wnd_mgr.h"

#include <QTimer>
#include <algorithm>

namespace vx {

QtSceneWriteTimer::QtSceneWriteTimer() : timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
        if (fire_)
            fire_();
    });
}

QtSceneWriteTimer::~QtSceneWriteTimer() = default;

void QtSceneWriteTimer::start(int ms, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_->start(std::max(ms, 0));
}

void QtSceneWriteTimer::stop() {
    timer_->stop();
}

DeferredLayoutWrites::DeferredLayoutWrites(SceneLayoutFiles files,
                                           std::function<WallCanvasOwner*(int)> owner)
    : files_(std::move(files)),
      owner_(std::move(owner)),
      clock_(&steadyClock()),
      timer_(std::make_unique<QtSceneWriteTimer>()) {}

DeferredLayoutWrites::~DeferredLayoutWrites() {
    flush();
}

void DeferredLayoutWrites::setTiming(MonotonicClock& clock,
                                     std::unique_ptr<SceneWriteTimer> timer) {
    timer_->stop();
    clock_ = &clock;
    timer_ = std::move(timer);
    arm();
}

void DeferredLayoutWrites::schedule(int group, int scene, const WndMgr& canvas) {
    const Key key{group, scene};
    auto it = waiting_.find(key);
    if (it != waiting_.end()) {
        // Only the snapshot changes, dueMs stays: recalls at 0 ms and 300 ms give one write at 500
        // ms, holding the layout of 300 ms.
        it->second.snapshot = SceneLayoutSnapshot::of(canvas);
    } else {
        waiting_.emplace(key, Waiting{SceneLayoutSnapshot::of(canvas), clock_->nowMs() + kDelayMs});
    }
    arm();
}

void DeferredLayoutWrites::drop(int group, int scene) {
    if (waiting_.erase({group, scene}) > 0)
        arm();
}

void DeferredLayoutWrites::flush() {
    // Taken out first: a write may run the event loop, and nothing is written twice.
    std::map<Key, Waiting> all;
    all.swap(waiting_);
    timer_->stop();
    for (const auto& [key, w] : all)
        write(key, w);
}

void DeferredLayoutWrites::flush(int group, int scene) {
    auto it = waiting_.find({group, scene});
    if (it == waiting_.end())
        return;
    // Moved out before the erase destroys the entry; the write then works on this local copy.
    const Waiting w = std::move(it->second);
    waiting_.erase(it);
    arm();
    write({group, scene}, w);
}

bool DeferredLayoutWrites::isWaiting(int group, int scene) const {
    return waiting_.count({group, scene}) > 0;
}

void DeferredLayoutWrites::write(const Key& key, const Waiting& w) {
    files_.saveSceneSnapAndData(key.first, key.second, w.snapshot,
                                owner_ ? owner_(key.first) : nullptr);
}

void DeferredLayoutWrites::fire() {
    const qint64 now = clock_->nowMs();
    std::map<Key, Waiting> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.dueMs - now <= 0) {
            // The iterator steps on before extract() takes its node out; the other map iterators
            // stay valid.
            due.insert(waiting_.extract(it++));
        } else {
            ++it;
        }
    }
    arm();
    for (const auto& [key, w] : due)
        write(key, w);
}

void DeferredLayoutWrites::arm() {
    if (waiting_.empty()) {
        timer_->stop();
        return;
    }
    qint64 next = waiting_.begin()->second.dueMs;
    for (const auto& [key, w] : waiting_)
        next = std::min(next, w.dueMs);
    // With a due time of 1500, a clock at 1380 gives a wait of 120 ms and one at 1600 gives 0, so
    // an overdue entry fires at once. The upper bound also keeps the cast to int in range.
    const qint64 wait = std::clamp<qint64>(next - clock_->nowMs(), 0, kDelayMs);
    timer_->start(int(wait), [this] { fire(); });
}

}  // namespace vx

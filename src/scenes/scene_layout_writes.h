#pragma once
// The layout file and picture a recall leaves behind, written a little later: a recall
// takes a snapshot of the wall and hands it here; it is written about 500 ms later, after
// the recall has returned. A later recall of the same scene replaces the snapshot still
// waiting. Whoever reads the layout files (the preview, a backup) flushes first; a save of
// the scene writes its own files and drops the waiting one, and so does a delete.
//
// Time comes from a monotonic clock and the wake-up from a one-shot timer, both replaceable
// so tests drive them by hand.

#include "scenes/scene_files.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

class QTimer;

namespace vx {

class MonotonicClock;
class WallCanvasOwner;

// A one-shot timer: start() (re)arms it, stop() disarms it.
class SceneWriteTimer {
public:
    virtual ~SceneWriteTimer() = default;
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

// The event loop's single-shot timer.
class QtSceneWriteTimer final : public SceneWriteTimer {
public:
    QtSceneWriteTimer();
    ~QtSceneWriteTimer() override;
    void start(int ms, std::function<void()> fire) override;
    void stop() override;

private:
    std::unique_ptr<QTimer> timer_;
    std::function<void()> fire_;
};

class DeferredLayoutWrites {
public:
    static constexpr int kDelayMs = 500;

    // `owner` gives the canvas owner of a group when a picture is drawn (may give none).
    DeferredLayoutWrites(SceneLayoutFiles files, std::function<WallCanvasOwner*(int group)> owner);
    // Writes what is still waiting.
    ~DeferredLayoutWrites();
    DeferredLayoutWrites(const DeferredLayoutWrites&) = delete;
    DeferredLayoutWrites& operator=(const DeferredLayoutWrites&) = delete;

    // Replaces the clock and the timer (before anything waits).
    void setTiming(MonotonicClock& clock, std::unique_ptr<SceneWriteTimer> timer);

    // Takes the snapshot now and writes it kDelayMs later. A snapshot of the same scene
    // still waiting is replaced; its write time stays, so a scene recalled again and again
    // is still written every kDelayMs.
    void schedule(int group, int scene, const WndMgr& canvas);
    // Forgets the waiting write of a scene.
    void drop(int group, int scene);
    // Writes every waiting snapshot now.
    void flush();
    // Writes the waiting snapshot of one scene now.
    void flush(int group, int scene);

    bool isWaiting(int group, int scene) const;
    int waitingCount() const { return int(waiting_.size()); }

private:
    struct Waiting {
        SceneLayoutSnapshot snapshot;
        qint64 dueMs = 0;
    };
    using Key = std::pair<int, int>;

    void write(const Key& key, const Waiting& w);
    void fire();
    void arm();

    SceneLayoutFiles files_;
    std::function<WallCanvasOwner*(int)> owner_;
    MonotonicClock* clock_;
    std::unique_ptr<SceneWriteTimer> timer_;
    std::map<Key, Waiting> waiting_;
};

}  // namespace vx

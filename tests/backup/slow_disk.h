#pragma once
// A disk worker held shut: each task of the backup's disk worker waits until the test opens
// the disk (or the worker is told to stop), so a test sees what the window shows while disk
// work is under way. Closing it again holds the tasks that start afterwards.

#include "backup/backup_utils.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vx::backup {

class SlowDisk {
public:
    void attach(DiskJobs& jobs) {
        jobs.beforeTask = [this](const std::atomic<bool>& stop) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            ++tasks_;
            workerThread_ = QThread::currentThread();
            // The stop flag is not a condition the variable is told of: look at it often.
            for (int i = 0; i < 60000 && !open_ && !stop.load(); ++i)
                changed_.wait_for(lock, std::chrono::milliseconds(1));
        };
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    bool entered() const {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    // Tasks that reached the disk so far.
    int tasks() const {
        std::lock_guard lock(mutex_);
        return tasks_;
    }
    QThread* workerThread() const {
        std::lock_guard lock(mutex_);
        return workerThread_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
    int tasks_ = 0;
    QThread* workerThread_ = nullptr;
};

}  // namespace vx::backup

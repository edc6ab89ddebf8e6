/*
 * Runs queued jobs in order on one std::thread and posts results back through the Qt event loop of
 * the owner. enqueue() and deliver() keep the pending count on the owner's thread, while mutex_
 * guards the queue and wake_ serves loop(), pause() and callOnOwner() alike.
 */
#include "codecs/job_thread.h"

#include <chrono>

namespace vx::codecs {

JobThread::JobThread(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { loop(); });
}

JobThread::~JobThread() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so a waiter that has just tested its condition cannot miss the
        // wake-up.
        stop_.store(true);
        queue_.clear();
    }
    wake_.notify_all();
    {
        std::lock_guard lock(waits_->mutex);
        waits_->stopped = true;
    }
    waits_->wake.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void JobThread::enqueue(std::function<void()> job) {
    if (++pending_ == 1)
        Q_EMIT busyChanged(true);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_all();
}

void JobThread::deliver(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)]() mutable {
            // Not busy while the result is taken (it may open a dialog), and the receiver may
            // end this object: nothing of it is touched afterwards.
            if (--pending_ == 0)
                Q_EMIT busyChanged(false);
            fn();
        },
        Qt::QueuedConnection);
}

void JobThread::postToOwner(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

bool JobThread::pause(int ms) {
    std::unique_lock lock(mutex_);
    // wait_for returns the condition's value, so a wake-up for a new job does not cut the pause
    // short.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void JobThread::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load() || !queue_.empty(); });
            if (stop_.load())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs unlocked, because a job may call pause() or callOnOwner(), which take mutex_
        // themselves.
        job();
    }
}

}  // namespace vx::codecs

#include "foundation/net/deferred_disposal.h"

#include <chrono>
#include <future>

namespace vx {

TCPMgrThread::TCPMgrThread() {
    std::promise<QThread*> started;
    std::future<QThread*> ready = started.get_future();
    thread_ = std::jthread([this, &started](std::stop_token stop) {
        started.set_value(QThread::currentThread());
        run(stop);
    });
    workerThread_ = ready.get();
}

TCPMgrThread::~TCPMgrThread() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

void TCPMgrThread::deferFree(std::unique_ptr<QObject>& obj) {
    if (!obj)
        return;
    if (obj->thread() != QThread::currentThread()) {
        // Only the object's own thread may move it; let its own thread destroy it instead.
        obj.release()->deleteLater();
        return;
    }
    obj->setParent(nullptr);
    obj->moveToThread(workerThread_);
    std::lock_guard lock(mutex_);
    list_.push_back(std::move(obj));
}

void TCPMgrThread::run(std::stop_token stop) {
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!list_.empty()) {
            // Destroyed under the lock: a deferFree issued meanwhile waits until it ends.
            list_.pop_front();
        }
        wake_.wait_for(lock, stop, std::chrono::milliseconds(kPauseMs), [] { return false; });
    }
    list_.clear();
}

TCPMgrThread& getTCPMgrThread() {
    static TCPMgrThread instance;
    return instance;
}

}  // namespace vx

#pragma once
// A background thread that destroys connection objects handed to it, one every 10 ms in the
// order handed over, so that closing a connection never holds up the user interface thread.

#include <QObject>
#include <QThread>
#include <concepts>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace vx {

class TCPMgrThread {
public:
    static constexpr int kPauseMs = 10;

    // Starts the thread.
    TCPMgrThread();
    // Stops the thread; objects still waiting are destroyed on it before it ends.
    ~TCPMgrThread();
    TCPMgrThread(const TCPMgrThread&) = delete;
    TCPMgrThread& operator=(const TCPMgrThread&) = delete;

    // Takes the object and empties the caller's pointer. Call it on the object's own thread
    // (the object then moves to the disposal thread, where it is destroyed); the object must
    // have no parent.
    void deferFree(std::unique_ptr<QObject>& obj);
    template <std::derived_from<QObject> T>
    void deferFree(std::unique_ptr<T>& obj) {
        std::unique_ptr<QObject> base(obj.release());
        deferFree(base);
    }

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::unique_ptr<QObject>> list_;
    QThread* workerThread_ = nullptr;  // the Qt view of the disposal thread
    std::jthread thread_;              // last: started when everything above exists
};

// The process-wide disposal thread, started on first use.
TCPMgrThread& getTCPMgrThread();

}  // namespace vx

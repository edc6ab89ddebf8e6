#pragma once
// Work that blocks (exchanges with codecs and media servers, packet capture) off the window's
// thread: jobs run one after another on a thread this object owns, and each job's result
// comes back to the thread that owns this object through a queued call carrying the value.
//
// A job may need something only the owner's thread may touch (the controller link): it asks
// for it with callOnOwner, which waits for the answer or for the end. Destroying the object
// ends everything: the stop flag is set (exchanges watching it end early), waits for the
// owner's thread give up, the thread is joined, and results not delivered yet are dropped.
// Nothing frees itself and no job touches a widget.

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace vx::codecs {

class JobThread : public QObject {
    Q_OBJECT
public:
    explicit JobThread(QObject* parent = nullptr);
    ~JobThread() override;
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Set while the object goes: jobs end their waits early.
    const std::atomic<bool>* stopFlag() const { return &stop_; }
    bool stopping() const { return stop_.load(); }

    // Jobs handed over whose results are not delivered yet.
    int pending() const { return pending_; }
    bool busy() const { return pending_ > 0; }

    // Runs `job` on the thread; `done` gets its result on the owner's thread. Call it on the
    // owner's thread.
    template <typename Job, typename Done>
    void run(Job job, Done done) {
        using Result = std::invoke_result_t<Job>;
        if constexpr (std::is_void_v<Result>) {
            enqueue([this, job = std::move(job), done = std::move(done)]() mutable {
                job();
                deliver([done = std::move(done)]() mutable { done(); });
            });
        } else {
            enqueue([this, job = std::move(job), done = std::move(done)]() mutable {
                Result result = job();
                deliver([done = std::move(done), result = std::move(result)]() mutable {
                    done(std::move(result));
                });
            });
        }
    }

    // From a job: runs `fn` on the owner's thread and waits for its value; nothing when the
    // object is going away first.
    template <typename Fn>
    auto callOnOwner(Fn fn) -> std::optional<std::invoke_result_t<Fn>> {
        using Result = std::invoke_result_t<Fn>;
        struct Call {
            std::optional<Result> value;
            bool done = false;
        };
        auto call = std::make_shared<Call>();
        QMetaObject::invokeMethod(
            this,
            [this, call, fn = std::move(fn)]() mutable {
                Result r = fn();
                std::lock_guard lock(mutex_);
                call->value = std::move(r);
                call->done = true;
                wake_.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return call->done || stop_.load(); });
        return call->done ? std::move(call->value) : std::nullopt;
    }

    // From a job: runs `fn` on the owner's thread later, without waiting (logs, messages).
    void postToOwner(std::function<void()> fn);

    // From a job: waits `ms`; false when the object went away meanwhile.
    bool pause(int ms);

Q_SIGNALS:
    // Jobs are pending (true) or all are delivered (false).
    void busyChanged(bool busy);

private:
    void enqueue(std::function<void()> job);
    void deliver(std::function<void()> fn);
    void loop();

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int pending_ = 0;  // owner's thread only
    std::thread thread_;
};

}  // namespace vx::codecs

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

    // From a job: starts an asynchronous exchange on the owner's thread and waits here for its
    // outcome. `start(complete)` runs there and must not wait: it hands `complete` (a
    // std::function<void(T)>) to the exchange, which calls it later on that thread. Nothing
    // when the object goes away first or when the exchange drops `complete` without calling
    // it (a cancelled controller sequence).
    template <typename T, typename Start>
    std::optional<T> awaitOnOwner(Start start) {
        struct Call {
            std::optional<T> value;
            bool ended = false;
        };
        // Ends the wait when the last copy of the completion goes, called or not.
        struct Ender {
            std::shared_ptr<Waits> waits;
            std::shared_ptr<Call> call;
            ~Ender() {
                std::lock_guard lock(waits->mutex);
                call->ended = true;
                waits->wake.notify_all();
            }
        };
        auto call = std::make_shared<Call>();
        std::shared_ptr<Waits> waits = waits_;
        {
            auto ender = std::make_shared<Ender>();
            ender->waits = waits;
            ender->call = call;
            QMetaObject::invokeMethod(
                this,
                [ender = std::move(ender), start = std::move(start)]() mutable {
                    std::function<void(T)> complete = [ender](T v) {
                        std::lock_guard lock(ender->waits->mutex);
                        if (!ender->call->ended) {
                            ender->call->value = std::move(v);
                            ender->call->ended = true;
                        }
                        ender->waits->wake.notify_all();
                    };
                    ender.reset();
                    start(std::move(complete));
                },
                Qt::QueuedConnection);
        }
        std::unique_lock lock(waits->mutex);
        waits->wake.wait(lock, [&] { return call->ended || waits->stopped; });
        return call->ended ? std::move(call->value) : std::nullopt;
    }

    // From a job: runs `fn` on the owner's thread later, without waiting (logs, messages).
    void postToOwner(std::function<void()> fn);

    // From a job: waits `ms`; false when the object went away meanwhile.
    bool pause(int ms);

Q_SIGNALS:
    // Jobs are pending (true) or all are delivered (false).
    void busyChanged(bool busy);

private:
    // What awaitOnOwner's waits and their completions share; completions may outlive the
    // object.
    struct Waits {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
    };
    void enqueue(std::function<void()> job);
    void deliver(std::function<void()> fn);
    void loop();

    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int pending_ = 0;  // owner's thread only
    std::shared_ptr<Waits> waits_ = std::make_shared<Waits>();
    std::thread thread_;
};

}  // namespace vx::codecs

#pragma once
// Controller read sequences off the window's thread. A sequence is ordinary code over a
// ControllerChannel (the command families as they are); it runs on a thread this object owns,
// against a channel whose every call is carried out on the window's thread: the blocking ones
// (take the link, read a line, wait for a reply word, wait until idle) become the device
// manager's asynchronous exchanges, and only the worker waits for them. The sequence returns a
// value; its completion runs later on the window's thread, unless the receiver is gone or the
// sequence was cancelled.
//
// cancel() (and destroying the object) stops the running sequence: the channel's pending and
// later calls return at once as failed, its pending exchanges end, a link it took is given
// back, queued sequences are dropped and no completion of them runs.

#include "foundation/device/controller_channel.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vx {

class DeviceMagr;

// What a running sequence and the window's thread share: the stop flag and the lock the
// worker's waits use.
struct DeviceJobStop {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stopped{false};
    quint64 tag = 0;  // the device manager's wait tag of the sequence's exchanges
};

class DeviceJobs : public QObject {
    Q_OBJECT
public:
    // What the channel answers without asking the window's thread, as they stand when a
    // sequence is handed over.
    struct Facts {
        bool devMode = false;
        bool brenholt = false;
        bool channelVersion = false;
        bool stopWhenNothing = false;
    };

    // `magr` (may be null: then the blocking calls of `inner` run on the window's thread, for
    // scripted test channels) carries out the exchanges; `inner` the rest of the calls.
    DeviceJobs(ControllerChannel& inner, DeviceMagr* magr, QObject* parent = nullptr);
    ~DeviceJobs() override;
    DeviceJobs(const DeviceJobs&) = delete;
    DeviceJobs& operator=(const DeviceJobs&) = delete;

    // Sequences handed over whose completions are not delivered yet.
    int pending() const { return pending_; }
    bool busy() const { return pending_ > 0; }

    // Runs `sequence` on the worker; `done` gets its value on this object's thread while
    // `receiver` (when given) still exists. Call it on this object's thread.
    template <typename Sequence, typename Done>
    void run(Sequence sequence, Done done, QObject* receiver = nullptr) {
        using Result = std::invoke_result_t<Sequence, ControllerChannel&>;
        QPointer<QObject> guard(receiver);
        const bool guarded = receiver != nullptr;
        if constexpr (std::is_void_v<Result>) {
            enqueue([this, sequence = std::move(sequence), done = std::move(done), guard,
                     guarded](ControllerChannel& ch, quint64 generation) mutable {
                sequence(ch);
                deliver(generation, [done = std::move(done), guard, guarded]() mutable {
                    if (!guarded || guard)
                        done();
                });
            });
        } else {
            enqueue([this, sequence = std::move(sequence), done = std::move(done), guard,
                     guarded](ControllerChannel& ch, quint64 generation) mutable {
                Result result = sequence(ch);
                deliver(generation, [done = std::move(done), guard, guarded,
                                     result = std::move(result)]() mutable {
                    if (!guarded || guard)
                        done(std::move(result));
                });
            });
        }
    }

    // Stops the running sequence and drops the queued ones; later run() calls work again.
    void cancel();
    // From a sequence: runs `fn` on this object's thread later (progress for a dialog),
    // unless the sequences are cancelled first.
    void post(std::function<void()> fn);

Q_SIGNALS:
    // Sequences are pending (true) or all are delivered or cancelled (false).
    void busyChanged(bool busy);

private:
    using Job = std::function<void(ControllerChannel&, quint64 generation)>;
    struct Queued {
        Job job;
        quint64 generation = 0;
        Facts facts;
    };
    void enqueue(Job job);
    Facts currentFacts() const;
    void deliver(quint64 generation, std::function<void()> fn);
    void loop();
    void setPending(int value);

    ControllerChannel& inner_;
    QPointer<DeviceMagr> magr_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::deque<Queued> queue_;
    std::shared_ptr<DeviceJobStop> stop_;  // the current generation's
    std::atomic<quint64> generation_{1};
    int pending_ = 0;  // this object's thread only
    std::thread thread_;
};

}  // namespace vx

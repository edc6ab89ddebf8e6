/*
 * Runs controller sequences one after another on a worker thread while the link itself is used
 * only from the window's thread. enqueue pairs a job with the current generation and a snapshot of
 * facts; loop takes it and runs it against a JobChannel, whose link calls are posted to the
 * window's thread through ask. The result travels back through deliver, which drops it if the
 * generation has moved on. cancel replaces the stop object and raises the generation under one
 * lock, then wakes the worker, so old and new sequences never share a stop flag.
 */
#include "foundation/device/device_jobs.h"

#include "foundation/device/device_magr.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/reply_wait.h"

#include <chrono>
#include <optional>

namespace vx {

namespace {

// Starts at 1 because DeviceMagr::cancelWaitsTagged ignores tag 0, which would leave a cancelled
// sequence's waits standing.
std::atomic<quint64> nextJobTag{1};

// The link's clock as a stopped sequence sees it: far past every deadline, so the read loops
// of the command families end at once.
class StoppableClock final : public MonotonicClock {
public:
    StoppableClock(const MonotonicClock& base, const std::atomic<bool>& stopped)
        : base_(base), stopped_(stopped) {}
    qint64 nowMs() const override {
        // 2^40 ms is about 34 years. A loop that set its deadline at now + 2000 before the stop
        // finds it long past on its next look at the clock. The offset is added on reading, so the
        // base clock and its other users are unaffected.
        static constexpr qint64 kPastEveryDeadline = qint64(1) << 40;
        return base_.nowMs() + (stopped_.load() ? kPastEveryDeadline : 0);
    }

private:
    const MonotonicClock& base_;
    const std::atomic<bool>& stopped_;
};

// The channel a sequence sees on the worker: every call is carried out on the window's thread
// (posted to `jobs`, which lives there) and the worker waits for its outcome or for the stop.
class JobChannel final : public ControllerChannel {
public:
    using Facts = DeviceJobs::Facts;

    JobChannel(QObject* jobs, ControllerChannel& inner, QPointer<DeviceMagr> magr,
               std::shared_ptr<DeviceJobStop> stop, Facts facts)
        : jobs_(jobs),
          inner_(&inner),
          magr_(std::move(magr)),
          stop_(std::move(stop)),
          clock_(inner.linkClock(), stop_->stopped),
          facts_(facts) {}

    // A stopped sequence gets -1, the same answer as a frame the queue refused, so callers need no
    // separate case for the stop.
    int queueCommand(const QByteArray& frame, int timeoutMs) override {
        ControllerChannel* inner = inner_;
        return ask<int>([inner, frame, timeoutMs](auto complete) {
                   complete(inner->queueCommand(frame, timeoutMs));
               }).value_or(-1);
    }
    bool commandsEnabled() const override {
        ControllerChannel* inner = inner_;
        return ask<bool>([inner](auto complete) { complete(inner->commandsEnabled()); })
            .value_or(false);
    }
    // The fallback is true, unlike that of commandsEnabled: to a stopped sequence the link looks
    // taken, not free.
    bool isBusy() const override {
        ControllerChannel* inner = inner_;
        return ask<bool>([inner](auto complete) { complete(inner->isBusy()); }).value_or(true);
    }
    bool offlineMode() const override {
        ControllerChannel* inner = inner_;
        return ask<bool>([inner](auto complete) { complete(inner->offlineMode()); })
            .value_or(true);
    }
    // These three answer from the snapshot taken at enqueue, without a trip to the window's
    // thread; a setting changed while the sequence runs or waits in the queue is not seen by it.
    bool isDevMode() const override { return facts_.devMode; }
    bool isBrenholt() const override { return facts_.brenholt; }
    bool isChannelVersion() const override { return facts_.channelVersion; }

    // The manager's blocking waitIdle fails at once on its own thread if the link is busy, so the
    // asynchronous form is used and its completion wakes the worker later.
    bool waitIdle(int timeoutMs) override {
        ControllerChannel* inner = inner_;
        QPointer<DeviceMagr> magr = magr_;
        return ask<bool>([inner, magr, timeoutMs](std::function<void(bool)> complete) {
                   if (magr)
                       magr->waitIdleLater(timeoutMs, std::move(complete));
                   else
                       complete(inner->waitIdle(timeoutMs));
               }).value_or(false);
    }
    void delay(int ms) override {
        // A worker's own wait, ended early by the stop.
        if (ms <= 0)
            return;
        std::unique_lock lock(stop_->mutex);
        // Other completions notify the same condition variable, so the predicate looks at the stop
        // flag alone; anything else lets the delay run on to its full time.
        stop_->wake.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return stop_->stopped.load(); });
    }
    bool beginExclusive(bool showHourglass, int timeoutMs) override {
        ControllerChannel* inner = inner_;
        QPointer<DeviceMagr> magr = magr_;
        const bool taken =
            ask<bool>(
                [inner, magr, showHourglass, timeoutMs](std::function<void(bool)> complete) {
                    if (magr)
                        magr->beginExclusiveLater(showHourglass, timeoutMs, std::move(complete));
                    else
                        complete(inner->beginExclusive(showHourglass, timeoutMs));
                },
                // Taken after the sequence stopped waiting: given back at once.
                [inner, magr](bool took) {
                    // A refused take left nothing to give back; calling endExclusive here would
                    // release a link that another exchange may hold.
                    if (!took)
                        return;
                    if (magr)
                        magr->endExclusive();
                    else
                        inner->endExclusive();
                })
                .value_or(false);
        return taken;
    }
    // Does not go through ask, which posts nothing once the sequence is stopped and would leave
    // the link taken. The worker does not wait for the release either.
    void endExclusive() override {
        // Always carried out, stopped or not: the link goes back. Through the device manager
        // when there is one, which outlives the jobs object.
        ControllerChannel* inner = inner_;
        QPointer<DeviceMagr> magr = magr_;
        if (magr) {
            QMetaObject::invokeMethod(
                magr.data(),
                [magr] {
                    if (magr)
                        magr->endExclusive();
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(jobs_, [inner] { inner->endExclusive(); }, Qt::QueuedConnection);
    }
    bool sendToController(const QByteArray& frame, bool forceNetwork, bool broadcast) override {
        ControllerChannel* inner = inner_;
        QPointer<DeviceMagr> magr = magr_;
        return ask<bool>([inner, magr, frame, forceNetwork,
                          broadcast](std::function<void(bool)> complete) {
                   // A broadcast pauses between its datagrams through timers.
                   if (magr && broadcast)
                       magr->sendToControllerLater(frame, forceNetwork, broadcast,
                                                   std::move(complete));
                   else
                       complete(inner->sendToController(frame, forceNetwork, broadcast));
               }).value_or(false);
    }
    LineRead readLine(int timeoutMs, bool forceNetwork) override {
        ControllerChannel* inner = inner_;
        QPointer<DeviceMagr> magr = magr_;
        // The read of a stopped sequence could not wait.
        return ask<LineRead>([inner, magr, timeoutMs,
                              forceNetwork](std::function<void(LineRead)> complete) {
                   if (magr)
                       magr->readControllerLineLater(timeoutMs, forceNetwork, std::move(complete));
                   else
                       complete(inner->readLine(timeoutMs, forceNetwork));
               }).value_or(LineRead::nothingWithoutWaiting());
    }
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        if (!magr_) {
            ControllerChannel* inner = inner_;
            // The posted closure can outlive this call when a stop ends the wait, so it owns a
            // copy of the keyword instead of a view into the caller's bytes.
            const QByteArray word = keyword.toByteArray();
            return ask<QByteArray>([inner, word, timeoutMs](auto complete) {
                       complete(inner->waitReplyOf(word, timeoutMs));
                   }).value_or(QByteArray());
        }
        if (stop_->stopped.load())
            return {};
        // The collecting loop runs here on the worker and only its single line reads cross over,
        // so the window's thread stays free between lines. Both the jumped clock and the failing
        // reads end it after a stop.
        return collectKeywordReply(
            keyword, timeoutMs, clock_, [this](int waitMs) { return readLine(waitMs, false); },
            facts_.stopWhenNothing);
    }
    void reportProgress(int percent) override {
        if (stop_->stopped.load())
            return;
        ControllerChannel* inner = inner_;
        auto stop = stop_;
        QMetaObject::invokeMethod(
            jobs_,
            [inner, stop, percent] {
                // Tested again on the window's thread, since a cancel may come between posting and
                // running; progress of a cancelled sequence is then not shown.
                if (!stop->stopped.load())
                    inner->reportProgress(percent);
            },
            Qt::QueuedConnection);
    }
    const MonotonicClock& linkClock() const override { return clock_; }

private:
    // Runs `start` on the window's thread with a completion and waits for it here. Nothing
    // when the sequence is stopped first; a value that comes after that goes to `undo`.
    template <typename T, typename Start>
    std::optional<T> ask(Start start, std::function<void(T)> undo = {}) const {
        // Shared by the worker and the completion, and guarded by the stop object's mutex.
        // Whichever side locks first decides: either the value is stored for the worker, or the
        // slot is abandoned and a later value goes to `undo`.
        struct Slot {
            std::optional<T> value;
            bool abandoned = false;
        };
        auto slot = std::make_shared<Slot>();
        std::shared_ptr<DeviceJobStop> stop = stop_;
        if (stop->stopped.load())
            return std::nullopt;
        QPointer<DeviceMagr> magr = magr_;
        QMetaObject::invokeMethod(
            jobs_,
            [stop, slot, magr, start = std::move(start), undo = std::move(undo)]() mutable {
                // Nothing has been started yet, so there is nothing to undo, and the worker's wait
                // ends by the stop flag without a value.
                if (stop->stopped.load())
                    return;
                std::function<void(T)> complete = [stop, slot, undo](T v) {
                    std::unique_lock lock(stop->mutex);
                    if (slot->abandoned) {
                        // `undo` calls back into the link code, which must not run with this
                        // non-recursive mutex held.
                        lock.unlock();
                        if (undo)
                            undo(std::move(v));
                        return;
                    }
                    slot->value = std::move(v);
                    stop->wake.notify_all();
                };
                // Waits that `start` registers inside this call carry the sequence's tag, by which
                // cancel finds and removes them.
                if (magr)
                    magr->withWaitTag(stop->tag, [&] { start(std::move(complete)); });
                else
                    start(std::move(complete));
            },
            Qt::QueuedConnection);
        std::unique_lock lock(stop->mutex);
        stop->wake.wait(lock, [&] { return slot->value.has_value() || stop->stopped.load(); });
        // The value is looked at before the stop: if both came, the sequence still receives it. A
        // link taken at the last moment thus reaches the code that will release it, and is not
        // lost between the two.
        if (slot->value)
            return std::move(slot->value);
        slot->abandoned = true;
        return std::nullopt;
    }

    QObject* jobs_;
    ControllerChannel* inner_;
    QPointer<DeviceMagr> magr_;
    // Must stay declared before clock_, which keeps a reference to the flag inside this object;
    // the constructor's own `stop` argument is already moved from by then.
    std::shared_ptr<DeviceJobStop> stop_;
    StoppableClock clock_;
    Facts facts_;
};

// A stop flag is never cleared again; each generation gets a new object, so a cancelled sequence
// still winding down stays stopped while newer ones run.
std::shared_ptr<DeviceJobStop> freshStop() {
    auto stop = std::make_shared<DeviceJobStop>();
    stop->tag = nextJobTag.fetch_add(1);
    return stop;
}

}  // namespace

DeviceJobs::DeviceJobs(ControllerChannel& inner, DeviceMagr* magr, QObject* parent)
    : QObject(parent),
      inner_(inner),
      magr_(magr),
      stop_(freshStop()) {
    // Started last, when the mutex, queue and stop object that loop uses are all constructed.
    thread_ = std::thread([this] { loop(); });
}

DeviceJobs::~DeviceJobs() {
    // Has to come before the join: a worker waiting in ask needs this thread to answer it, and
    // joining it unstopped would block both for good.
    cancel();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Signals only the change between idle and busy: 0 to 1 emits true, 1 to 2 nothing, 1 to 0 false.
// The count is stored first, so a slot that calls busy() sees the new state.
void DeviceJobs::setPending(int value) {
    const bool was = busy();
    pending_ = value;
    if (was != busy())
        Q_EMIT busyChanged(busy());
}

DeviceJobs::Facts DeviceJobs::currentFacts() const {
    Facts facts;
    facts.devMode = inner_.isDevMode();
    facts.brenholt = inner_.isBrenholt();
    facts.channelVersion = inner_.isChannelVersion();
    // The same condition DeviceMagr::waitReplyOf passes on: developer mode with the controller on
    // the network. Without a manager it stays false.
    if (magr_)
        facts.stopWhenNothing = magr_->isDevMode() && magr_->settings().controller().netSelect;
    return facts;
}

void DeviceJobs::enqueue(Job job) {
    const Facts facts = currentFacts();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Queued{std::move(job), generation_.load(), facts});
    }
    wake_.notify_all();
    // Counting after the push is early enough even if the worker is quick: its deliver is queued
    // to this same thread and cannot run before this returns.
    setPending(pending_ + 1);
}

void DeviceJobs::deliver(quint64 generation, std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, fn = std::move(fn)]() mutable {
            // cancel has already set the count to 0; without this test a late result would take it
            // to -1 and reach a receiver that no longer expects it.
            if (generation != generation_.load())
                return;  // cancelled meanwhile
            // Not busy while the result is taken; the receiver may end this object.
            setPending(pending_ - 1);
            fn();
        },
        Qt::QueuedConnection);
}

// Leaves the pending count alone, as a post completes nothing. Posts and the final deliver go
// through the same event queue in order, so a sequence's progress arrives before its result.
void DeviceJobs::post(std::function<void()> fn) {
    const quint64 generation = generation_.load();
    QMetaObject::invokeMethod(
        this,
        [this, generation, fn = std::move(fn)] {
            if (generation == generation_.load())
                fn();
        },
        Qt::QueuedConnection);
}

void DeviceJobs::cancel() {
    std::shared_ptr<DeviceJobStop> old;
    {
        // Queue, stop object and generation change together under the lock that loop holds when it
        // takes a job, so a job is never paired with the stop object of another generation.
        std::lock_guard lock(mutex_);
        queue_.clear();
        old = std::exchange(stop_, freshStop());
        generation_.fetch_add(1);
    }
    {
        // The flag is set under the mutex of the worker's waits; otherwise it could change between
        // their test and their sleep, and the wake-up would be missed.
        std::lock_guard lock(old->mutex);
        old->stopped.store(true);
    }
    old->wake.notify_all();
    if (magr_)
        magr_->cancelWaitsTagged(old->tag);
    setPending(0);
}

void DeviceJobs::loop() {
    for (;;) {
        Queued item;
        std::shared_ptr<DeviceJobStop> stop;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
            // Tested before the queue, so quitting does not start another job.
            if (quit_)
                return;
            item = std::move(queue_.front());
            queue_.pop_front();
            stop = stop_;
            if (item.generation != generation_.load())
                continue;
        }
        // Lives for one job only; a sequence must not keep the reference it is given after it
        // returns.
        JobChannel channel(this, inner_, magr_, std::move(stop), item.facts);
        item.job(channel, item.generation);
    }
}

}  // namespace vx

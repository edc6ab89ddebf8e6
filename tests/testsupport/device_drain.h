#pragma once
// Waiting in a test for the device manager's queue to go idle without its blocking API: the
// test turns its event loop until the asynchronous idle wait answers (as the console's own
// paths wait), so the test never counts as a blocking call on the window's thread.

#include "foundation/device/device_magr.h"
#include "testsupport/event_wait.h"

#include "foundation/device/device_jobs.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace vx::test {

// Whether the queue went idle within `timeoutMs` of the manager's clock (what waitIdle
// answers). The event loop turns at most a minute beyond that, for a clock a test holds.
inline bool drainDevice(DeviceMagr& magr, int timeoutMs = 10000) {
    auto idle = std::make_shared<std::optional<bool>>();
    magr.waitIdleLater(timeoutMs, [idle](bool value) { *idle = value; });
    pumpUntil([idle] { return idle->has_value(); }, timeoutMs + 60000);
    return idle->value_or(false);
}

// Runs `sequence` (code over a ControllerChannel: blocking calls such as a command family's
// reads) on the device manager's worker (DeviceJobs), as the console runs its read sequences,
// so the test's own thread never makes a blocking device call. Start it, let the test drive
// the peers meanwhile, then wait for its value.
template <typename Sequence>
class DeviceWorkerRun {
public:
    using Result = std::invoke_result_t<Sequence, ControllerChannel&>;
    using Value = std::conditional_t<std::is_void_v<Result>, bool, Result>;

    DeviceWorkerRun(DeviceMagr& magr, Sequence sequence) : value_(std::make_shared<std::optional<Value>>()) {
        auto value = value_;
        if constexpr (std::is_void_v<Result>)
            magr.jobs().run(std::move(sequence), [value] { *value = true; });
        else
            magr.jobs().run(std::move(sequence), [value](Result r) { *value = std::move(r); });
    }
    bool finished() const { return value_->has_value(); }
    // Turns the event loop until the sequence returned (at most `timeoutMs`); its value,
    // nothing when it did not return in time.
    std::optional<Value> wait(int timeoutMs = 120000) {
        pumpUntil([this] { return finished(); }, timeoutMs);
        return *value_;
    }

private:
    std::shared_ptr<std::optional<Value>> value_;
};

// Runs the sequence on the worker and waits for its value (see DeviceWorkerRun).
template <typename Sequence>
auto onDeviceWorker(DeviceMagr& magr, Sequence sequence, int timeoutMs = 120000) {
    return DeviceWorkerRun<Sequence>(magr, std::move(sequence)).wait(timeoutMs);
}

// A channel for a test's own thread whose every call runs on the device manager's worker (as
// onDeviceWorker does) while the test's thread turns its event loop: a command family built
// over it makes its blocking reads as the console makes them, never on the window's thread.
class WorkerChannel final : public ControllerChannel {
public:
    explicit WorkerChannel(DeviceMagr& magr) : magr_(&magr) {}

    int queueCommand(const QByteArray& frame, int timeoutMs) override {
        return run([frame, timeoutMs](ControllerChannel& ch) { return ch.queueCommand(frame, timeoutMs); },
                   -1);
    }
    bool commandsEnabled() const override { return magr_->commandsEnabled(); }
    bool isBusy() const override { return magr_->isBusy(); }
    bool offlineMode() const override { return magr_->offlineMode(); }
    bool isDevMode() const override { return magr_->isDevMode(); }
    bool isBrenholt() const override { return magr_->isBrenholt(); }
    bool isChannelVersion() const override { return magr_->isChannelVersion(); }
    bool waitIdle(int timeoutMs) override {
        return run([timeoutMs](ControllerChannel& ch) { return ch.waitIdle(timeoutMs); }, false);
    }
    void delay(int ms) override {
        run([ms](ControllerChannel& ch) {
            ch.delay(ms);
            return true;
        }, true);
    }
    bool beginExclusive(bool showHourglass, int timeoutMs) override {
        return run([showHourglass, timeoutMs](ControllerChannel& ch) {
            return ch.beginExclusive(showHourglass, timeoutMs);
        }, false);
    }
    void endExclusive() override {
        run([](ControllerChannel& ch) {
            ch.endExclusive();
            return true;
        }, true);
        // The link goes back on the window's thread right after the worker asked for it.
        pumpUntil([this] { return !magr_->exclusive(); }, 1000);
    }
    bool sendToController(const QByteArray& frame, bool forceNetwork, bool broadcast) override {
        return run([frame, forceNetwork, broadcast](ControllerChannel& ch) {
            return ch.sendToController(frame, forceNetwork, broadcast);
        }, false);
    }
    LineRead readLine(int timeoutMs, bool forceNetwork) override {
        return run([timeoutMs, forceNetwork](ControllerChannel& ch) {
            return ch.readLine(timeoutMs, forceNetwork);
        }, LineRead::nothingWithoutWaiting());
    }
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        const QByteArray word = keyword.toByteArray();
        return run([word, timeoutMs](ControllerChannel& ch) { return ch.waitReplyOf(word, timeoutMs); },
                   QByteArray());
    }
    void reportProgress(int percent) override { magr_->reportProgress(percent); }
    const MonotonicClock& linkClock() const override { return magr_->linkClock(); }

private:
    template <typename F, typename T>
    T run(F f, T failed) {
        return onDeviceWorker(*magr_, std::move(f)).value_or(std::move(failed));
    }
    DeviceMagr* magr_;
};

}  // namespace vx::test

#pragma once
// What the controller command families need of the device manager: the send queue for
// writes, and the exclusive link with send, line reads and keyword waits for blocking reads.
// The device manager implements it; tests of a family may script it.

#include "foundation/device/reply_wait.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vx {

class MonotonicClock;

class ControllerChannel {
public:
    virtual ~ControllerChannel() = default;

    // Queued writes: 0 queued, -1 refused.
    virtual int queueCommand(const QByteArray& frame, int timeoutMs) = 0;
    // A queued read that changes nothing on the controller (a status query): left unanswered
    // it owes no answer (see commandUnanswered), since nothing it asked for can have taken
    // effect meanwhile.
    virtual int queueQuery(const QByteArray& frame, int timeoutMs) {
        return queueCommand(frame, timeoutMs);
    }
    // Window commands are refused while this is off (the wall's edit mode).
    virtual bool commandsEnabled() const = 0;
    virtual bool isBusy() const = 0;
    virtual bool offlineMode() const = 0;
    virtual bool isDevMode() const = 0;
    // The OEM variant of some command words.
    virtual bool isBrenholt() const = 0;
    // An edition without wall controller.
    virtual bool isChannelVersion() const = 0;

    // The waiting members below are for sequences on a worker (DeviceJobs): on the window's
    // thread the device manager answers a wait at once as failed.
    virtual bool waitIdle(int timeoutMs) = 0;
    virtual void delay(int ms) = 0;
    virtual bool beginExclusive(bool showHourglass, int timeoutMs) = 0;
    virtual void endExclusive() = 0;
    virtual bool sendToController(const QByteArray& frame, bool forceNetwork = false,
                                  bool broadcast = false) = 0;
    // One controller line (the text between "<" and ">"), nothing on time-out; a line that
    // is not a frame is skipped. Nothing at once, said so, from a read that could not wait
    // (see LineRead).
    virtual LineRead readLine(int timeoutMs, bool forceNetwork = false) = 0;
    std::optional<QByteArray> readControllerLine(int timeoutMs, bool forceNetwork = false) {
        return readLine(timeoutMs, forceNetwork).line;
    }
    virtual QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) = 0;
    virtual void reportProgress(int percent) = 0;
    // The clock the link's time-outs run on.
    virtual const MonotonicClock& linkClock() const = 0;
    // A command the controller was sent went without its answer (it may still take effect):
    // the channel's owner tells it when the controller speaks again.
    virtual void commandUnanswered() {}
};

// Holds the exclusive link for one blocking exchange and gives it back on every path.
class ExclusiveSession {
public:
    ExclusiveSession(ControllerChannel& channel, bool showHourglass, int timeoutMs)
        : channel_(channel), taken_(channel.beginExclusive(showHourglass, timeoutMs)) {}
    ~ExclusiveSession() {
        if (taken_)
            channel_.endExclusive();
    }
    ExclusiveSession(const ExclusiveSession&) = delete;
    ExclusiveSession& operator=(const ExclusiveSession&) = delete;

    explicit operator bool() const { return taken_; }

private:
    ControllerChannel& channel_;
    bool taken_;
};

}  // namespace vx

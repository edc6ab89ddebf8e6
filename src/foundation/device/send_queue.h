#pragma once
// The controller's send queue as a state machine. One frame is in flight at a time; frames
// go out in queue order; a frame is sent at most three times (first send and two resends
// after its time-out each) and then reported as timed out. Offline (no controller: demo
// mode, or the operator chose to go on without one) no reply is awaited: a frame is written
// once and ends as sent at the next step. The machine does no waiting and
// owns no timer: its owner calls tick() every 10 ms (and may call it sooner when a frame was
// queued or a reply arrived). Time comes from an injected monotonic clock, the link is an
// injected interface. A frame may ask to be sent fewer times (once, for a write that must not
// arrive twice).
//
// Each step reads every reply already waiting (up to a bound) before it decides on a
// time-out, so a frame is sent again only when its reply really did not come in time.
//
// Every queued frame ends with exactly one result: confirmed by its own reply word with
// ",OK", refused by "ERR", timed out, dropped, or (offline) sent without an answer awaited.
// A frame the link cannot take is dropped at once with the frames behind it: nothing is
// sent late when the link comes back.
// A reply that belongs to another command neither completes the frame in flight nor lets the
// next one overtake it.

#include "foundation/device/monotonic_clock.h"

#include <QByteArray>
#include <QByteArrayList>
#include <deque>
#include <functional>
#include <optional>

namespace vx {

enum class FrameOutcome {
    Confirmed,  // the reply "<word>,OK" came
    Refused,    // the controller answered "ERR"
    TimedOut,   // no reply after three sends
    Dropped,    // a send could not be written; the rest of the queue was dropped with it
    Sent,       // offline: written once and no answer awaited (nothing confirmed it)
};

// Whether the frame went out as far as this console can tell: confirmed by the controller,
// or sent while offline, where nothing answers and nothing is expected to.
constexpr bool frameTaken(FrameOutcome outcome) {
    return outcome == FrameOutcome::Confirmed || outcome == FrameOutcome::Sent;
}

struct QueuedFrameResult {
    quint64 id = 0;
    QByteArray frame;
    QByteArray keyword;  // the frame's reply key without ",OK"
    FrameOutcome outcome = FrameOutcome::TimedOut;
    int sends = 0;  // how often the frame was written
};

// What the queue needs of the controller link.
class SendQueueLink {
public:
    virtual ~SendQueueLink() = default;
    // Writes one frame to the controller; false when it could not be written.
    virtual bool sendFrame(const QByteArray& frame) = 0;
    // One reply that has already arrived (the text between "<" and ">"), without waiting.
    virtual std::optional<QByteArray> takeReply() = 0;
    // Added to every frame's time-out (the pause after a serial send), 0 on the network.
    virtual int replyAllowanceMs() const = 0;
    // Offline: the queue does not wait for replies at all (a frame ends as sent).
    virtual bool offlineMode() const = 0;
    // Whether the frame last sent is still leaving (a serial line writes as it can): a
    // frame's time-out counts from when its bytes have left.
    virtual bool stillSending() const { return false; }
    // Whether writing the frame in flight again can bring what its earlier write did not:
    // not on a stream whose connection has stood since the frame was written (its bytes are
    // there already; written again they would only pile up at a controller that does not
    // read, to be carried out late). Its time-outs then pass without writing it again.
    virtual bool resendReaches() const { return true; }
};

struct SendQueueEvents {
    std::function<void(int percent)> progress;
    std::function<void(const QByteArray& states)> inputSignal;             // "RCIS" data
    std::function<void(int count, const QByteArray& states)> inputStatus;  // "RIS2" data
    std::function<void(const QByteArray& keyword)> timeout;
    std::function<void(const QueuedFrameResult& result)> finished;
};

class SendQueue {
public:
    // Replies read in one step at most.
    static constexpr int kMaxRepliesPerTick = 256;
    // The longest a frame still leaving holds its time-out back.
    static constexpr qint64 kLongestSendMs = 60000;

    SendQueue(SendQueueLink& link, const MonotonicClock& clock);

    void setEvents(SendQueueEvents events) { events_ = std::move(events); }

    static constexpr int kDefaultSends = 3;
    // Appends a frame with its reply time-out and how often it is sent at most (a write the
    // controller would carry out again each time it arrives goes once: a controller that
    // does not answer may still hold it). Returns its id, nothing for an empty frame.
    std::optional<quint64> enqueue(const QByteArray& frame, int timeoutMs,
                                   int maxSends = kDefaultSends);
    // The same with the controller's return convention: 0 queued, -1 refused.
    int queueCommand(const QByteArray& frame, int timeoutMs) {
        return enqueue(frame, timeoutMs) ? 0 : -1;
    }

    // One step of the machine (see the class comment).
    void tick();
    // The link went away under the frame in flight (its last write did not leave): it ends
    // as dropped now, with the frames behind it; its sends count the writes that left.
    void dropInFlight();

    bool inFlight() const { return inFlight_; }
    int pendingCount() const { return int(entries_.size()); }
    bool isBusy() const { return inFlight_ || !entries_.empty(); }
    int batchTotal() const { return batchTotal_; }
    // The id of the frame queued last (ids count up from 1; 0 before the first).
    quint64 lastQueuedId() const { return nextId_ - 1; }
    // The id of the frame in flight (0 when none).
    quint64 inFlightId() const { return inFlight_ ? current_.id : 0; }
    // The frame in flight has waited past its first time-out.
    bool inFlightOverdue() const { return inFlight_ && resendCount_ > 0; }
    // The frame in flight (empty when none).
    QByteArray inFlightFrame() const { return inFlight_ ? current_.frame : QByteArray(); }
    // The frames not finished yet: the one in flight, then those queued, in order.
    QByteArrayList framesWaiting() const;

private:
    struct Entry {
        quint64 id = 0;
        QByteArray frame;
        int timeoutMs = 0;
        int maxSends = kDefaultSends;
    };

    enum class Step { EndTick, Continue };
    Step handleInFlight();
    Step handleReply(const QByteArray& reply);
    void finishCurrent(FrameOutcome outcome);
    void dropQueue();
    void sendHead();
    void emitProgress(int percent);

    SendQueueLink& link_;
    const MonotonicClock& clock_;
    SendQueueEvents events_;
    std::deque<Entry> entries_;
    quint64 nextId_ = 1;
    int batchTotal_ = 0;

    bool inFlight_ = false;
    Entry current_;
    qint64 sentTick_ = 0;     // the reply's time-out counts from here
    qint64 writtenTick_ = 0;  // when the frame was last written
    qint64 replyTimeout_ = 0;
    QByteArray expectedReply_;
    QByteArray replyKeyword_;
    int resendCount_ = 0;
    int sends_ = 0;
    bool ticking_ = false;
};

}  // namespace vx

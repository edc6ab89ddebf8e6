#include "foundation/device/send_queue.h"

#include "foundation/device/controller_frame.h"
#include "foundation/text/hex_digits.h"

#include <algorithm>

namespace vx {

namespace {

bool sameText(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

SendQueue::SendQueue(SendQueueLink& link, const MonotonicClock& clock)
    : link_(link), clock_(clock) {}

std::optional<quint64> SendQueue::enqueue(const QByteArray& frame, int timeoutMs, int maxSends) {
    if (frame.isEmpty())
        return std::nullopt;
    if (entries_.empty())
        batchTotal_ = 1;
    else
        ++batchTotal_;
    entries_.push_back(Entry{nextId_++, frame, timeoutMs, qBound(1, maxSends, kDefaultSends)});
    return entries_.back().id;
}

QByteArrayList SendQueue::framesWaiting() const {
    QByteArrayList frames;
    if (inFlight_)
        frames << current_.frame;
    for (const Entry& e : entries_)
        frames << e.frame;
    return frames;
}

void SendQueue::emitProgress(int percent) {
    if (events_.progress)
        events_.progress(percent);
}

void SendQueue::finishCurrent(FrameOutcome outcome) {
    inFlight_ = false;
    if (events_.finished)
        events_.finished(
            QueuedFrameResult{current_.id, current_.frame, replyKeyword_, outcome, sends_});
}

void SendQueue::dropQueue() {
    std::deque<Entry> dropped;
    dropped.swap(entries_);
    for (const Entry& e : dropped) {
        if (events_.finished)
            events_.finished(QueuedFrameResult{e.id, e.frame, getReplyKey(e.frame, false),
                                               FrameOutcome::Dropped, 0});
    }
}

SendQueue::Step SendQueue::handleReply(const QByteArray& reply) {
    const bool refused = sameText(reply, "Err");
    const bool completes = refused || sameText(reply, expectedReply_);
    if (completes)
        finishCurrent(refused ? FrameOutcome::Refused : FrameOutcome::Confirmed);

    const ReplyFields fields(reply);
    if (fields.wordIs(u"RCIS")) {
        if (fields.text(2).compare(u"OK", Qt::CaseInsensitive) != 0 && events_.inputSignal) {
            QByteArray states;
            for (int n = 2; n <= fields.count(); ++n)
                states += char(fields.number(n, 0));
            if (fields.intact())  // a damaged report tells no input's signal
                events_.inputSignal(states);
        }
        return Step::EndTick;
    }
    if (fields.wordIs(u"RIS2")) {
        if (events_.inputStatus) {
            if (fields.count() < 3 || fields.text(2).compare(u"OK", Qt::CaseInsensitive) == 0)
                events_.inputStatus(0, QByteArray());
            else
                events_.inputStatus(fields.number(2, 0),
                                    hexPairsToBytes(fields.text(3).toLatin1()));
        }
        return Step::EndTick;
    }
    // A reply of another command leaves the frame in flight until its own reply or time-out.
    return completes ? Step::Continue : Step::EndTick;
}

SendQueue::Step SendQueue::handleInFlight() {
    if (link_.offlineMode()) {
        // Nothing answers offline: the frame was written once and ends as sent, neither sent
        // again nor told as lost.
        finishCurrent(FrameOutcome::Sent);
        return Step::Continue;
    }
    // Every reply already waiting is read now (up to a bound), so lines of other
    // commands cannot push the awaited reply past its time-out; and a reply that came
    // in time is taken before a time-out is decided.
    for (int n = 0; n < kMaxRepliesPerTick; ++n) {
        const std::optional<QByteArray> reply = link_.takeReply();
        if (!reply)
            break;
        const bool wasInFlight = inFlight_;
        const Step step = handleReply(*reply);
        if (step == Step::Continue || !inFlight_ || !wasInFlight)
            return step;
    }
    // The time-out starts once the bytes have left; a link that never lets them go
    // gets the time-out counted after kLongestSendMs all the same.
    if (link_.stillSending() && clock_.nowMs() - writtenTick_ < kLongestSendMs) {
        sentTick_ = writtenTick_ = clock_.nowMs();
        return Step::EndTick;
    }
    if (clock_.nowMs() - sentTick_ < replyTimeout_)
        return Step::EndTick;
    const qint64 now = clock_.nowMs();
    if (resendCount_ < current_.maxSends - 1) {
        if (!link_.resendReaches()) {
            ++resendCount_;
            sentTick_ = now;
            return Step::EndTick;
        }
        if (link_.sendFrame(current_.frame)) {
            ++resendCount_;
            ++sends_;
            sentTick_ = writtenTick_ = now;
            return Step::EndTick;
        }
        // The link is gone: report the frame once and drop what waits behind it.
        if (events_.timeout)
            events_.timeout(replyKeyword_);
        finishCurrent(FrameOutcome::Dropped);
        dropQueue();
        return Step::Continue;
    }
    if (events_.timeout)
        events_.timeout(replyKeyword_);
    finishCurrent(FrameOutcome::TimedOut);
    return Step::Continue;
}

void SendQueue::dropInFlight() {
    if (!inFlight_)
        return;
    if (events_.timeout)
        events_.timeout(replyKeyword_);
    sends_ = std::max(0, sends_ - 1);
    finishCurrent(FrameOutcome::Dropped);
    dropQueue();
    if (batchTotal_ > 0)
        emitProgress(100);
}

void SendQueue::sendHead() {
    const Entry head = entries_.front();
    entries_.pop_front();
    if (!link_.sendFrame(head.frame)) {
        // The link cannot take it (its port is gone): the frame is dropped with what waits
        // behind it and said so once, rather than sent late when the link comes back.
        const QByteArray keyword = getReplyKey(head.frame, false);
        if (events_.timeout)
            events_.timeout(keyword);
        if (events_.finished)
            events_.finished(
                QueuedFrameResult{head.id, head.frame, keyword, FrameOutcome::Dropped, 0});
        dropQueue();
        if (batchTotal_ > 0)
            emitProgress(100);
        return;
    }
    inFlight_ = true;
    current_ = head;
    sentTick_ = writtenTick_ = clock_.nowMs();
    replyTimeout_ = qint64(head.timeoutMs) + link_.replyAllowanceMs();
    expectedReply_ = getReplyKey(head.frame, true);
    replyKeyword_ = getReplyKey(head.frame, false);
    resendCount_ = 0;
    sends_ = 1;
}

void SendQueue::tick() {
    // An event handler that runs a nested event loop must not start a second tick inside
    // this one.
    if (ticking_)
        return;
    ticking_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ticking_};

    bool leftFlight = false;
    if (inFlight_) {
        if (handleInFlight() == Step::EndTick)
            return;
        leftFlight = true;
    }
    if (leftFlight && entries_.empty() && batchTotal_ > 0)
        emitProgress(100);
    if (!entries_.empty() && batchTotal_ > 0)
        emitProgress(int((batchTotal_ - qint64(entries_.size())) * 100 / batchTotal_));
    if (!entries_.empty())
        sendHead();
}

}  // namespace vx

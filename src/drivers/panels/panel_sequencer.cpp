/*
 * Sends queued panel commands one at a time and keeps the pauses between them. New work, the gap
 * timer and each finished command all lead to pump(), which picks the lane, reports finished units
 * and starts the next command; commandDone() stores the result in the unit and pumps again. The
 * flags running_ and pumping_ turn nested calls into no-ops, and generation_ cuts off callbacks
 * from before a clear().
 */
#include "drivers/panels/panel_sequencer.h"

#include "foundation/device/monotonic_clock.h"

#include <limits>

namespace vx {

PanelSequencer::PanelSequencer(const MonotonicClock& clock, std::function<int()> gapMs,
                               CommandStarter start, QObject* parent)
    : QObject(parent),
      clock_(clock),
      gapMs_(std::move(gapMs)),
      start_(std::move(start)),
      lastSendMs_(clock.nowMs()) {
    gapTimer_.setSingleShot(true);
    connect(&gapTimer_, &QTimer::timeout, this, &PanelSequencer::pump);
}

PanelSequencer::~PanelSequencer() = default;

bool PanelSequencer::startOperation(std::vector<PanelUnit> units, std::function<void()> finished) {
    if (operationActive_)
        return false;
    operationActive_ = true;
    operationFinished_ = std::move(finished);
    for (PanelUnit& u : units)
        operation_.push_back(Pending{std::move(u), 0, true, {}, false});
    pump();
    return true;
}

bool PanelSequencer::addPlain(PanelUnit unit) {
    if (plain_.size() >= size_t(kMaxPendingPlain))
        return false;
    plain_.push_back(Pending{std::move(unit), 0, true, {}, false});
    pump();
    return true;
}

bool PanelSequencer::idle() const {
    return !running_ && !operationActive_ && plain_.empty();
}

void PanelSequencer::clear() {
    // Makes a late report of the running command return early and ends a pump() loop whose
    // callback called clear(). The send times are kept, so the pace holds across a clear.
    ++generation_;
    gapTimer_.stop();
    plain_.clear();
    operation_.clear();
    operationFinished_ = nullptr;
    operationActive_ = false;
    running_ = false;
}

void PanelSequencer::finishOperation() {
    operationActive_ = false;
    // Moved out first because the callback may start the next operation, which sets
    // operationFinished_ again.
    std::function<void()> finished = std::move(operationFinished_);
    operationFinished_ = nullptr;
    if (finished)
        finished();
}

void PanelSequencer::pump() {
    // One pump at a time: work queued from a report inside it is picked up by its loop.
    if (pumping_ || running_)
        return;
    pumping_ = true;
    const quint64 generation = generation_;
    while (!running_ && generation == generation_) {
        std::deque<Pending>* lane = nullptr;
        if (!plain_.empty())
            lane = &plain_;
        else if (!operation_.empty())
            lane = &operation_;
        if (!lane) {
            if (!operationActive_)
                break;
            finishOperation();
            continue;  // the report may have queued more
        }
        Pending& front = lane->front();
        if (front.next >= front.unit.commands.size()) {
            // Taken out of the lane before reporting, since the callback may queue work or clear
            // the lanes.
            Pending done = std::move(front);
            lane->pop_front();
            if (!done.unit.fixedOutcome && done.ok && done.unconfirmed && done.unit.unconfirmed)
                done.unit.unconfirmed();
            else if (done.unit.done)
                done.unit.done(done.unit.fixedOutcome.value_or(done.ok && !done.unconfirmed),
                               done.reply);
            continue;
        }
        const qint64 now = clock_.nowMs();
        // The later limit wins: last send at 1000, gap 200 and hold until 1500 give 1500, so at
        // 1300 the timer runs 200 ms.
        const qint64 due = qMax(lastSendMs_ + qMax(0, gapMs_ ? gapMs_() : 0), holdUntilMs_);
        if (now < due) {
            gapTimer_.start(int(qMin<qint64>(due - now, std::numeric_limits<int>::max())));
            break;
        }
        lastSendMs_ = now;
        holdUntilMs_ = 0;
        const PanelCommand command = front.unit.commands[front.next++];
        // Set before start_, which may report at once; the pump() nested in that report returns
        // and this loop carries on.
        running_ = true;
        runningPlain_ = lane == &plain_;
        start_(command,
               [this, generation](PanelSendResult result) { commandDone(generation, result); });
    }
    pumping_ = false;
}

void PanelSequencer::commandDone(quint64 generation, const PanelSendResult& result) {
    if (generation != generation_ || !running_)
        return;
    running_ = false;
    if (result.holdMs > 0)
        holdUntilMs_ = lastSendMs_ + result.holdMs;
    // The command's unit is the front of its lane: units queued meanwhile went behind it.
    std::deque<Pending>& lane = runningPlain_ ? plain_ : operation_;
    if (!lane.empty()) {
        // An unconfirmed command keeps ok true, so that the unit can end in unconfirmed() and not
        // in done(false).
        lane.front().ok = lane.front().ok && (result.sent || result.unconfirmed);
        lane.front().unconfirmed = lane.front().unconfirmed || result.unconfirmed;
        lane.front().reply = result.reply;
    }
    pump();
}

}  // namespace vx

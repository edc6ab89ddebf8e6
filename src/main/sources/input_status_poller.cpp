/*
 * Links poll ticks and device replies to an InputStatusMonitor, and signals when it reports a
 * change. reset supplies the mode and device kind for later calls; tick and onReply then work on
 * the same monitor, channel list and clock.
 */
#include "main/sources/input_status_poller.h"

#include "foundation/device/controller_channel.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/monotonic_clock.h"

namespace vx {

// The list, clock and any controller are not owned and must outlive this object.
InputStatusPoller::InputStatusPoller(ChannelList& list, ControllerChannel* controller,
                                     const MonotonicClock& clock, QObject* parent)
    : QObject(parent), list_(list), controller_(controller), clock_(clock) {}

void InputStatusPoller::reset(int statusMode, QList<int> cardPortCounts, int deviceKind) {
    statusMode_ = statusMode;
    deviceKind_ = deviceKind;
    monitor_.reset(statusMode != 0, std::move(cardPortCounts));
}

void InputStatusPoller::tick(bool pollingOn) {
    // The query carries the number of the last reply, also when that reply is too old and
    // the statuses are cleared below.
    const quint32 last = monitor_.lastValue();
    const InputStatusMonitor::Poll poll = monitor_.poll(pollingOn, clock_.nowMs(), list_);
    if (poll.query && controller_)
        ControllerQueries(*controller_).queryInputStatus(int(last));
    if (poll.cleared)
        Q_EMIT statusesChanged();
}

void InputStatusPoller::onReply(int value, const QByteArray& states) {
    std::optional<QByteArray> bits;
    // Only number 0 without bytes becomes nullopt; number 5 without bytes is passed on as an empty
    // array.
    if (value != 0 || !states.isEmpty())
        bits = states;
    if (monitor_.onReply(quint32(value), bits, clock_.nowMs(), deviceKind_, list_))
        Q_EMIT statusesChanged();
}

}  // namespace vx

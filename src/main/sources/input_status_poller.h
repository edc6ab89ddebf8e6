#pragma once
// Polls the signal presence of the controller's inputs: every poll tick (while the feature
// is on and the operator's switch is on) queues the status query with the last reply's
// number; each reply sets the entries' statuses; after 17.5 s without replies every status
// goes back to "not reported". The channel nodes follow through statusesChanged().

#include "main/channels/input_status.h"

#include <QObject>

namespace vx {

class ChannelList;
class ControllerChannel;
class MonotonicClock;

class InputStatusPoller : public QObject {
    Q_OBJECT
public:
    // `controller` may be null (no queries are sent).
    InputStatusPoller(ChannelList& list, ControllerChannel* controller, const MonotonicClock& clock,
                      QObject* parent = nullptr);

    // After a connection: the controller's status mode (0 none), the input counts of its
    // card slots and its kind.
    void reset(int statusMode, QList<int> cardPortCounts, int deviceKind);
    // The display mode of the nodes: 0 off, else the controller's mode.
    int statusMode() const { return monitor_.enabled() ? statusMode_ : 0; }
    const InputStatusMonitor& monitor() const { return monitor_; }

    // The poll timer's tick; `pollingOn` is the operator's switch.
    void tick(bool pollingOn);
    // The device manager's status reply: a number and the status bytes; an empty reply
    // (number 0, no bytes) carries no statuses.
    void onReply(int value, const QByteArray& states);

Q_SIGNALS:
    void statusesChanged();

private:
    ChannelList& list_;
    ControllerChannel* controller_;
    const MonotonicClock& clock_;
    InputStatusMonitor monitor_;
    int statusMode_ = 0;
    int deviceKind_ = 0;
};

}  // namespace vx

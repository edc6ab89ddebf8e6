#pragma once
// A frame on the controller's send queue whose caller wants to know how it ended: confirmed
// by the controller, refused ("ERR"), timed out, dropped, or sent while offline (nothing
// answers there; frameTaken() counts it with the confirmed ones). Nothing waits: the answer comes
// later, on the device manager's thread, from the queue's own report.

#include "foundation/device/send_queue.h"

#include <QByteArray>
#include <functional>

class QObject;

namespace vx {

class DeviceMagr;

// Queues `frame` with its reply time-out; false (and no report) when the queue refused it.
// Otherwise `done` runs once with the frame's outcome, unless `context` is gone by then.
// `maxSends` as SendQueue::enqueue takes it.
bool queueWithOutcome(DeviceMagr& magr, const QByteArray& frame, int timeoutMs,
                      const QObject* context, std::function<void(FrameOutcome)> done,
                      int maxSends = SendQueue::kDefaultSends);

}  // namespace vx

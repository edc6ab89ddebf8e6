#include "foundation/device/queued_outcome.h"

#include "foundation/device/device_magr.h"

#include <memory>

namespace vx {

bool queueWithOutcome(DeviceMagr& magr, const QByteArray& frame, int timeoutMs,
                      const QObject* context, std::function<void(FrameOutcome)> done,
                      int maxSends) {
    const std::optional<quint64> id = magr.enqueue(frame, timeoutMs, maxSends);
    if (!id)
        return false;
    // The queue reports from its own step (never inside enqueue), so connecting now misses
    // nothing. The connection ends with the report.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &magr, &DeviceMagr::frameFinished, context,
        [connection, id = *id, done = std::move(done)](const QueuedFrameResult& r) {
            if (r.id != id)
                return;
            QObject::disconnect(*connection);
            if (done)
                done(r.outcome);
        });
    return true;
}

}  // namespace vx

#include "foundation/monitor/monitor_send_route.h"

#include "foundation/device/device_magr.h"

#include <memory>

namespace vx {

void sendMonitorBytesToDevice(DeviceMagr& magr, const QByteArray& bytes, ComType kind,
                              MonitorSendRoute::DeviceSendDone done) {
    magr.sendAfterLogInLater(bytes, kind, nullptr,
                             [done = std::move(done)](DeviceMagr::FrameSend outcome) {
                                 if (done)
                                     done(DeviceMagr::frameSendText(outcome));
                             });
}

bool isDisplayWallKind(ComType kind) {
    const int i = toIndex(kind);
    return (i >= toIndex(ComType::ctLargeScr) && i <= toIndex(ComType::ctLargeBottom)) ||
           (i >= toIndex(ComType::ctLargeScr2) && i <= toIndex(ComType::ctLargeScr4));
}

bool sendMonitorBytes(const MonitorSendRoute& route, ComType kind, const QByteArray& bytes,
                      MonitorSendRoute::DeviceSendDone failed) {
    if (bytes.isEmpty())
        return false;
    if (const QString why = route.refusal ? route.refusal() : QString(); !why.isEmpty()) {
        if (failed)
            failed(why);
        return false;
    }
    if (route.supportLargeScr && isDisplayWallKind(kind)) {
        const std::optional<int> sent =
            route.sendToWall ? route.sendToWall(kind, bytes) : std::nullopt;
        return sent && *sent == 1;
    }
    if (!route.sendToDevice)
        return false;
    // A failure told before the call returns makes it false as well.
    auto failedAtOnce = std::make_shared<bool>(false);
    auto returned = std::make_shared<bool>(false);
    route.sendToDevice(bytes, kind,
                       [failed = std::move(failed), failedAtOnce, returned](const QString& failure) {
                           if (failure.isEmpty())
                               return;
                           if (!*returned)
                               *failedAtOnce = true;
                           if (failed)
                               failed(failure);
                       });
    *returned = true;
    return !*failedAtOnce;
}

}  // namespace vx

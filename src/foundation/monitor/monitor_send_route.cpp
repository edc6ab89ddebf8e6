#include "foundation/monitor/monitor_send_route.h"

namespace vx {

bool isDisplayWallKind(ComType kind) {
    const int i = toIndex(kind);
    return (i >= toIndex(ComType::ctLargeScr) && i <= toIndex(ComType::ctLargeBottom)) ||
           (i >= toIndex(ComType::ctLargeScr2) && i <= toIndex(ComType::ctLargeScr4));
}

bool sendMonitorBytes(const MonitorSendRoute& route, ComType kind, const QByteArray& bytes) {
    if (bytes.isEmpty())
        return false;
    if (route.supportLargeScr && isDisplayWallKind(kind)) {
        const std::optional<int> sent =
            route.sendToWall ? route.sendToWall(kind, bytes) : std::nullopt;
        return sent && *sent == 1;
    }
    return route.sendToDevice && route.sendToDevice(bytes, kind) == 0;
}

}  // namespace vx

#pragma once
// Where the monitor window sends a hand-typed frame: to a display wall's runtime for all its
// cells when the edition supports display walls and the chosen kind is a display wall
// (nothing when the main window has no runtime for it), else through the device manager.

#include "foundation/settings/com_type.h"

#include <QByteArray>
#include <functional>
#include <optional>

namespace vx {

struct MonitorSendRoute {
    bool supportLargeScr = true;
    // Sends to all cells of the main window's runtime of a display-wall kind (its SendRaw:
    // 1 sent, 0 not); nothing when there is no runtime for the kind.
    std::function<std::optional<int>(ComType kind, const QByteArray& bytes)> sendToWall;
    // The device manager's send (0 sent, -1 not).
    std::function<int(const QByteArray& bytes, ComType kind)> sendToDevice;
};

// Display-wall kinds: the five walls of group 0 and the main walls of groups 1..3.
bool isDisplayWallKind(ComType kind);

// Sends the bytes the way the route says; true when they went out.
bool sendMonitorBytes(const MonitorSendRoute& route, ComType kind, const QByteArray& bytes);

}  // namespace vx

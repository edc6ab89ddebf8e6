#pragma once
// Where the monitor window sends a hand-typed frame: to a display wall's runtime for all its
// cells when the edition supports display walls and the chosen kind is a display wall
// (nothing when the main window has no runtime for it), else through the device manager.

#include "foundation/settings/com_type.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vx {

class DeviceMagr;

struct MonitorSendRoute {
    bool supportLargeScr = true;
    // Why the user at the console may not send now (empty: he may), asked at every send; unset,
    // every send may go.
    std::function<QString()> refusal;
    // Sends to all cells of the main window's runtime of a display-wall kind (its SendRaw:
    // 1 sent, 0 not); nothing when there is no runtime for the kind.
    std::function<std::optional<int>(ComType kind, const QByteArray& bytes)> sendToWall;
    // The device manager's send as a queued exchange (a matrix switcher that needs it is
    // logged in first): `done` gets an empty text once the bytes went out, else why they did
    // not. It may run before the call returns.
    using DeviceSendDone = std::function<void(const QString& failure)>;
    std::function<void(const QByteArray& bytes, ComType kind, DeviceSendDone done)> sendToDevice;
};

// The route's device send through the device manager: sendAfterLogInLater, `done` told the
// outcome's text.
void sendMonitorBytesToDevice(DeviceMagr& magr, const QByteArray& bytes, ComType kind,
                              MonitorSendRoute::DeviceSendDone done);

// Display-wall kinds: the five walls of group 0 and the main walls of groups 1..3.
bool isDisplayWallKind(ComType kind);

// Sends the bytes the way the route says; true when they went out or, to a device, are
// under way. A send the route refuses, or one to a device that fails later, tells `failed`
// why.
bool sendMonitorBytes(const MonitorSendRoute& route, ComType kind, const QByteArray& bytes,
                      MonitorSendRoute::DeviceSendDone failed = {});

}  // namespace vx

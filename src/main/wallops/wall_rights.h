#pragma once
// Which wall window operations the current user may run. The window actions that the
// ribbon hides from a user are refused by the handlers themselves too, whichever way they
// are reached (shortcut, canvas key or caption button, window menu): a normal user of an
// edition with the stricter user permits may neither make nor close windows nor change
// their order, and an edition without wall controller closes no windows and makes no
// windows per input channel.

namespace vx {

class OEMConfig;
class UserMgr;

enum class WallAction {
    CreateWindow,    // the new-window action, drawing a window
    NumberedWindow,  // the numbered new-window actions (windows per input channel)
    CloseWindow,     // closing one window (action, Delete key, caption button)
    CloseAll,        // clearing a wall
    ChangeLayer,     // top, bottom, up, down
    EditProperties,
};

// What the rights depend on, read when an operation runs.
struct WallRightsFacts {
    bool permitNormalUser = false;  // the edition's user permits apply and the user is normal
    bool channelVersion = false;    // an edition without wall controller
};

// The facts of the process-wide edition and current user.
WallRightsFacts currentWallRights(const OEMConfig& edition, const UserMgr& users);

bool mayRun(WallAction action, const WallRightsFacts& facts);

}  // namespace vx

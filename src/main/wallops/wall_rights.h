#pragma once
// Which wall window operations the current user may run. The window actions that the
// ribbon hides from a user are refused by the handlers themselves too, whichever way they
// are reached (shortcut, canvas key or caption button, window menu): a normal user of an
// edition with the stricter user permits may neither make nor close windows nor change
// their order, and an edition without wall controller closes no windows and makes no
// windows per input channel. The rules are those of foundation/users/user_rights_rules.h,
// which the remote service applies too.

#include "foundation/users/user_rights_rules.h"

namespace vx {

using WallRightsFacts = UserRightsFacts;

// The facts of the process-wide edition and current user.
WallRightsFacts currentWallRights(const OEMConfig& edition, const UserMgr& users);

}  // namespace vx

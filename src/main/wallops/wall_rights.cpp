/*
 * Judges the current user by the shared rights rules, reading CurrentUserMode anew at each call.
 */
#include "main/wallops/wall_rights.h"

#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"

namespace vx {

WallRightsFacts currentWallRights(const OEMConfig& edition, const UserMgr& users) {
    return userRightsFacts(edition, users.CurrentUserMode);
}

}  // namespace vx

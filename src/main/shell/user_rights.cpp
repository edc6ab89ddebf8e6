/*
 * Each predicate joins one edition switch with one user role, so with the switch off the answer is
 * false for every user; three share orvaskUserPermit and differ only in the role they ask for.
 */
#include "main/shell/user_rights.h"

#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"

namespace vx {

bool isMinPermitUser(const OEMConfig& edition, const UserMgr& users) {
    return edition.minUserPermit && users.isNormalUser();
}

bool isPermitNormalUser(const OEMConfig& edition, const UserMgr& users) {
    return edition.orvaskUserPermit && users.isNormalUser();
}

bool isPermitSuperUser(const OEMConfig& edition, const UserMgr& users) {
    return edition.orvaskUserPermit && users.isPowerUser();
}

bool isPermitAdmin(const OEMConfig& edition, const UserMgr& users) {
    return edition.orvaskUserPermit && users.isAdmin();
}

}  // namespace vx

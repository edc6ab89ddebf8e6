#pragma once
// The rights predicates of the main window: which users the edition restricts.

namespace vx {

class OEMConfig;
class UserMgr;

// The edition's MinUserPermit is set and the user is a normal user.
bool isMinPermitUser(const OEMConfig& edition, const UserMgr& users);
// The edition's OrvaskUserPermit is set and the user is a normal user.
bool isPermitNormalUser(const OEMConfig& edition, const UserMgr& users);
// OrvaskUserPermit is set and the user is a super user.
bool isPermitSuperUser(const OEMConfig& edition, const UserMgr& users);
// OrvaskUserPermit is set and the user is an administrator.
bool isPermitAdmin(const OEMConfig& edition, const UserMgr& users);

}  // namespace vx

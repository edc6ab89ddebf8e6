#pragma once
// The "NLOGIN" switch: it skips the login form only for the account the settings name for
// automatic login ([Security] AutoLoginUser of Config/Setting.ini), which then becomes the
// current user with its own rights and groups. Without such a setting, or when the named
// account does not exist, the login form is shown as without the switch; the switch never
// makes an unauthenticated administrator.

#include <QString>

namespace vx {

class UserMgr;

// Makes the account `userName` the current user with its level and group mask; false (the
// current user unchanged) when the name is empty or no account has it.
bool loginAutomatically(UserMgr& users, const QString& userName);

}  // namespace vx

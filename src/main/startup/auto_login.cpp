/*
 * Looks an account up by name and copies its identity and rights into the manager's current-user
 * fields.
 */
#include "main/startup/auto_login.h"

#include "foundation/app/debug_log.h"
#include "foundation/users/user_mgr.h"

namespace vx {

bool loginAutomatically(UserMgr& users, const QString& userName) {
    if (userName.isEmpty())
        return false;
    const int index = users.indexOf(userName);
    if (index < 0) {
        debugLog(QStringLiteral("Login"),
                 QStringLiteral("the automatic-login account does not exist: ") + userName);
        return false;
    }
    const UserItem& item = users.UserCollection[index];
    // Reached only after the lookup succeeded, so a failure leaves all three fields as they were.
    users.CurrentUser = item.UserName;
    users.CurrentUserMode = item.UserType;
    users.CurrentGroup = item.group();
    return true;
}

}  // namespace vx

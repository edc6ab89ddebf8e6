/*
 * Looks up entries in the two in-memory account stores by walking them in the order they were
 * added, so the oldest of several matches wins.
 */
#include "extender/box_accounts.h"

namespace vx::extender {

std::optional<LoginAccount> LoginAccounts::find(const QString& deviceId) const {
    for (const LoginAccount& a : accounts_) {
        if (a.deviceId == deviceId)
            return a;
    }
    return std::nullopt;
}

int BoxUserStore::indexOf(const QString& name) const {
    for (int i = 0; i < users_.size(); ++i) {
        if (users_[i].userName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}  // namespace vx::extender

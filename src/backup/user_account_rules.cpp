/*
 * Decides who may add, change or delete user accounts, and carries the changes out. Saving and
 * removing first run the matching check, then change the shared user list and write it, putting
 * the earlier list back when writing fails. Password hashing is split off as a separate piece of
 * work whose result is handed to check() and save(), so a caller can run it apart from the user
 * list.
 */
#include "backup/user_account_rules.h"

#include "foundation/users/password_hash.h"
#include "foundation/users/user_mgr.h"

namespace vx::backup {

UserAccountRules::UserAccountRules(UserMgr& users) : users_(users) {}

AccountRefusal UserAccountRules::mayAdd() const {
    return users_.isAdmin() ? AccountRefusal::None : AccountRefusal::OnlyAdminAdd;
}

AccountRefusal UserAccountRules::mayEdit(const QString& name) const {
    return isOwnAccount(name) || users_.isAdmin() ? AccountRefusal::None : AccountRefusal::NoRight;
}

bool UserAccountRules::isOwnAccount(const QString& name) const {
    // As the log-in compares names: the current user is the name as typed there.
    return !name.isEmpty() && name.compare(users_.CurrentUser, Qt::CaseInsensitive) == 0;
}

// A name with exactly this spelling wins; indexOf() is asked only when there is none. This keeps
// an edit or a removal on the chosen account where two names are alike but not identical.
int UserAccountRules::exactIndex(const QString& name) const {
    for (int i = 0; i < users_.UserCollection.count(); ++i)
        if (users_.UserCollection.at(i).UserName == name)
            return i;
    return users_.indexOf(name);
}

int UserAccountRules::adminCount() const {
    int n = 0;
    for (int i = 0; i < users_.UserCollection.count(); ++i)
        n += users_.UserCollection.at(i).UserType == 0 ? 1 : 0;
    return n;
}

// Everything needed from users_ is read now and captured by value, so the returned function does
// not touch the user list or this object and may run later or on another thread.
std::function<UserAccountRules::Passwords()> UserAccountRules::passwordWork(
    const AccountEdit& e) const {
    const int index = e.adding ? -1 : exactIndex(e.name.trimmed());
    const bool checkOld = index >= 0 && !e.password.isEmpty() &&
                          isOwnAccount(users_.UserCollection.at(index).UserName);
    const QString stored = checkOld ? users_.UserCollection.at(index).PassWord : QString();
    const int iterations = newPasswordHashIterations();
    return [checkOld, stored, oldPassword = e.oldPassword, password = e.password, iterations] {
        Passwords p;
        // True also when there was nothing to check, so false means that a required old password
        // was wrong.
        p.oldPasswordMatches = !checkOld || verifyPassword(stored, oldPassword);
        p.hash = hashPassword(password, iterations);
        return p;
    };
}

AccountRefusal UserAccountRules::check(const AccountEdit& e) const {
    const Passwords p = passwordWork(e)();
    return check(e, &p);
}

AccountRefusal UserAccountRules::save(const AccountEdit& e) {
    return save(e, passwordWork(e)());
}

// The order decides which refusal is told when several apply. With null `passwords` the old
// password is not checked, so a caller can try the other rules before the hashing is done.
AccountRefusal UserAccountRules::check(const AccountEdit& e, const Passwords* passwords) const {
    const QString name = e.name.trimmed();
    if (name.isEmpty())
        return AccountRefusal::AccountEmpty;
    if (e.password != e.password2)
        return AccountRefusal::PasswordsDiffer;
    if (e.type < 0 || e.type > 2)
        return AccountRefusal::ChooseType;
    if (e.adding) {
        if (users_.indexOf(name) >= 0)
            return AccountRefusal::Exists;
        if (!users_.isAdmin())
            return AccountRefusal::OnlyAdminAdd;
    } else {
        const int index = exactIndex(name);
        if (index < 0)
            return AccountRefusal::SaveFailed;  // the account is gone
        const UserItem& u = users_.UserCollection.at(index);
        if (mayEdit(u.UserName) != AccountRefusal::None)
            return AccountRefusal::NoRight;
        if (isOwnAccount(u.UserName)) {
            // A lower type number means more rights, with 0 the administrator, so going from 1 to
            // 0 is a raise. For the groups, any bit the account lacks is one: with group 3, mask 5
            // leaves 5 & ~3 = 4 and is refused, while mask 1 leaves 0 and passes.
            if (e.type < u.UserType || (e.groupMask & ~u.group()) != 0)
                return AccountRefusal::NoRaise;
            if (passwords && !passwords->oldPasswordMatches)
                return AccountRefusal::OldPasswordWrong;
        }
        // The edited account is itself an administrator here, so a count of 1 means it is the last
        // one and must keep its type.
        if (u.UserType == 0 && e.type != 0 && adminCount() <= 1)
            return AccountRefusal::LastAdmin;
    }
    if (e.password.isEmpty() && !users_.isAdmin())
        return AccountRefusal::EmptyPassword;
    return AccountRefusal::None;
}

AccountRefusal UserAccountRules::save(const AccountEdit& e, const Passwords& passwords) {
    // Checked again even if the caller already did, as the accounts may have changed while the
    // hash was being computed.
    const AccountRefusal refused = check(e, &passwords);
    if (refused != AccountRefusal::None)
        return refused;
    const QString name = e.name.trimmed();
    const auto before = users_.UserCollection;  // put back when the file cannot be written
    // The count before adding is the position of the new entry: with three accounts it becomes
    // index 3. The reference below is taken after add(), so it refers to the grown list.
    const int index = e.adding ? users_.UserCollection.count() : exactIndex(name);
    if (e.adding)
        users_.UserCollection.add().UserName = name;
    UserItem& item = users_.UserCollection.at(index);
    item.FullName = e.fullName;
    item.PassWord = passwords.hash;
    item.UserType = e.type;
    item.setGroup(e.groupMask == 0 ? 15 : e.groupMask);
    if (users_.save())
        return AccountRefusal::None;
    users_.UserCollection = before;
    return AccountRefusal::SaveFailed;
}

AccountRefusal UserAccountRules::mayDelete(const QString& name) const {
    // This name is refused whoever asks and however many administrators there are.
    if (name == u"Admin")
        return AccountRefusal::AdminNoDelete;
    if (!users_.isAdmin())
        return AccountRefusal::OnlyAdminDelete;
    const int index = exactIndex(name);
    if (index >= 0 && users_.UserCollection.at(index).UserType == 0 && adminCount() <= 1)
        return AccountRefusal::LastAdmin;
    return AccountRefusal::None;
}

AccountRefusal UserAccountRules::remove(const QString& name) {
    const AccountRefusal refused = mayDelete(name);
    if (refused != AccountRefusal::None)
        return refused;
    const int index = exactIndex(name);
    // An account that is already gone counts as removed, and the file is not written.
    if (index < 0)
        return AccountRefusal::None;
    const auto before = users_.UserCollection;
    users_.UserCollection.removeAt(index);
    if (users_.save())
        return AccountRefusal::None;
    // Undoes the removal, so that the list in memory does not lack an account whose removal could
    // not be saved.
    users_.UserCollection = before;
    return AccountRefusal::SaveFailed;
}

}  // namespace vx::backup

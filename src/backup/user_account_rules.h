#pragma once
// The rules of the console's account dialog, apart from its widgets: who may add, edit and
// delete which account, and what a saved edit must satisfy. Nobody raises their own type or
// groups, a change of one's own password needs the old one, an empty password is for an
// administrator to confirm, "Admin" is never deleted and at least one administrator remains.

#include <QString>

#include <functional>

namespace vx {
class UserMgr;
}

namespace vx::backup {

enum class AccountRefusal {
    None,
    OnlyAdminAdd,      // only administrators add accounts
    NoRight,           // another's account, and not an administrator
    AccountEmpty,
    PasswordsDiffer,
    ChooseType,
    Exists,            // the name is taken (in any letter case)
    NoRaise,           // one's own type or groups raised
    OldPasswordWrong,  // one's own password changed without the right old one
    LastAdmin,         // the only administrator lowered or deleted
    EmptyPassword,     // an empty password, and not an administrator
    AdminNoDelete,     // "Admin" is never deleted
    OnlyAdminDelete,
    SaveFailed,        // the account file could not be written; nothing changed
};

// One account as the dialog's fields hold it.
struct AccountEdit {
    bool adding = false;
    QString name;
    QString fullName;
    QString oldPassword;
    QString password;
    QString password2;
    int type = -1;      // 0 administrator, 1 super user, 2 normal user
    int groupMask = 15;
};

class UserAccountRules {
public:
    explicit UserAccountRules(UserMgr& users);

    AccountRefusal mayAdd() const;
    AccountRefusal mayEdit(const QString& name) const;
    bool isOwnAccount(const QString& name) const;
    // The slow part of a save: checking one's own old password and hashing the new one. The
    // work passwordWork() returns holds copies of what it needs, so that it runs on a thread
    // of the pool while the window goes on; its result is handed to check() and save().
    struct Passwords {
        bool oldPasswordMatches = true;
        QString hash;  // of the new password
    };
    std::function<Passwords()> passwordWork(const AccountEdit& edit) const;
    // Every check of a save in the order the dialog reports them; an empty password passes
    // here for an administrator, who is then asked to confirm it. Without `passwords` the old
    // password is not checked yet.
    AccountRefusal check(const AccountEdit& edit, const Passwords* passwords) const;
    // Checks and applies the edit with its passwords worked out, and writes the account file;
    // on failure nothing changed.
    AccountRefusal save(const AccountEdit& edit, const Passwords& passwords);
    // check() and save() with the passwords worked out on the caller's thread.
    AccountRefusal check(const AccountEdit& edit) const;
    AccountRefusal save(const AccountEdit& edit);
    AccountRefusal mayDelete(const QString& name) const;
    AccountRefusal remove(const QString& name);

    // The account of exactly that name, else the first of that name in any letter case.
    int exactIndex(const QString& name) const;

private:
    int adminCount() const;
    UserMgr& users_;
};

}  // namespace vx::backup

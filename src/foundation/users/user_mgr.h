#pragma once
// The console's user accounts, kept in "Config/UserData.vdt" (a plain component-stream file)
// with the last login. Each account has a rights level (0 administrator, 1 power user, 2
// normal user) and a mask of the wall groups 0..3 it may operate (bit g = group g).
//
// Passwords are stored as salted hashes (password_hash.h). A plain password from an older
// file still logs in, and is then stored hashed. A group mask of 0 or less means all four
// groups.

#include "foundation/config/data_collection.h"
#include "foundation/config/data_component.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace vx {

class UserItem : public DataCollectionItem {
public:
    QString UserName;
    QString FullName;
    QString PassWord;  // a salted hash, or a plain password from an older file
    int UserType = 0;

    int group() const { return group_; }
    // A mask of 0 or less stands for all four groups (15), as account files have always
    // meant it; it is kept as 15.
    void setGroup(int mask) { group_ = mask <= 0 ? 15 : mask; }

    QString streamClassName() const override { return QStringLiteral("TUserItem"); }
    void declareProperties(PropertyTable& table) override;

private:
    int group_ = 15;
};

// AccountsUnreadable: the account file could not be read (UserMgr::unreadFile()), so no
// account is known. AccountsLost: the account file is damaged, or missing from a data folder
// that is in use (UserMgr::lostFile()); no account is known either.
enum class LoginResult { Ok, NoUser, WrongPassword, AccountsUnreadable, AccountsLost };

class UserMgr : public DataComponent {
public:
    // What a new account file starts with: the edition's PowerUserDefault and the
    // administrator password of the settings.
    struct Defaults {
        bool powerUserDefault = false;
        QString adminPassword = QStringLiteral("qorvu");
        // Whether the default accounts stand in for a missing file: only on a data folder at
        // its first start (dataFolderInUse()); on one in use the accounts were lost.
        bool defaultsForMissingFile = true;
    };

    // Loads `fileName` (after taking over a file that data sync left in "Config/sync"). A
    // file that does not load (a copy is kept beside it and told), or a missing file where
    // the defaults do not stand in for it, loads no account, and this manager never writes
    // over it (lostFile() names it). A file that cannot be read loads no account and is never
    // written over by this manager either (unreadFile() names it; the operator is told).
    explicit UserMgr(const QString& fileName, const Defaults& defaults);
    // Saves the accounts (not those of a lost or unreadable file).
    ~UserMgr() override;

    // The account file that is damaged or missing, for which no account stands in; empty
    // when the accounts were read (or the defaults stand in for a first start).
    QString lostFile() const { return lostFile_; }
    // Whether a data folder's configuration folder shows that the console has run on it: it
    // holds a file besides the edition file an installed console starts with.
    static bool dataFolderInUse(const QString& configFolder);
    // The console's start on a data folder in use: the process's accounts (userMgr()) take
    // no defaults for a missing file from now on.
    static void setAccountFileRequired(bool required);

    // Whether bytes received from elsewhere (data sync) make an account file this console can
    // use: it loads, and it holds at least one administrator and no account without a name.
    static bool isUsableAccountFile(QByteArrayView bytes);

    static QString defaultFileName();  // Config/UserData.vdt below the data root
    static QString syncFileName();     // Config/sync/UserData.vdt

    DataCollection<UserItem> UserCollection;
    QString CurrentUser;
    int CurrentUserMode = 0;
    int CurrentGroup = 0;
    QString AutoBackupDirectory;
    bool bAutoAdd = false;
    bool bAutoBackup = false;
    int PlayVoice = 0;

    bool save() const;
    // The first account with that name (letter case ignored); -1 when none.
    int indexOf(const QString& userName) const;
    // True when the account exists and the password matches; a matching plain password is
    // replaced by its hash and the file saved.
    bool checkUser(const QString& userName, const QString& password);
    // checkUser, then the current user becomes the name as typed with the account's level
    // and group mask.
    LoginResult login(const QString& userName, const QString& password);
    // login() with the password checked on a thread of the pool, so that the window's thread
    // never waits for the hash: `done` gets the result on `context`'s thread once the login
    // was applied (at once when there is no such account). Nothing is applied or called when
    // `context` is destroyed first.
    void loginOffWindow(const QString& userName, const QString& password, QObject* context,
                        std::function<void(LoginResult)> done);
    // checkUser() the same way: `done` gets whether the account accepts the password, on
    // `context`'s thread; nothing is called when `context` is destroyed first.
    void checkUserOffWindow(const QString& userName, const QString& password, QObject* context,
                            std::function<void(bool)> done);
    // Sets an account's password (stored hashed).
    void setPassword(UserItem& item, const QString& password);

    bool isAdmin() const { return CurrentUserMode == 0; }
    bool isPowerUser() const { return CurrentUserMode == 1; }
    bool isNormalUser() const { return CurrentUserMode > 1; }

    QString streamClassName() const override { return QStringLiteral("TUserMgr"); }
    void declareProperties(PropertyTable& table) override;

private:
    UserMgr() = default;  // no file: a probe of bytes
    void addDefaultAccounts(const Defaults& defaults);
    LoginResult accountMissing() const;
    // The password checked on a thread of the pool (a plain stored one then stored hashed);
    // `done` gets the outcome and the account's index (-1 when there is none).
    void checkOffWindow(const QString& userName, const QString& password, QObject* context,
                        std::function<void(LoginResult, int)> done);
    void logIn(const QString& userName, const UserItem& item);

    QString fileName_;
    QString lostFile_;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::unique_ptr<DataComponent>(new UserMgr());
    }
};

// The process-wide account manager over the data root's account file, created on first use
// with the edition's and the settings' defaults.
UserMgr& userMgr();
// Saves and frees it (at the end of the process; also before the data root changes).
void freeUserMgr();

// One account of a network codec device, as read from the device; kept in memory only.
class IPUserItem : public DataCollectionItem {
public:
    QString UserName;
    QString PassWord;
    QString streamClassName() const override { return QStringLiteral("TIPUserItem"); }
    void declareProperties(PropertyTable& table) override;
};

class IPUserMgr : public DataComponent {
public:
    DataCollection<IPUserItem> UserCollection;
    QString CurrentUser;

    int indexOf(const QString& userName) const;
    bool checkUser(const QString& userName, const QString& password) const;

    QString streamClassName() const override { return QStringLiteral("TIPUserMgr"); }
    void declareProperties(PropertyTable& table) override;

protected:
    std::unique_ptr<DataComponent> makeBlank() const override {
        return std::make_unique<IPUserMgr>();
    }
};

IPUserMgr& ipUserMgr();

// The refusal shown when an operator without the right tries an administrator's action.
QString rightsErrorText();

}  // namespace vx

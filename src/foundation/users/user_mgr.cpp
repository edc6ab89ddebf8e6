/*
 * Loads the account file, answers login checks against it and writes it back. The constructor
 * first takes over a synced file, then loads; the outcome decides whether default accounts are
 * made and whether later saves are allowed, with lostFile_ as the lasting mark against writing.
 * Logins run either directly or with the hash computed on another thread, and both ways end in
 * logIn, which sets the current user fields. One manager for the process is built on demand and
 * saves when it is freed. A second, simpler account list for codec devices has no file handling
 * here.
 */
#include "foundation/users/user_mgr.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/restored_files.h"
#include "foundation/app/security_settings.h"
#include "foundation/app/stored_file.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/property_table.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/password_hash.h"
#include "foundation/util/off_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace vx {

void UserItem::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("UserName"), UserName);
    t.add(QStringLiteral("FullName"), FullName);
    t.add(QStringLiteral("PassWord"), PassWord);
    t.add(QStringLiteral("UserType"), UserType);
    // Goes through the setter so that a mask of 0 or less read from a file becomes 15, as it does
    // everywhere else.
    t.add(
        QStringLiteral("Group"), [this] { return group_; }, [this](const int& v) { setGroup(v); });
}

QString UserMgr::defaultFileName() {
    return configFile(QStringLiteral("UserData.vdt"));
}

QString UserMgr::syncFileName() {
    return configFile(QStringLiteral("sync/UserData.vdt"));
}

// Loads the bytes into a throwaway manager. That probe has no file name, so its destructor writes
// nothing, and the accounts in use stay untouched. One blank name refuses the whole file, even
// when an administrator was already found.
bool UserMgr::isUsableAccountFile(QByteArrayView bytes) {
    UserMgr probe;
    if (!probe.loadFromStream(bytes) || probe.UserCollection.count() == 0)
        return false;
    bool admin = false;
    for (int i = 0; i < probe.UserCollection.count(); ++i) {
        const UserItem& u = probe.UserCollection.at(i);
        if (u.UserName.trimmed().isEmpty())
            return false;
        admin = admin || u.UserType == 0;
    }
    return admin;
}

UserMgr::UserMgr(const QString& fileName, const Defaults& defaults) : fileName_(fileName) {
    // A file received by data sync replaces the account file when it is a usable one.
    const QString sync =
        resolveCaseInsensitive(QFileInfo(fileName_).absolutePath(),
                               QStringLiteral("sync/") + QFileInfo(fileName_).fileName());
    // This must come before loadFile, so that the accounts loaded below are already the synced
    // ones. When the synced file cannot be read, it is left alone and the existing account file is
    // loaded.
    if (QFile::exists(sync)) {
        const auto bytes = readWholeFile(sync, kMaxSettingsFileBytes);
        if (bytes && !isUsableAccountFile(*bytes)) {
            debugLog(QStringLiteral("Users"), QStringLiteral("refused the synced account file"));
            keepDamagedFileAside(sync);
        } else if (bytes && writeFileAtomic(fileName_, *bytes, FileAccess::OwnerOnly)) {
            // Removed only after the account file was written; after a failed write the synced
            // file remains and is tried again by the next manager built on this file.
            QFile::remove(sync);
        }
    }
    switch (loadFile(fileName_)) {
        case FileLoad::Missing:
            if (defaults.defaultsForMissingFile) {
                // These accounts exist only in memory until the first save, at the latest the one
                // in the destructor.
                addDefaultAccounts(defaults);
            } else {
                debugLog(QStringLiteral("Users"), QStringLiteral("the account file is missing"));
                lostFile_ = fileName_;
            }
            return;
        case FileLoad::Unreadable:
            // Not damaged: the file stays as it is and no save of this manager writes over it
            // (the operator is told which file and why). No built-in account stands in for the
            // ones it holds.
            UserCollection.clear();
            return;
        case FileLoad::Loaded:
            return;
        case FileLoad::Damaged:
            break;
    }
    // Damaged: a copy is kept for inspection (told), and the file stays as it is. No built-in
    // account without a password stands in for the accounts it held.
    keepAndTellDamagedFile(fileName_);
    UserCollection.clear();
    // Set last, and from here on save() and the destructor refuse to write, so the empty
    // collection cannot replace the damaged file.
    lostFile_ = fileName_;
}

UserMgr::~UserMgr() {
    // No accounts stand in for an unreadable or lost file: nothing is written (nor told again).
    if (!fileName_.isEmpty() && unreadFile().isEmpty() && lostFile_.isEmpty())
        save();
}

// Returns true at the first entry that shows use. The list grows while it is walked: index 0 is
// the configuration folder, and its subfolders are appended behind it. Folders found deeper are
// not entered, and at most 64 folders are looked at. A missing or empty folder gives false.
bool UserMgr::dataFolderInUse(const QString& configFolder) {
    // The configuration folder and the device folders below it; a handful of names each.
    QStringList folders{configFolder};
    for (int i = 0; i < folders.size() && i < 64; ++i) {
        const QFileInfoList entries = QDir(folders[i]).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& e : entries) {
            // A link to a folder is not followed; it falls through to the test below and counts as
            // a file.
            if (e.isDir() && !e.isSymLink()) {
                if (i == 0)
                    folders << e.absoluteFilePath();
                continue;
            }
            // The edition file is ignored only directly in the configuration folder; the same name
            // in a subfolder counts as use.
            if (!(i == 0 && e.fileName().compare(QStringLiteral("Version.edt"), Qt::CaseInsensitive) == 0))
                return true;
        }
    }
    return false;
}

namespace {
bool& accountFileRequired() {
    static bool required = false;
    return required;
}
}  // namespace

// Call this before the first userMgr(): the flag is read only when the manager is built, so an
// existing one keeps its earlier choice.
void UserMgr::setAccountFileRequired(bool required) {
    accountFileRequired() = required;
}

void UserMgr::addDefaultAccounts(const Defaults& defaults) {
    UserItem& admin = UserCollection.add();
    admin.UserName = QStringLiteral("Admin");
    admin.FullName = QStringLiteral("Admin");
    admin.UserType = 0;
    // 15 is binary 1111, the bits of wall groups 0 to 3.
    admin.setGroup(15);
    setPassword(admin, defaults.powerUserDefault ? defaults.adminPassword : QString());
    UserItem& user = UserCollection.add();
    user.UserName = QStringLiteral("User");
    user.FullName = QStringLiteral("User");
    user.UserType = 1;
    user.setGroup(15);
    setPassword(user, QString());
}

void UserMgr::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("UserCollection"), UserCollection);
    t.add(QStringLiteral("CurrentUser"), CurrentUser);
    t.add(QStringLiteral("CurrentUserMode"), CurrentUserMode);
    t.add(QStringLiteral("CurrentGroup"), CurrentGroup);
    t.add(QStringLiteral("AutoBackupDirectory"), AutoBackupDirectory);
    t.add(QStringLiteral("bAutoAdd"), bAutoAdd);
    t.add(QStringLiteral("bAutoBackup"), bAutoBackup);
    t.add(QStringLiteral("PlayVoice"), PlayVoice);
}

bool UserMgr::save() const {
    // This comes first because a lost file leaves no real accounts in memory; writing them would
    // destroy what may still be recovered from the damaged file.
    if (!lostFile_.isEmpty()) {
        debugLog(QStringLiteral("Users"), QStringLiteral("accounts not saved: the account file was lost"));
        return false;
    }
    // After a restore the file on disk is the restored one; these accounts are older.
    if (filesRestored()) {
        debugLog(QStringLiteral("Users"), QStringLiteral("accounts not saved: restored files are in place"));
        return false;
    }
    return saveToFile(fileName_);
}

// With duplicate names the first account wins, so a later one differing only in letter case, such
// as "ADMIN" after "Admin", cannot be reached by name.
int UserMgr::indexOf(const QString& userName) const {
    for (int i = 0; i < UserCollection.count(); ++i) {
        if (UserCollection[i].UserName.compare(userName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void UserMgr::setPassword(UserItem& item, const QString& password) {
    item.PassWord = hashPassword(password);
}

namespace {

// A typed password checked against a stored text; a plain stored text that matches comes
// with its hash to store instead. Touches no account: runs on any thread.
struct CheckedPassword {
    bool matches = false;
    // Filled only when the password matches and the stored text is still plain; empty means there
    // is nothing to replace.
    QString hashToStore;
};

// Works on copies of the texts and a cost read beforehand, so it needs neither the collection nor
// a lock. A matching plain password costs one derivation for its new hash, a stored hash one for
// the check.
CheckedPassword checkStoredPassword(const QString& stored, const QString& typed, int iterations) {
    CheckedPassword c;
    c.matches = verifyPassword(stored, typed);
    if (c.matches && !isPasswordHash(stored))
        c.hashToStore = hashPassword(typed, iterations);
    return c;
}

}  // namespace

bool UserMgr::checkUser(const QString& userName, const QString& password) {
    const int i = indexOf(userName);
    if (i < 0)
        return false;
    UserItem& item = UserCollection[i];
    if (!verifyPassword(item.PassWord, password))
        return false;
    if (!isPasswordHash(item.PassWord)) {
        setPassword(item, password);
        // A failed save does not refuse the login: the hash stays in memory, and a later save can
        // still store it.
        if (!save())
            debugLog(QStringLiteral("Users"), QStringLiteral("cannot store the account file"));
    }
    return true;
}

// Meant for a name that indexOf did not find. It separates a truly unknown user from the cases
// where no accounts could be loaded, so the operator is not told that his name is wrong when the
// file is the trouble.
LoginResult UserMgr::accountMissing() const {
    if (!lostFile_.isEmpty())
        return LoginResult::AccountsLost;
    return unreadFile().isEmpty() ? LoginResult::NoUser : LoginResult::AccountsUnreadable;
}

// Copies level and mask, so a later change to the account does not reach the current user before
// the next login.
void UserMgr::logIn(const QString& userName, const UserItem& item) {
    CurrentUser = userName;
    CurrentUserMode = item.UserType;
    CurrentGroup = item.group();
}

LoginResult UserMgr::login(const QString& userName, const QString& password) {
    const int i = indexOf(userName);
    if (i < 0)
        return accountMissing();
    if (!checkUser(userName, password))
        return LoginResult::WrongPassword;
    logIn(userName, UserCollection[i]);
    return LoginResult::Ok;
}

// Looks up the account, hands a copy of its stored text to the pool, and applies the outcome back
// on the context's thread. This manager must still exist when the outcome arrives, since the
// second step uses it. For an unknown name, done runs before this call returns, so callers must be
// ready for that.
void UserMgr::checkOffWindow(const QString& userName, const QString& password, QObject* context,
                             std::function<void(LoginResult, int)> done) {
    const int i = indexOf(userName);
    if (i < 0) {
        done(accountMissing(), -1);
        return;
    }
    const QString stored = UserCollection[i].PassWord;
    const int iterations = newPasswordHashIterations();
    runOffWindow<CheckedPassword>(
        context,
        [stored, password, iterations] { return checkStoredPassword(stored, password, iterations); },
        [this, userName, password, stored, context, done = std::move(done)](CheckedPassword c) {
            // The index is looked up again because accounts may have been added, removed or
            // reordered during the check. Comparing the stored text also covers two checks of one
            // plain password: the first stores the hash, and the second then sees a changed text
            // and starts over against that hash.
            const int j = indexOf(userName);
            if (j < 0 || UserCollection[j].PassWord != stored) {
                // The accounts changed meanwhile (a restore or a sync): check what they hold now.
                checkOffWindow(userName, password, context, done);
                return;
            }
            if (!c.matches) {
                done(LoginResult::WrongPassword, j);
                return;
            }
            UserItem& item = UserCollection[j];
            if (!c.hashToStore.isEmpty()) {
                // Stores the hash made on the pool thread; calling setPassword here would derive
                // it again on the window's thread.
                item.PassWord = c.hashToStore;
                if (!save())
                    debugLog(QStringLiteral("Users"), QStringLiteral("cannot store the account file"));
            }
            done(LoginResult::Ok, j);
        });
}

void UserMgr::loginOffWindow(const QString& userName, const QString& password, QObject* context,
                             std::function<void(LoginResult)> done) {
    checkOffWindow(userName, password, context,
                   [this, userName, done = std::move(done)](LoginResult result, int index) {
                       // The index is fresh: checkOffWindow calls this directly after its lookup,
                       // with no return to the event loop between.
                       if (result == LoginResult::Ok)
                           logIn(userName, UserCollection[index]);
                       done(result);
                   });
}

// Leaves the current user as it is, unlike loginOffWindow, so it suits confirming a password
// during a session. Every failure, including a lost or unreadable account file, arrives as false.
void UserMgr::checkUserOffWindow(const QString& userName, const QString& password,
                                 QObject* context, std::function<void(bool)> done) {
    checkOffWindow(userName, password, context,
                   [done = std::move(done)](LoginResult result, int) {
                       done(result == LoginResult::Ok);
                   });
}

namespace {

std::unique_ptr<UserMgr>& globalUserMgr() {
    static std::unique_ptr<UserMgr> mgr;
    return mgr;
}

}  // namespace

// The defaults are gathered only when no manager exists. After freeUserMgr() the next call reads
// edition, settings and file path afresh, and references obtained earlier are no longer valid.
UserMgr& userMgr() {
    auto& mgr = globalUserMgr();
    if (!mgr) {
        UserMgr::Defaults d;
        d.powerUserDefault = getOEMConfig().powerUserDefault;
        d.adminPassword = loadSecuritySettings().defaultAdminPassword;
        d.defaultsForMissingFile = !accountFileRequired();
        mgr = std::make_unique<UserMgr>(UserMgr::defaultFileName(), d);
    }
    return *mgr;
}

void freeUserMgr() {
    // Destroying the manager is what saves the accounts, through its destructor; with no manager
    // built, nothing happens.
    globalUserMgr().reset();
}

void IPUserItem::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("UserName"), UserName);
    t.add(QStringLiteral("PassWord"), PassWord);
}

int IPUserMgr::indexOf(const QString& userName) const {
    for (int i = 0; i < UserCollection.count(); ++i) {
        if (UserCollection[i].UserName.compare(userName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Names match in any letter case, passwords only exactly. The index test comes first so that -1
// never reaches the collection.
bool IPUserMgr::checkUser(const QString& userName, const QString& password) const {
    const int i = indexOf(userName);
    return i >= 0 && UserCollection[i].PassWord == password;
}

void IPUserMgr::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("UserCollection"), UserCollection);
    t.add(QStringLiteral("CurrentUser"), CurrentUser);
}

// Built on the first call and kept until the process ends; unlike userMgr() it cannot be freed and
// rebuilt.
IPUserMgr& ipUserMgr() {
    static IPUserMgr mgr;
    return mgr;
}

QString rightsErrorText() {
    return resText("SOpNeedMgr", QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！"));
}

}  // namespace vx

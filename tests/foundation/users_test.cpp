// Console accounts: defaults, login rules, hashed passwords (and the upgrade of plain ones
// from older files), group masks, the data-sync hand-over and damaged files.

#include "foundation/app/security_settings.h"
#include "foundation/config/data_collection.h"
#include "foundation/config/property_table.h"
#include "foundation/mail/send_mail.h"
#include "foundation/oplog/log_database_key.h"
#include "foundation/users/password_hash.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/descriptor_limit.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace vx {
namespace {

// Account records as older consoles wrote them: plain passwords and any group number as it
// stands.
class OldUserItem : public DataCollectionItem {
public:
    // Declared under two properties below, so a saved record carries the same text as UserName and
    // as FullName.
    QString name;
    QString pass;
    int type = 0;
    // A mask of four bits: 15 is 1 + 2 + 4 + 8, so a record left at its default belongs to all
    // four groups.
    int group = 15;
    QString streamClassName() const override { return QStringLiteral("TUserItem"); }
    // Records written here are loaded by UserMgr, and one test loads a file UserMgr wrote into
    // this class. The property names are the common format, so a changed name breaks both
    // directions.
    void declareProperties(PropertyTable& t) override {
        t.add(QStringLiteral("UserName"), name);
        t.add(QStringLiteral("FullName"), name);
        t.add(QStringLiteral("PassWord"), pass);
        t.add(QStringLiteral("UserType"), type);
        t.add(QStringLiteral("Group"), group);
    }
};

// Writes and reads the account file without the rules of UserMgr: passwords are not hashed and
// group numbers are not corrected. That lets a test plant a raw value, or see which raw value was
// stored.
class OldUserFile : public DataComponent {
public:
    DataCollection<OldUserItem> users;
    QString streamClassName() const override { return QStringLiteral("TUserMgr"); }
    void declareProperties(PropertyTable& t) override {
        DataComponent::declareProperties(t);
        t.add(QStringLiteral("UserCollection"), users);
    }
};

// Each test gets a fresh fixture, and with it its own data folder. The tests name the account file
// in two ways: by UserMgr::defaultFileName(), and as Config/UserData.vdt below root when they need
// its bytes.
struct UsersFixture : ::testing::Test {
    test::TempDataRoot root;
    // Handed to each manager the fixture builds, so a test has to change it before it calls
    // open().
    UserMgr::Defaults defaults;

    // The caller owns the manager and decides when it ends. That matters because a manager saves
    // when it is freed: tests that look at the final file first close the block holding it.
    std::unique_ptr<UserMgr> open() {
        return std::make_unique<UserMgr>(UserMgr::defaultFileName(), defaults);
    }
    // An account file as an older console wrote it: plain passwords.
    void writeOldFile(const QList<std::tuple<QString, QString, int, int>>& accounts) {
        OldUserFile old;
        for (const auto& [name, pass, type, group] : accounts) {
            OldUserItem& u = old.users.add();
            u.name = name;
            u.pass = pass;
            u.type = type;
            u.group = group;
        }
        // ASSERT_TRUE leaves only this helper, not the test that called it. After a failed save
        // the test goes on and fails at its later checks.
        ASSERT_TRUE(old.saveToFile(UserMgr::defaultFileName()));
    }
    // Loads the file into a second manager, so the answer is what is on disk and not what the
    // manager under test holds in memory. An unknown name gives an empty string.
    QString storedPassword(const QString& name) {
        UserMgr reread(QString(), defaults);
        EXPECT_TRUE(reread.loadFromFile(UserMgr::defaultFileName()));
        const int i = reread.indexOf(name);
        return i >= 0 ? reread.UserCollection[i].PassWord : QString();
    }
};

TEST_F(UsersFixture, FirstStartHasAdminAndUserWithAllGroups) {
    {
        // The inner block frees this manager before the checks on the file below, because the file
        // is written at that point.
        auto users = open();
        ASSERT_EQ(users->UserCollection.count(), 2);
        const UserItem& admin = users->UserCollection[0];
        const UserItem& user = users->UserCollection[1];
        EXPECT_EQ(admin.UserName, QStringLiteral("Admin"));
        EXPECT_EQ(admin.UserType, 0);
        EXPECT_EQ(admin.group(), 15);
        EXPECT_EQ(user.UserName, QStringLiteral("User"));
        EXPECT_EQ(user.UserType, 1);
        EXPECT_EQ(user.group(), 15);
        // The account is stored as "Admin"; the lower-case spelling shows that names are looked up
        // without regard to case.
        EXPECT_TRUE(users->checkUser(QStringLiteral("admin"), QString()));
    }
    EXPECT_TRUE(QFile::exists(UserMgr::defaultFileName()));  // saved when freed
    EXPECT_TRUE(isPasswordHash(storedPassword(QStringLiteral("Admin"))));
    // The account file is its owner's alone, as every file holding a secret.
    EXPECT_EQ(test::fileMode(UserMgr::defaultFileName()), 0600);
}

TEST_F(UsersFixture, EditionDefaultAdminPasswordIsASettingAndStoredHashed) {
    defaults.powerUserDefault = true;
    defaults.adminPassword = QStringLiteral("site-secret");
    {
        auto users = open();
        EXPECT_EQ(users->login(QStringLiteral("ADMIN"), QStringLiteral("site-secret")),
                  LoginResult::Ok);
        // The current user is the name as it was typed, not the stored spelling "Admin".
        EXPECT_EQ(users->CurrentUser, QStringLiteral("ADMIN"));
        EXPECT_TRUE(users->isAdmin());
    }
    const QByteArray file = root.read(QStringLiteral("Config/UserData.vdt"));
    EXPECT_FALSE(file.contains("site-secret"));
    // Finding the prefix as plain bytes also shows that stored text can be searched for in this
    // file, which gives the check above its meaning.
    EXPECT_TRUE(file.contains(kPasswordHashPrefix));

    // One settings file feeds three separate readers: the security settings, the log database key
    // and the mail settings.
    root.write(QStringLiteral("Config/Setting.ini"),
               "[Security]\r\nDefaultAdminPassword=other\r\nLogDatabaseKey=K-1\r\n"
               "MailAllowPlainAuth=1\r\nMailTimeoutMs=0\r\n");
    const SecuritySettings s = loadSecuritySettings();
    EXPECT_EQ(s.defaultAdminPassword, QStringLiteral("other"));
    EXPECT_EQ(logDatabaseKey(), QByteArray("K-1"));
    EXPECT_TRUE(configuredMailSettings().allowPlainAuth);
    // A timeout of 0 in the file is not taken as it stands; the reader gives 30000 instead.
    EXPECT_EQ(configuredMailSettings().timeoutMs, 30000);
    // With the file gone the same calls return their defaults, so none of them may keep the values
    // it read a moment ago.
    QFile::remove(root.file(QStringLiteral("Config/Setting.ini")));
    EXPECT_EQ(loadSecuritySettings().defaultAdminPassword, QStringLiteral("qorvu"));
    EXPECT_EQ(logDatabaseKey(), QByteArray(kDefaultLogDatabaseKey));
    EXPECT_FALSE(configuredMailSettings().allowPlainAuth);
}

TEST_F(UsersFixture, LoginRules) {
    writeOldFile(
        {{"Admin", "Pw", 0, 15}, {"Op", "x", 2, 3}, {"Nobody", "n", 2, 0}, {"Neg", "n", 1, -1}});
    auto users = open();
    // For a refused login the mode and group columns are mere fillers; the loop leaves the row
    // before it would compare them.
    const struct {
        const char* name;
        const char* pass;
        LoginResult result;
        int mode;
        int group;
    } cases[] = {
        {"admin", "Pw", LoginResult::Ok, 0, 15},
        {"Admin", "pw", LoginResult::WrongPassword, 0, 0},
        {"ghost", "Pw", LoginResult::NoUser, 0, 0},
        {"OP", "x", LoginResult::Ok, 2, 3},
        {"Nobody", "n", LoginResult::Ok, 2, 15},  // 0 or less: all four groups
        {"Neg", "n", LoginResult::Ok, 1, 15},
    };
    for (const auto& c : cases) {
        // A successful row leaves its name behind. Without the reset, the second row (wrong
        // password) would still find "admin" from the first and fail the check for an empty name.
        users->CurrentUser.clear();
        EXPECT_EQ(users->login(QString::fromLatin1(c.name), QString::fromLatin1(c.pass)), c.result)
            << c.name;
        if (c.result != LoginResult::Ok) {
            EXPECT_TRUE(users->CurrentUser.isEmpty());
            continue;
        }
        // Again the typed spelling: "OP" is expected here although the record says "Op".
        EXPECT_EQ(users->CurrentUser, QString::fromLatin1(c.name));
        EXPECT_EQ(users->CurrentUserMode, c.mode) << c.name;
        // A positive mask is kept, so 3 (1 + 2) stays 3, while the stored 0 and -1 both come out
        // as 15.
        EXPECT_EQ(users->CurrentGroup, c.group) << c.name;
    }
}

TEST_F(UsersFixture, GroupOfZeroOrLessReadsAndStoresAllFourGroups) {
    writeOldFile({{"Zero", "z", 2, 0}, {"Neg", "n", 2, -7}, {"Two", "t", 2, 2}});
    {
        // Reading already corrects the masks in memory. The end of the block then saves them,
        // which the second half of the test relies on.
        auto users = open();
        ASSERT_EQ(users->UserCollection.count(), 3);
        EXPECT_EQ(users->UserCollection[0].group(), 15);
        EXPECT_EQ(users->UserCollection[1].group(), 15);
        EXPECT_EQ(users->UserCollection[2].group(), 2);
    }
    // Read back through the plain record class, which corrects nothing. A 15 here was really
    // written to the file, whereas UserMgr would also show 15 for a stored 0 or -7.
    OldUserFile stored;
    ASSERT_TRUE(stored.loadFromFile(UserMgr::defaultFileName()));
    ASSERT_EQ(stored.users.count(), 3);
    EXPECT_EQ(stored.users[0].group, 15);
    EXPECT_EQ(stored.users[1].group, 15);
    EXPECT_EQ(stored.users[2].group, 2);
}

TEST_F(UsersFixture, PlainPasswordOfAnOlderFileIsStoredHashedAfterLogin) {
    writeOldFile({{"Admin", "OldPass", 0, 15}});
    // Loading alone does not convert a password; it is still plain after this read.
    EXPECT_EQ(storedPassword(QStringLiteral("Admin")), QStringLiteral("OldPass"));
    {
        auto users = open();
        EXPECT_FALSE(users->checkUser(QStringLiteral("Admin"), QStringLiteral("oldpass")));
        // A failed attempt must leave the record alone. Only a password that matched may be hashed
        // and stored, or the account would end up with the wrong one.
        EXPECT_EQ(storedPassword(QStringLiteral("Admin")), QStringLiteral("OldPass"));
        EXPECT_TRUE(users->checkUser(QStringLiteral("Admin"), QStringLiteral("OldPass")));
        // Stored at once, not only at exit.
        EXPECT_TRUE(isPasswordHash(storedPassword(QStringLiteral("Admin"))));
    }
    // This manager starts from the converted file, so both checks below run against the hash and
    // not against plain text.
    auto again = open();
    EXPECT_TRUE(again->checkUser(QStringLiteral("Admin"), QStringLiteral("OldPass")));
    EXPECT_FALSE(again->checkUser(QStringLiteral("Admin"), QStringLiteral("OldPass ")));
    EXPECT_FALSE(root.read(QStringLiteral("Config/UserData.vdt")).contains("OldPass"));
}

TEST(PasswordHash, FormAndDamagedHashes) {
    // The second argument is the number of rounds, which appears as its own field in the result.
    // The low number keeps the test quick.
    const QString h = hashPassword(QStringLiteral("密码"), 1000);
    EXPECT_TRUE(h.startsWith(QStringLiteral("$pbkdf2-sha256$1000$")));
    EXPECT_NE(h, hashPassword(QStringLiteral("密码"), 1000));  // salted
    EXPECT_TRUE(verifyPassword(h, QStringLiteral("密码")));
    // The first character alone is a true beginning of the password and must still fail.
    EXPECT_FALSE(verifyPassword(h, QStringLiteral("密")));
    const QString prefix = QString::fromLatin1(kPasswordHashPrefix);
    // In order: the bare prefix, fields that are no numbers or data, zero rounds, an empty salt,
    // and a hash cut by four characters. Split at the dollar signs, h has its rounds in section 2,
    // its salt in 3 and its digest in 4, so the fourth entry joins an empty salt to the genuine
    // digest.
    const QStringList bads = {prefix, prefix + "x$y$z", prefix + "0$AAAA$AAAA",
                              prefix + "1000$$" + h.section(u'$', 4), h.chopped(4)};
    for (const QString& bad : bads)
        EXPECT_FALSE(verifyPassword(bad, QString())) << bad.toStdString();
}

TEST_F(UsersFixture, SyncedFileReplacesTheAccountsAndIsRemoved) {
    writeOldFile({{"Local", "a", 0, 15}});
    // QFile::rename does not create folders, so the target folder has to exist first.
    QDir().mkpath(root.file(QStringLiteral("Config/sync")));
    // Moving the first file away turns it into the received one and frees the default name for the
    // second set of accounts.
    QFile::rename(UserMgr::defaultFileName(), UserMgr::syncFileName());
    writeOldFile({{"Before", "b", 0, 15}});
    auto users = open();
    EXPECT_EQ(users->indexOf(QStringLiteral("Before")), -1);
    EXPECT_EQ(users->indexOf(QStringLiteral("local")), 0);
    EXPECT_FALSE(QFile::exists(UserMgr::syncFileName()));
}

TEST_F(UsersFixture, SyncedFileThatIsNoUsableAccountFileIsSetAside) {
    writeOldFile({{"Local", "a", 0, 15}});
    // Kept as bytes because the next writeOldFile replaces the file under the same name.
    const QByteArray local = root.read(QStringLiteral("Config/UserData.vdt"));
    // Bytes that are no account file, and a file without any administrator.
    writeOldFile({{"OnlyUser", "u", 2, 15}});
    const QByteArray noAdmin = root.read(QStringLiteral("Config/UserData.vdt"));
    EXPECT_TRUE(UserMgr::isUsableAccountFile(local));
    for (const QByteArray& received : {QByteArray("junk"), noAdmin}) {
        // Both files are put back for each round, since opening a manager takes the received file
        // away and may rewrite the local one.
        root.write(QStringLiteral("Config/UserData.vdt"), local);
        root.write(QStringLiteral("Config/sync/UserData.vdt"), received);
        EXPECT_FALSE(UserMgr::isUsableAccountFile(received));
        {
            auto users = open();
            EXPECT_EQ(users->indexOf(QStringLiteral("Local")), 0);
        }
        EXPECT_FALSE(QFile::exists(UserMgr::syncFileName()));
        // Clears what the round left in the sync folder, so the next received file starts in an
        // empty one.
        for (const QString& f : QDir(root.file(QStringLiteral("Config/sync"))).entryList(QDir::Files))
            QFile::remove(root.file(QStringLiteral("Config/sync/") + f));
    }
}

// A damaged or cut account file, or one missing from a data folder in use, is lost accounts:
// no built-in account without a password stands in, the log-in says which file and what to
// do, and the file is left as it is (a damaged one is also kept aside), also at the end.
TEST_F(UsersFixture, LostAccountFileGivesNoAccountAndIsNeverWrittenOver) {
    writeOldFile({{QStringLiteral("Boss"), QStringLiteral("Secret77"), 0, 15},
                  {QStringLiteral("Operator"), QStringLiteral("op"), 1, 15}});
    const QByteArray whole = root.read(QStringLiteral("Config/UserData.vdt"));
    struct Case {
        const char* what;
        std::optional<QByteArray> file;  // nothing: no file
    };
    // An empty byte array means a file of length zero, unlike the last row, which has no file at
    // all. The junk row passes its length, 15, because the fourth byte is zero and the text would
    // otherwise end after three bytes.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut at 25 %", whole.left(whole.size() / 4)},
        {"cut at 50 %", whole.left(whole.size() / 2)},
        {"cut at 95 %", whole.left(whole.size() * 95 / 100)},
        {"one byte short", whole.chopped(1)},
        {"junk after the signature", QByteArray("\xAA\x55\xFF\x00TPF0 broken", 15)},
        {"missing from a data folder in use", std::nullopt},
    };
    // Needed for the last row: the first-start test leaves this setting alone and gets the two
    // built-in accounts for a missing file.
    defaults.defaultsForMissingFile = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the account file and the kept copies of the previous round, so that the count of
        // copies below belongs to this row alone.
        QFile::remove(UserMgr::defaultFileName());
        for (const QString& f : QDir(root.file(QStringLiteral("Config")))
                                    .entryList({QStringLiteral("UserData.vdt.damaged-*")}))
            QFile::remove(root.file(QStringLiteral("Config/") + f));
        if (c.file)
            root.write(QStringLiteral("Config/UserData.vdt"), *c.file);
        {
            auto users = open();
            EXPECT_EQ(users->UserCollection.count(), 0);
            EXPECT_EQ(users->lostFile(), UserMgr::defaultFileName());
            // One built-in name and one from the lost file: both must hear that the accounts are
            // lost, not that the user is unknown.
            for (const QString& name : {QStringLiteral("Admin"), QStringLiteral("Boss")})
                EXPECT_EQ(users->login(name, QString()), LoginResult::AccountsLost) << name.toStdString();
            EXPECT_FALSE(users->save());
        }
        // Checked after the manager is freed, when its closing save has had its chance. A file
        // that was missing must not have been created.
        EXPECT_EQ(QFile::exists(UserMgr::defaultFileName()), c.file.has_value());
        if (c.file) {
            EXPECT_EQ(root.read(QStringLiteral("Config/UserData.vdt")), *c.file);
        }
        const QStringList aside = QDir(root.file(QStringLiteral("Config")))
                                      .entryList({QStringLiteral("UserData.vdt.damaged-*")});
        // A missing file leaves nothing to keep aside, hence no copy in that row and exactly one
        // in the others.
        EXPECT_EQ(aside.size(), c.file ? 1 : 0);
    }
    // A whole file is read as ever.
    root.write(QStringLiteral("Config/UserData.vdt"), whole);
    auto users = open();
    EXPECT_TRUE(users->lostFile().isEmpty());
    EXPECT_EQ(users->login(QStringLiteral("Boss"), QStringLiteral("Secret77")), LoginResult::Ok);
}

// A data folder is in use once its configuration folder holds more than the edition file an
// installed console starts with.
TEST(UsersDataFolder, InUseOnceItHoldsMoreThanTheEditionFile) {
    struct Case {
        const char* what;
        QStringList files;    // below the configuration folder
        QStringList folders;  // empty folders below it
        bool inUse;
    };
    const Case cases[] = {
        {"no configuration folder", {}, {}, false},
        {"the edition file only", {QStringLiteral("Version.edt")}, {}, false},
        {"and an empty device folder", {QStringLiteral("Version.edt")}, {QStringLiteral("00-00-00-00")}, false},
        {"and the settings", {QStringLiteral("Version.edt"), QStringLiteral("Config.ini")}, {}, true},
        {"and a device folder's file",
         {QStringLiteral("Version.edt"), QStringLiteral("00-00-00-00/Setting.ini")}, {}, true},
        {"a copy of a damaged account file", {QStringLiteral("UserData.vdt.damaged-1")}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root for each row, so files of one case cannot make the next folder look used.
        test::TempDataRoot root;
        for (const QString& f : c.files)
            root.write(QStringLiteral("Config/") + f, "x");
        // A folder without files does not count as use, while a file inside such a folder does, as
        // the row with the device folder's file shows.
        for (const QString& d : c.folders)
            ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("Config/") + d)));
        EXPECT_EQ(UserMgr::dataFolderInUse(root.file(QStringLiteral("Config"))), c.inUse);
    }
}

TEST_F(UsersFixture, AnAccountFileThatCannotBeReadIsNeitherMovedNorReplaced) {
    // Not damaged, so no built-in account with an empty password stands in for the stored
    // ones, and nothing is written over them, not even at the end.
    writeOldFile({{QStringLiteral("Keeper"), QStringLiteral("secret"), 0, 15}});
    const QByteArray stored = root.read(QStringLiteral("Config/UserData.vdt"));
    // The checked build's type checks look each type up once, and need a file descriptor for
    // it: the same unreadable-file path runs here first (a folder in the file's place), not
    // only inside the guard below, where a first look-up would end the test.
    ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("elsewhere/UserData.vdt/inner"))));
    // The temporary manager is freed at the end of this statement, so loading, saving and the
    // closing save have all run once before descriptors are taken away.
    UserMgr(root.file(QStringLiteral("elsewhere/UserData.vdt")), defaults).save();
    // The order matters: the second case deletes the account file, whose bytes the first case
    // still compares at its end.
    const struct {
        const char* name;
        bool folderInItsPlace;
    } cases[] = {{"no descriptor left", false}, {"a folder in its place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folderInItsPlace) {
            // A folder cannot be created where a file of the same name stands. The inner folder
            // makes it non-empty, so a plain removal of the folder would fail too.
            QFile::remove(UserMgr::defaultFileName());
            ASSERT_TRUE(QDir().mkpath(UserMgr::defaultFileName() + QStringLiteral("/inner")));
        }
        // Declared outside the guard's block so that the manager outlives the shortage of
        // descriptors and is tested once files can be opened again.
        std::unique_ptr<UserMgr> users;
        {
            // Filled only in the case without descriptors. Its destructor at the end of the block
            // gives them back.
            std::optional<vx::test::NoFreeDescriptors> none;
            if (!c.folderInItsPlace) {
                none.emplace();
                ASSERT_TRUE(none->active());
            }
            users = open();
        }
        EXPECT_EQ(users->UserCollection.count(), 0);
        EXPECT_FALSE(users->checkUser(QStringLiteral("Admin"), QString()));
        // Descriptors are available again here, so the refusal has to come from the failed load
        // the manager remembers, not from a file that cannot be opened now.
        EXPECT_FALSE(users->save());
        // Freed by hand so that the closing save is over before the folder and the stored bytes
        // are compared.
        users.reset();
        // AllEntries because in the second case something moved aside would be a folder, which a
        // search for files alone would miss.
        EXPECT_TRUE(QDir(root.file(QStringLiteral("Config")))
                        .entryList({QStringLiteral("UserData.vdt.damaged-*")}, QDir::AllEntries)
                        .isEmpty());
        if (c.folderInItsPlace)
            EXPECT_TRUE(QFileInfo(UserMgr::defaultFileName() + QStringLiteral("/inner")).isDir());
        else
            EXPECT_EQ(root.read(QStringLiteral("Config/UserData.vdt")), stored);
    }
}

TEST(IPUsers, CheckUserComparesExactly) {
    IPUserMgr m;
    // The reference points at the record inside the collection, so filling it in is all it takes
    // to register the account.
    IPUserItem& u = m.UserCollection.add();
    u.UserName = QStringLiteral("admin");
    u.PassWord = QStringLiteral("12345");
    // Only the password is compared exactly: "ADMIN" finds "admin", whereas a password one
    // character short is refused in the next check.
    EXPECT_TRUE(m.checkUser(QStringLiteral("ADMIN"), QStringLiteral("12345")));
    EXPECT_FALSE(m.checkUser(QStringLiteral("admin"), QStringLiteral("1234")));
    EXPECT_FALSE(m.checkUser(QStringLiteral("guest"), QStringLiteral("12345")));
}

}  // namespace
}  // namespace vx

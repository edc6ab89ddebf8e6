/*
 * Exercises the account rules without a window, against a user store kept in a temporary folder. A
 * test signs somebody in by setting the store's current user and mode, describes the wanted change
 * as an AccountEdit, and compares the refusal code that check, save, mayDelete or remove returns.
 * Tests that change data then look into the store itself, because a refused or failed operation
 * must leave the accounts as they were. The accounts come from a shared fixture that is built anew
 * for each test.
 */
#include "backup/user_account_rules.h"
#include "foundation/users/password_hash.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/temp_data_root.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vx::backup {
namespace {

// Accounts: Admin (administrator, no password), Boss (super user, "pw", groups 1 and 2),
// Op (normal user, "op").
class AccountRulesTest : public ::testing::Test {
protected:
    // The default accounts are cut down to "Admin" at index 0 before the two others are added.
    // Saving at once puts a real file on disk, which a later test replaces with a folder to make
    // writing fail.
    void SetUp() override {
        users_ = std::make_unique<UserMgr>(root_.file(QStringLiteral("Config/UserData.vdt")),
                                           UserMgr::Defaults{});
        users_->UserCollection.removeAt(1);  // "User"
        add(QStringLiteral("Boss"), 1, QStringLiteral("pw"), 3);
        add(QStringLiteral("Op"), 2, QStringLiteral("op"), 15);
        ASSERT_TRUE(users_->save());
    }
    // The mask holds one bit per group: 3 is groups 1 and 2, 15 is all four. The new entry is
    // filled in memory only; nothing here writes the file.
    void add(const QString& name, int type, const QString& pw, int mask) {
        UserItem& u = users_->UserCollection.add();
        u.UserName = name;
        u.UserType = type;
        u.setGroup(mask);
        users_->setPassword(u, pw);
    }
    void signIn(const QString& name, int mode) {
        users_->CurrentUser = name;
        users_->CurrentUserMode = mode;
    }
    // The name must exist: indexOf gives a negative number for an unknown one, and that is passed
    // straight to at(). Tests that expect an absent account call indexOf themselves.
    const UserItem& user(const QString& name) {
        return users_->UserCollection.at(users_->indexOf(name));
    }
    // Both password fields get the same text, so a case about differing passwords has to change
    // password2 afterwards.
    static AccountEdit edit(const QString& name, int type, int mask, const QString& pw,
                            const QString& oldPw = QString(), bool adding = false) {
        AccountEdit e;
        e.adding = adding;
        e.name = name;
        e.type = type;
        e.groupMask = mask;
        e.password = pw;
        e.password2 = pw;
        e.oldPassword = oldPw;
        return e;
    }

    // Declared before users_ so that it is destroyed after it; the store's file path lies inside
    // this folder.
    test::TempDataRoot root_;
    std::unique_ptr<UserMgr> users_;
};

TEST_F(AccountRulesTest, SavesAreCheckedInOrderForEachKindOfUser) {
    AccountEdit differ = edit(QStringLiteral("Op"), 2, 15, QStringLiteral("a"));
    differ.password2 = QStringLiteral("b");
    struct Case {
        const char* what;
        QString signedIn;
        int mode;
        AccountEdit edit;
        AccountRefusal expected;
    };
    const QString admin = QStringLiteral("Admin"), boss = QStringLiteral("Boss");
    // Each row is meant to break one rule, and some also fix the order of the checks. Boss's empty
    // password comes with an empty old password, which does not match "pw", yet EmptyPassword is
    // expected, so that check must come before the old password is verified. Raising is tested
    // with the right old password: type 1 to 0, or mask 3 to 7, which adds the bit of value 4.
    const Case cases[] = {
        {"no name", admin, 0, edit(QStringLiteral("  "), 2, 15, QStringLiteral("x"), {}, true),
         AccountRefusal::AccountEmpty},
        {"passwords differ", admin, 0, differ, AccountRefusal::PasswordsDiffer},
        {"no type", admin, 0, edit(QStringLiteral("Op"), -1, 15, QStringLiteral("x")),
         AccountRefusal::ChooseType},
        {"name taken in another case", admin, 0,
         edit(QStringLiteral("boss"), 2, 15, QStringLiteral("x"), {}, true), AccountRefusal::Exists},
        {"only administrators add", boss, 1,
         edit(QStringLiteral("New"), 2, 15, QStringLiteral("x"), {}, true),
         AccountRefusal::OnlyAdminAdd},
        {"another's account", boss, 1, edit(QStringLiteral("Op"), 2, 15, QStringLiteral("x")),
         AccountRefusal::NoRight},
        {"own type raised", boss, 1, edit(boss, 0, 3, QStringLiteral("n"), QStringLiteral("pw")),
         AccountRefusal::NoRaise},
        {"own group added", boss, 1, edit(boss, 1, 7, QStringLiteral("n"), QStringLiteral("pw")),
         AccountRefusal::NoRaise},
        {"own password without the old one", boss, 1,
         edit(boss, 1, 3, QStringLiteral("n"), QStringLiteral("bad")),
         AccountRefusal::OldPasswordWrong},
        // Logged in with the name typed in another letter case: still one's own account.
        {"own password without the old one, name typed in small letters",
         QStringLiteral("boss"), 1, edit(boss, 1, 3, QStringLiteral("n"), QStringLiteral("bad")),
         AccountRefusal::OldPasswordWrong},
        {"an administrator's own password without the old one, name typed in capitals",
         QStringLiteral("BOSS"), 0, edit(boss, 1, 3, QStringLiteral("n"), QStringLiteral("bad")),
         AccountRefusal::OldPasswordWrong},
        {"empty password, not an administrator", boss, 1, edit(boss, 1, 3, QString()),
         AccountRefusal::EmptyPassword},
        {"the only administrator lowered", admin, 0, edit(admin, 1, 15, QStringLiteral("q")),
         AccountRefusal::LastAdmin},
        {"lowering oneself with the old password", boss, 1,
         edit(boss, 2, 1, QStringLiteral("n"), QStringLiteral("pw")), AccountRefusal::None},
        {"an administrator's empty password (confirmed by the dialog)", admin, 0,
         edit(QStringLiteral("Op"), 2, 15, QString()), AccountRefusal::None},
        {"an administrator edits another without the old password", admin, 0,
         edit(boss, 0, 15, QStringLiteral("z")), AccountRefusal::None},
    };
    // The rows share one store, so check must not change it; otherwise later rows would start from
    // different accounts.
    for (const Case& c : cases) {
        signIn(c.signedIn, c.mode);
        EXPECT_EQ(UserAccountRules(*users_).check(c.edit), c.expected) << c.what;
    }
}

// The steps build on each other: Boss is first refused, then lowered, and the file is made
// unwritable only after a successful save.
TEST_F(AccountRulesTest, SaveAppliesOnlyWhatPassesAndKeepsAccountsWhenTheFileFails) {
    signIn(QStringLiteral("Boss"), 1);
    UserAccountRules rules(*users_);
    EXPECT_EQ(rules.save(edit(QStringLiteral("Boss"), 0, 3, QStringLiteral("n"), QStringLiteral("pw"))),
              AccountRefusal::NoRaise);
    // Type 0 was asked for and refused, so the stored type is still 1.
    EXPECT_EQ(user(QStringLiteral("Boss")).UserType, 1);
    ASSERT_EQ(rules.save(edit(QStringLiteral("Boss"), 2, 1, QStringLiteral("n"), QStringLiteral("pw"))),
              AccountRefusal::None);
    EXPECT_EQ(user(QStringLiteral("Boss")).UserType, 2);
    // Mask 1 replaces the former 3, so lowering removes group 2 as well as changing the type.
    EXPECT_EQ(user(QStringLiteral("Boss")).group(), 1);
    EXPECT_TRUE(isPasswordHash(user(QStringLiteral("Boss")).PassWord));
    EXPECT_TRUE(verifyPassword(user(QStringLiteral("Boss")).PassWord, QStringLiteral("n")));

    // The account file cannot be written (a folder stands in its place): nothing changes.
    signIn(QStringLiteral("Admin"), 0);
    const QString file = root_.file(QStringLiteral("Config/UserData.vdt"));
    // The file has to go first, since a folder cannot be created under a name a file already
    // holds. The inner folder "x" keeps the new folder from being empty.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral("/x")));
    EXPECT_EQ(rules.save(edit(QStringLiteral("New"), 2, 15, QStringLiteral("x"), {}, true)),
              AccountRefusal::SaveFailed);
    // The new account must not linger in memory when it could not be written.
    EXPECT_LT(users_->indexOf(QStringLiteral("New")), 0);
    EXPECT_EQ(rules.save(edit(QStringLiteral("Op"), 1, 15, QStringLiteral("x"))),
              AccountRefusal::SaveFailed);
    // Type and password are both checked, because the edit asked for type 1 and password "x" and
    // each has to be taken back.
    EXPECT_EQ(user(QStringLiteral("Op")).UserType, 2);
    EXPECT_TRUE(verifyPassword(user(QStringLiteral("Op")).PassWord, QStringLiteral("op")));
    EXPECT_EQ(rules.remove(QStringLiteral("Op")), AccountRefusal::SaveFailed);
    // A failed delete has to leave the account in the list too.
    EXPECT_GE(users_->indexOf(QStringLiteral("Op")), 0);
}

TEST_F(AccountRulesTest, DeletingKeepsAdminAndTheLastAdministrator) {
    add(QStringLiteral("admin"), 0, QStringLiteral("x"), 1);  // differs from "Admin" in case
    // One rules object serves both sign-ins below, so it has to look up the current user at each
    // call and not when it is constructed.
    UserAccountRules rules(*users_);
    signIn(QStringLiteral("Boss"), 1);
    EXPECT_EQ(rules.remove(QStringLiteral("Op")), AccountRefusal::OnlyAdminDelete);
    signIn(QStringLiteral("Admin"), 0);
    EXPECT_EQ(rules.remove(QStringLiteral("Admin")), AccountRefusal::AdminNoDelete);
    EXPECT_EQ(rules.mayDelete(QStringLiteral("admin")), AccountRefusal::None);
    // Two administrators: "admin" may go; then "Admin" is the last one and may not be lowered.
    ASSERT_EQ(rules.remove(QStringLiteral("admin")), AccountRefusal::None);
    // Four accounts less one leaves three. Finding "Admin" still at index 0 shows that the name
    // was matched by exact case and that the first entry was not removed in its place.
    EXPECT_EQ(users_->UserCollection.count(), 3);
    EXPECT_EQ(users_->UserCollection.at(0).UserName, QStringLiteral("Admin"));
    EXPECT_EQ(rules.check(edit(QStringLiteral("Admin"), 2, 15, QStringLiteral("q"))),
              AccountRefusal::LastAdmin);
}

}  // namespace
}  // namespace vx::backup

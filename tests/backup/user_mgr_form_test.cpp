/*
 * Drives the user management window as a person would, by selecting rows, filling fields and
 * saving or deleting, and then checks the user store behind it. Saving is asynchronous, so tests
 * wait for the saveFinished signal before they look at results. Questions and messages go to a
 * replaced prompt service, which records the text and answers as the test chooses. The window's
 * mode tells whether an action was let through: a refused add or edit stays in Browse, and a
 * refused save stays in the editing mode.
 */
#include "backup/user_mgr_form.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/password_hash.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/hash_cost.h"
#include "testsupport/signalled_outcome.h"
#include "testsupport/temp_data_root.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vx::backup {
namespace {

// Accounts: Admin (administrator, no password), Boss (super user, "pw"), Op (normal user).
class UserFormTest : public ::testing::Test {
protected:
    // The prompt service is shared beyond this fixture, so the previous one is kept for TearDown.
    // The replacement captures this and answers at once, so no test waits for a person.
    void SetUp() override {
        users_ = std::make_unique<UserMgr>(root_.file(QStringLiteral("Config/UserData.vdt")),
                                           UserMgr::Defaults{});
        users_->UserCollection.removeAt(1);  // "User"
        add(QStringLiteral("Boss"), 1, QStringLiteral("pw"), 3);
        add(QStringLiteral("Op"), 2, QStringLiteral("op"), 15);
        previous_ = setPromptService(std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
            asked_ << r.text;
            return answerYes_ ? PromptButton::Yes : PromptButton::No;
        }));
    }
    // Must run before the fixture is destroyed, since the installed service still refers to its
    // members.
    void TearDown() override { setPromptService(previous_); }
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
    // The window works on the fixture's store by reference, so tests can inspect accounts while it
    // is open. The groups argument decides whether the row of group boxes is offered.
    std::unique_ptr<UserMgrForm> form(bool groups = true) {
        return std::make_unique<UserMgrForm>(*users_, UserMgrOptions{groups, false});
    }
    const UserItem& user(const QString& name) { return users_->UserCollection.at(users_->indexOf(name)); }
    // Presses Save and waits for the outcome (passwords are hashed off the window's thread).
    static bool saved(UserMgrForm& f) {
        return test::signalledOutcome(&f, &UserMgrForm::saveFinished, [&] { f.saveAccount(); });
    }
    // The type is used directly as the combo box index, so the entries must stand in the order of
    // the type numbers: 0 administrator, 1 super user, 2 normal user.
    void fill(UserMgrForm& f, const QString& pw, const QString& pw2, int type) {
        f.edPassword->setText(pw);
        f.edPassword2->setText(pw2);
        f.cbType->setCurrentIndex(type);
    }

    test::TempDataRoot root_;
    std::unique_ptr<UserMgr> users_;
    std::shared_ptr<PromptService> previous_;
    // Texts of all prompts shown during a test, in order; a test that counts them per case has to
    // clear the list itself.
    QStringList asked_;
    // Read at the moment a prompt appears, so a test can change the answer between two saves.
    bool answerYes_ = true;
};

TEST_F(UserFormTest, AdministratorAddsEditsAndDeletes) {
    signIn(QStringLiteral("Admin"), 0);
    auto f = form();
    ASSERT_EQ(f->lvUsers->topLevelItemCount(), 3);
    f->addAccount();
    EXPECT_EQ(f->mode(), UserMgrForm::Mode::Add);
    // The refused save has to leave the window in Add mode, so that the name can be corrected and
    // saved again without starting over.
    f->edAccount->setText(QStringLiteral("boss"));  // exists in another case
    fill(*f, QStringLiteral("x"), QStringLiteral("x"), 2);
    EXPECT_FALSE(saved(*f));
    EXPECT_EQ(f->mode(), UserMgrForm::Mode::Add);
    f->edAccount->setText(QStringLiteral("New"));
    // A new account starts with all four boxes checked; clearing box 3, of value 8, turns 15 into
    // 7.
    f->chkGroups[3]->setChecked(false);
    ASSERT_TRUE(saved(*f));
    EXPECT_EQ(user(QStringLiteral("New")).group(), 7);
    EXPECT_TRUE(isPasswordHash(user(QStringLiteral("New")).PassWord));
    EXPECT_TRUE(verifyPassword(user(QStringLiteral("New")).PassWord, QStringLiteral("x")));
    // Deleting: "Admin" never; another account after the question.
    f->selectRow(0);
    f->deleteAccount();
    EXPECT_GE(users_->indexOf(QStringLiteral("Admin")), 0);
    // A position in the store is used as a row number, which relies on the list showing accounts
    // in store order.
    f->selectRow(users_->indexOf(QStringLiteral("New")));
    f->deleteAccount();
    EXPECT_LT(users_->indexOf(QStringLiteral("New")), 0);
}

TEST_F(UserFormTest, ChecksInOrderAndEmptyPasswordsNeedConfirmation) {
    signIn(QStringLiteral("Admin"), 0);
    auto f = form();
    f->selectRow(users_->indexOf(QStringLiteral("Op")));
    f->editAccount();
    // The row is locked while it is edited.
    f->selectRow(0);
    // Had the selection moved to row 0, the field would show "Admin" and the save would hit the
    // wrong account.
    EXPECT_EQ(f->edAccount->text(), QStringLiteral("Op"));
    fill(*f, QStringLiteral("a"), QStringLiteral("b"), 2);
    EXPECT_FALSE(saved(*f));
    // After a mismatch the password field is emptied, so the next attempt has to type it again.
    EXPECT_TRUE(f->edPassword->text().isEmpty());
    fill(*f, QString(), QString(), 2);
    // An administrator may set an empty password, but only after a Yes. With No the save counts as
    // failed and the old password "op" must still verify.
    answerYes_ = false;
    EXPECT_FALSE(saved(*f));
    EXPECT_TRUE(verifyPassword(user(QStringLiteral("Op")).PassWord, QStringLiteral("op")));
    // The same window is saved again without refilling: the fields are already empty and Op is
    // still being edited, so only the answer differs.
    answerYes_ = true;
    EXPECT_TRUE(saved(*f));
    EXPECT_TRUE(verifyPassword(user(QStringLiteral("Op")).PassWord, QString()));
}

TEST_F(UserFormTest, SuperUserEditsOnlyHisOwnAccountWithoutRaisingIt) {
    signIn(QStringLiteral("Boss"), 1);
    auto f = form();
    f->addAccount();
    // A super user may not add accounts, so the window never leaves Browse. The same is expected
    // below for editing Op.
    EXPECT_EQ(f->mode(), UserMgrForm::Mode::Browse);
    f->selectRow(users_->indexOf(QStringLiteral("Op")));
    f->editAccount();
    EXPECT_EQ(f->mode(), UserMgrForm::Mode::Browse);
    f->deleteAccount();
    EXPECT_GE(users_->indexOf(QStringLiteral("Op")), 0);
    f->selectRow(users_->indexOf(QStringLiteral("Boss")));
    f->editAccount();
    ASSERT_EQ(f->mode(), UserMgrForm::Mode::Edit);
    struct Case {
        const char* what;
        int type;
        int mask;
        QString oldPw, newPw;
    };
    // Boss has type 1, mask 3 and password "pw". Each row departs from an acceptable change in one
    // point; mask 7, for example, checks box 2 in addition to boxes 0 and 1.
    const Case refused[] = {
        {"raises the type", 0, 3, QStringLiteral("pw"), QStringLiteral("n")},
        {"adds a group", 1, 7, QStringLiteral("pw"), QStringLiteral("n")},
        {"wrong old password", 1, 3, QStringLiteral("bad"), QStringLiteral("n")},
        {"empty password, not an administrator", 1, 3, QStringLiteral("pw"), QString()},
    };
    // All fields are filled anew in every round because a refusal may clear some of them. The
    // window has to stay in Edit mode throughout, as editAccount is not called again.
    for (const Case& c : refused) {
        fill(*f, c.newPw, c.newPw, c.type);
        for (int g = 0; g < 4; ++g)
            f->chkGroups[size_t(g)]->setChecked(c.mask & (1 << g));
        f->edOldPassword->setText(c.oldPw);
        EXPECT_FALSE(saved(*f)) << c.what;
        EXPECT_EQ(user(QStringLiteral("Boss")).UserType, 1) << c.what;
        EXPECT_TRUE(verifyPassword(user(QStringLiteral("Boss")).PassWord, QStringLiteral("pw"))) << c.what;
    }
    // Lowering is allowed with the old password.
    fill(*f, QStringLiteral("n"), QStringLiteral("n"), 2);
    // The last refused row left boxes 0 and 1 checked; clearing box 1 leaves mask 1, which is what
    // group() returns below.
    f->chkGroups[1]->setChecked(false);
    f->chkGroups[0]->setChecked(true);
    f->edOldPassword->setText(QStringLiteral("pw"));
    EXPECT_TRUE(saved(*f));
    EXPECT_EQ(user(QStringLiteral("Boss")).UserType, 2);
    EXPECT_EQ(user(QStringLiteral("Boss")).group(), 1);
}

TEST_F(UserFormTest, HiddenGroupRowGivesAllGroupsAndLastAdministratorStays) {
    signIn(QStringLiteral("Admin"), 0);
    // Added before the window is created, so it appears as row 3. It has type 2, which leaves
    // "Admin" as the only administrator for the last step.
    add(QStringLiteral("admin"), 2, QStringLiteral("x"), 1);  // differs from "Admin" in case
    auto f = form(false);
    f->selectRow(users_->indexOf(QStringLiteral("Op")));
    f->editAccount();
    fill(*f, QStringLiteral("z"), QStringLiteral("z"), 2);
    ASSERT_TRUE(saved(*f));
    EXPECT_EQ(user(QStringLiteral("Op")).group(), 15);
    // "admin" can be deleted; it is not "Admin".
    f->selectRow(3);
    // Stops the test before the delete if row 3 is not the intended account.
    ASSERT_EQ(f->edAccount->text(), QStringLiteral("admin"));
    f->deleteAccount();
    EXPECT_EQ(users_->UserCollection.count(), 3);
    // Only the entry in small letters may be gone; a comparison that ignores case could have
    // removed row 0.
    EXPECT_EQ(users_->UserCollection.at(0).UserName, QStringLiteral("Admin"));
    // The only administrator cannot lower himself.
    f->selectRow(0);
    f->editAccount();
    fill(*f, QStringLiteral("q"), QStringLiteral("q"), 1);
    EXPECT_FALSE(saved(*f));
    EXPECT_EQ(user(QStringLiteral("Admin")).UserType, 0);
}

// Adding an account and changing one's own password hash off the window's thread, here at four
// times the console's cost: a timer of the window's thread keeps firing meanwhile, Save is
// disabled (a second press does nothing), and the outcome is the passwords'.
TEST_F(UserFormTest, TheWindowKeepsRunningWhilePasswordsAreHashed) {
    const test::RaisedHashCost cost(kPasswordHashIterations * 4);
    // Hashed again after the cost was raised, so that checking Boss's old password is slow as
    // well; the hash from SetUp was made at the normal cost.
    users_->setPassword(users_->UserCollection[users_->indexOf(QStringLiteral("Boss"))],
                        QStringLiteral("pw"));
    const struct {
        const char* what;
        const char* user;
        int mode;
        bool adding;
        const char* oldPassword;
        bool saves;
    } cases[] = {
        {"an administrator adds an account", "Admin", 0, true, "", true},
        {"own password, wrong old one", "Boss", 1, false, "bad", false},
        {"own password, right old one", "Boss", 1, false, "pw", true},
    };
    // The order of the cases matters: the wrong old password is tried while Boss still has "pw",
    // and the last case changes it to "new".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked_.clear();
        signIn(QString::fromLatin1(c.user), c.mode);
        auto f = form();
        if (c.adding) {
            f->addAccount();
            f->edAccount->setText(QStringLiteral("New"));
        } else {
            f->selectRow(users_->indexOf(QStringLiteral("Boss")));
            f->editAccount();
            f->edOldPassword->setText(QString::fromLatin1(c.oldPassword));
        }
        fill(*f, QStringLiteral("new"), QStringLiteral("new"), c.adding ? 2 : 1);
        int ticksWhileHashing = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Only ticks between the press and the outcome count. The mode is checked too, so that
            // time spent in Browse is not taken for hashing.
            if (!f->btnSave->isEnabled() && f->mode() != UserMgrForm::Mode::Browse)
                ++ticksWhileHashing;
        });
        probe.start();
        // Connected before the click, so that even a very quick outcome would be recorded.
        QSignalSpy finished(f.get(), &UserMgrForm::saveFinished);
        f->btnSave->click();
        // The click returns while the save is still pending, and the button must already be
        // disabled by then.
        EXPECT_FALSE(f->btnSave->isEnabled());
        f->btnSave->click();  // ignored: one save, one outcome
        // Waiting runs the event loop, which lets the probe fire and the outcome arrive. A prompt
        // also ends the wait, since a refusal shows one; the limit is 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty() || !asked_.isEmpty(); }, 60000));
        EXPECT_GT(ticksWhileHashing, 0);
        const QString name = QString::fromLatin1(c.adding ? "New" : "Boss");
        ASSERT_GE(users_->indexOf(name), 0);
        EXPECT_EQ(verifyPassword(user(name).PassWord, QStringLiteral("new")), c.saves);
        // A refusal shows exactly one message and a successful save none, so a second press that
        // started another save could show up here as an extra prompt.
        EXPECT_EQ(asked_.size(), c.saves ? 0 : 1);
        // Success returns to Browse; after a refusal the entry stays open for another try.
        EXPECT_EQ(f->mode() == UserMgrForm::Mode::Browse, c.saves);
    }
}

}  // namespace
}  // namespace vx::backup

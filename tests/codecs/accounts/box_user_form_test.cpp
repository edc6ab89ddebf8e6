/*
 * Drives the account dialog against an emulated codec and checks both sides: what the form shows
 * and which users the codec holds. Each test seeds codec A with the user op, swaps in a prompt
 * service that records the texts and answers Yes, and opens a form whose first refresh has ended.
 * Work that reaches the box runs asynchronously, so a test pumps events until the form is no
 * longer busy before it reads the outcome. Refused input is checked without waiting.
 */
#include "codecs/codec_emulator_fixture.h"
#include "codecs/accounts/box_user_form.h"
#include "foundation/ui/prompt.h"
#include "testsupport/event_wait.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace vx::codecs::test {
namespace {

class BoxUserFormTest : public CodecEmulatorTest {
protected:
    void SetUp() override {
        CodecEmulatorTest::SetUp();
        // Only op is added here; the tests still count two users, because admin is in the codec's
        // list from the start.
        emu().withState(kCodecA, [](codecemu::CodecState& s) { s.users["op"] = "pw"; });
        // The old service is kept for TearDown(). The lambda holds this, so it must not stay
        // installed once the fixture is gone.
        previous_ = setPromptService(std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
            asked_ << r.text;
            return PromptButton::Yes;
        }));
    }
    void TearDown() override {
        setPromptService(previous_);
        CodecEmulatorTest::TearDown();
    }
    // A failed wait is recorded but does not stop the test, so the caller gets a form even when
    // the refresh timed out.
    std::unique_ptr<BoxUserForm> open(const QString& superPass = QStringLiteral("admin")) {
        BoxAccountOptions o;
        o.boxIP = kCodecA;
        o.port = run->port();
        o.superUser = QStringLiteral("admin");
        o.superPass = superPass;
        auto f = std::make_unique<BoxUserForm>(o);
        f->refresh();
        EXPECT_TRUE(vx::test::pumpUntil([&] { return !f->busy(); }, 30000));
        return f;
    }
    bool wait(BoxUserForm& f) { return vx::test::pumpUntil([&] { return !f.busy(); }, 8000); }
    // Returns a copy taken inside withState(). Indexing it with an unknown name adds an empty
    // entry to that copy and leaves the codec's users alone.
    std::map<QString, QString> boxUsers() {
        std::map<QString, QString> users;
        emu().withState(kCodecA, [&](codecemu::CodecState& s) { users = s.users; });
        return users;
    }

    std::shared_ptr<PromptService> previous_;
    QStringList asked_;
};

TEST_F(BoxUserFormTest, ListsAddsChangesAndDeletesOnTheBox) {
    auto f = open();
    EXPECT_EQ(f->userNames(), (QStringList{QStringLiteral("admin"), QStringLiteral("op")}));
    EXPECT_TRUE(f->windowTitle().endsWith(QStringLiteral("[%1]").arg(kCodecA)));
    // The list shows numbers and names only.
    for (int i = 0; i < f->lvUsers->topLevelItemCount(); ++i)
        EXPECT_NE(f->lvUsers->topLevelItem(i)->text(1), QStringLiteral("pw"));
    f->addAccount();
    f->edUser->setText(QStringLiteral("guest"));
    f->edPassword->setText(QStringLiteral("g1"));
    f->edPassword2->setText(QStringLiteral("g1"));
    f->saveAccount();
    ASSERT_TRUE(wait(*f));
    EXPECT_EQ(boxUsers()[QStringLiteral("guest")], QStringLiteral("g1"));
    EXPECT_EQ(f->mode(), BoxUserForm::Mode::Browse);
    // Change: the old password must match what the box gave.
    f->selectRow(1);
    f->editAccount();
    f->edOldPassword->setText(QStringLiteral("wrong"));
    f->edPassword->setText(QStringLiteral("np"));
    f->edPassword2->setText(QStringLiteral("np"));
    f->saveAccount();
    // The wrong old password is refused locally with one prompt. The form keeps its fields, so the
    // second try only has to correct edOldPassword.
    EXPECT_EQ(boxUsers()[QStringLiteral("op")], QStringLiteral("pw"));
    EXPECT_EQ(asked_.size(), 1);
    f->edOldPassword->setText(QStringLiteral("pw"));
    f->saveAccount();
    ASSERT_TRUE(wait(*f));
    EXPECT_EQ(boxUsers()[QStringLiteral("op")], QStringLiteral("np"));
    // Row 2 has to be guest: the new account stands behind admin and op.
    f->selectRow(2);
    f->deleteAccount();
    ASSERT_TRUE(wait(*f));
    EXPECT_EQ(boxUsers().count(QStringLiteral("guest")), 0u);
    EXPECT_EQ(f->userNames().size(), 2);
}

TEST_F(BoxUserFormTest, RefusalsAndFailuresLeaveTheListAlone) {
    auto f = open();
    f->addAccount();
    f->edUser->setText(QStringLiteral("OP"));  // exists in another case
    f->edPassword->setText(QStringLiteral("x"));
    f->edPassword2->setText(QStringLiteral("x"));
    f->saveAccount();
    // The name is acceptable now, so only the differing passwords x and y can cause this refusal.
    f->edUser->setText(QStringLiteral("n"));
    f->edPassword2->setText(QStringLiteral("y"));
    f->saveAccount();
    f->edPassword->setText(QString());
    f->edPassword2->setText(QString());
    f->saveAccount();  // empty passwords are refused
    // One prompt for each of the three refusals, and the codec still holds its two users.
    EXPECT_EQ(asked_.size(), 3);
    EXPECT_EQ(boxUsers().size(), 2u);
    // A key outside letters, figures and "_" is not taken.
    f->edUser->clear();
    // Typed key by key, because setText() would bypass an input validator.
    QTest::keyClicks(f->edUser, QStringLiteral("a-b"));
    EXPECT_EQ(f->edUser->text(), QStringLiteral("ab"));
    // A box that refuses the super account: the list read fails and says so.
    asked_.clear();
    // asked_ was emptied just before, so the single prompt counted below comes from this failed
    // read.
    auto refused = open(QStringLiteral("bad"));
    EXPECT_TRUE(refused->userNames().isEmpty());
    EXPECT_EQ(asked_.size(), 1);
}

}  // namespace
}  // namespace vx::codecs::test

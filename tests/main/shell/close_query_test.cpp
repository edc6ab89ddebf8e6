/*
 * Puts mayCloseMainWindow through a table of close attempts and compares its immediate answer, the
 * later password verdict and the prompts shown. For each row the test stores one user with a known
 * password, scripts the recorder with the row's typed text and button, then asks to close. Close
 * and Stay are final and must leave the callback unused; Checking means the verdict arrives
 * through the callback once the event loop has run.
 */
#include "main/shell/close_query.h"
#include "foundation/users/user_mgr.h"
#include "main/support/prompt_recorder.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct CloseCase {
    const char* name;
    bool silent;
    bool restricted;
    // An empty string is not Cancel: it is submitted and checked, giving Checking and then a
    // refusal, while nullopt gives Stay at once.
    std::optional<QString> typed;  // the password typed (nullopt: Cancel)
    // Rows that submit a password carry the button that contradicts their outcome (No with the
    // right password, Yes with a wrong one), so the button cannot be what decided.
    PromptButton answer;           // to the confirmation
    CloseAnswer first;             // what the close query answers at once
    bool mayClose;                 // in the end
    int questions;     // confirmations shown
    int passwordAsks;  // password prompts shown
};

class CloseQueryTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseQueryTest, DecidesWithTheRightPrompt) {
    const CloseCase& c = GetParam();
    test::TempDataRoot root;
    UserMgr users(root.file(QStringLiteral("Config/UserData.vdt")), {});
    UserItem& oper = users.UserCollection.add();
    oper.UserName = QStringLiteral("oper");
    oper.UserType = 2;
    users.setPassword(oper, QStringLiteral("s3cret"));
    users.CurrentUser = QStringLiteral("oper");
    users.CurrentUserMode = 2;

    test::PromptRecorder prompts;
    // Both answers are scripted before the query because it prompts inside the call: a cancelled
    // password already shapes the returned value.
    prompts.answerText(c.typed);
    prompts.answerButtons([&c](const PromptRequest&) { return c.answer; });

    // The typed password is checked off the window's thread: the answer comes later.
    QObject context;
    // Stays empty until the callback runs, which keeps "not answered yet" apart from a refusal.
    std::optional<bool> checked;
    const CloseAnswer first = mayCloseMainWindow(c.silent, c.restricted, users, &context,
                                                 [&checked](bool ok) { checked = ok; });
    EXPECT_EQ(first, c.first);
    if (first == CloseAnswer::Checking) {
        EXPECT_FALSE(checked.has_value());
        ASSERT_TRUE(test::pumpUntil([&] { return checked.has_value(); }, 30000));
        EXPECT_EQ(*checked, c.mayClose);
    } else {
        EXPECT_EQ(first == CloseAnswer::Close, c.mayClose);
        // The condition never holds, so this just runs the event loop for 20 ms to let a stray
        // callback show itself.
        test::pumpUntil([] { return false; }, 20);
        EXPECT_FALSE(checked.has_value());
    }
    // The counts are asserted, not just expected, because the checks below index the first entry.
    ASSERT_EQ(int(prompts.shown().size()), c.questions);
    ASSERT_EQ(int(prompts.textQuestions().size()), c.passwordAsks);
    if (c.questions) {
        EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Question);
        EXPECT_EQ(prompts.shown()[0].text, QStringLiteral("您确定要关闭程序吗？"));
        EXPECT_EQ(prompts.shown()[0].defaultButton, PromptButton::Yes);
    }
    if (c.passwordAsks) {
        const TextPromptRequest& r = prompts.textQuestions()[0];
        EXPECT_EQ(r.caption, QStringLiteral("提示"));
        EXPECT_EQ(r.label, QStringLiteral("请输入密码:"));
        EXPECT_TRUE(r.masked);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CloseQueryTest, ::testing::Values(
    CloseCase{"SilentAsksNothing", true, false, std::nullopt, PromptButton::No, CloseAnswer::Close, true, 0, 0},
    CloseCase{"SilentRestrictedAsksNothing", true, true, std::nullopt, PromptButton::No, CloseAnswer::Close, true, 0, 0},
    CloseCase{"ConfirmedYes", false, false, std::nullopt, PromptButton::Yes, CloseAnswer::Close, true, 1, 0},
    CloseCase{"ConfirmedNo", false, false, std::nullopt, PromptButton::No, CloseAnswer::Stay, false, 1, 0},
    CloseCase{"RestrictedRightPassword", false, true, QStringLiteral("s3cret"), PromptButton::No, CloseAnswer::Checking, true, 0, 1},
    CloseCase{"RestrictedWrongPassword", false, true, QStringLiteral("guess"), PromptButton::Yes, CloseAnswer::Checking, false, 0, 1},
    CloseCase{"RestrictedEmptyPassword", false, true, QString(), PromptButton::Yes, CloseAnswer::Checking, false, 0, 1},
    CloseCase{"RestrictedCancels", false, true, std::nullopt, PromptButton::Yes, CloseAnswer::Stay, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vx

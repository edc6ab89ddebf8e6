#include "main/shell/close_query.h"
#include "foundation/users/user_mgr.h"
#include "main/support/prompt_recorder.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct CloseCase {
    const char* name;
    bool silent;
    bool restricted;
    std::optional<QString> typed;  // the password typed (nullopt: Cancel)
    PromptButton answer;           // to the confirmation
    bool mayClose;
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
    prompts.answerText(c.typed);
    prompts.answerButtons([&c](const PromptRequest&) { return c.answer; });

    EXPECT_EQ(mayCloseMainWindow(c.silent, c.restricted, users), c.mayClose);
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
    CloseCase{"SilentAsksNothing", true, false, std::nullopt, PromptButton::No, true, 0, 0},
    CloseCase{"SilentRestrictedAsksNothing", true, true, std::nullopt, PromptButton::No, true, 0, 0},
    CloseCase{"ConfirmedYes", false, false, std::nullopt, PromptButton::Yes, true, 1, 0},
    CloseCase{"ConfirmedNo", false, false, std::nullopt, PromptButton::No, false, 1, 0},
    CloseCase{"RestrictedRightPassword", false, true, QStringLiteral("s3cret"), PromptButton::No, true, 0, 1},
    CloseCase{"RestrictedWrongPassword", false, true, QStringLiteral("guess"), PromptButton::Yes, false, 0, 1},
    CloseCase{"RestrictedEmptyPassword", false, true, QString(), PromptButton::Yes, false, 0, 1},
    CloseCase{"RestrictedCancels", false, true, std::nullopt, PromptButton::Yes, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vx

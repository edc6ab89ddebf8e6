// Status bar texts and the rights check of the log viewer.

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/oplog/log_viewer_action.h"
#include "main/oplog/operation_log.h"
#include "main/oplog/status_bar_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

using namespace vx;

namespace {

TEST(StatusBarTexts, DeviceIdText) {
    EXPECT_EQ(deviceIdStatusText(QStringLiteral("12-34-56-78")), QStringLiteral("ID: 12-34-56-78"));
    EXPECT_EQ(deviceIdStatusText(QString()), QString());
}

TEST(StatusBarTexts, SkinDecidesTheTextColour) {
    EXPECT_TRUE(statusTextIsWhite(QStringLiteral("Office2007Black")));
    EXPECT_FALSE(statusTextIsWhite(QStringLiteral("Office2007Blue")));
    EXPECT_FALSE(statusTextIsWhite(QStringLiteral("office2007black")));

    // White text shows on a black panel only with a black skin.
    const auto whitePixels = [](const QString& skin) {
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        drawStatusPanelText(p, QRect(0, 0, 200, 30), QStringLiteral("ID: 1-2-3-4"), QFont(), skin);
        p.end();
        int white = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 200; ++x)
                white += image.pixel(x, y) != qRgb(0, 0, 0);
        int anyText = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                anyText += qGray(image.pixel(x, y)) > 200;
        return std::pair{white, anyText};
    };
    const auto [aboveBlack, textBlack] = whitePixels(QStringLiteral("Office2007Black"));
    EXPECT_EQ(aboveBlack, 0);  // nothing drawn in the 5-pixel margin
    EXPECT_GT(textBlack, 0);
    EXPECT_EQ(whitePixels(QStringLiteral("Office2007Blue")).second, 0);
}

TEST(StatusBarTexts, ACutPanelTextEndsWithAnEllipsis) {
    const QFont font;
    const QFontMetrics fm(font);
    const QString text = QStringLiteral("Plan 演练预案: scene 9 was not recalled.");
    const int whole = fm.horizontalAdvance(text);
    EXPECT_EQ(statusPanelShownText(text, font, whole + 1), text);
    for (const int width : {whole / 2, 40, 0}) {
        SCOPED_TRACE(width);
        const QString shown = statusPanelShownText(text, font, width);
        EXPECT_LE(fm.horizontalAdvance(shown), width);
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(text.startsWith(shown.chopped(1)));
        }
    }
    EXPECT_TRUE(statusPanelShownText(QString(), font, 100).isEmpty());
}

class LogViewerActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                asked.push_back(r);
                return r.defaultButton;
            }));
    }
    void TearDown() override { setPromptService(previous); }

    test::TempDataRoot root;
    EncryptIniFile config{root.file(QStringLiteral("Config/Config.ini")), false};
    UserMgr users{root.file(QStringLiteral("Config/UserData.vdt")), UserMgr::Defaults{}};
    std::shared_ptr<PromptService> previous;
    std::vector<PromptRequest> asked;
};

TEST_F(LogViewerActionTest, OnlyAdministratorsOpenTheViewer) {
    OperationLog log(config);
    int opened = 0;
    std::function<void(int)> apply;
    int shownRetention = -1;
    const LogViewerOpener opener = [&](int retention, std::function<void(int)> a) {
        ++opened;
        shownRetention = retention;
        apply = std::move(a);
    };

    users.CurrentUserMode = 2;
    EXPECT_FALSE(openLogViewer(log, users, opener));
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, PromptKind::Error);
    EXPECT_EQ(asked[0].text, QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！"));

    users.CurrentUserMode = 0;
    EXPECT_TRUE(openLogViewer(log, users, opener));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownRetention, 5);
    ASSERT_TRUE(apply);
    apply(3);  // "应用" in the viewer
    EXPECT_EQ(log.retention(), 3);
    EXPECT_EQ(config.readInteger(QStringLiteral("Loginfo"), QStringLiteral("DeleteTime"), -1), 3);
}

}  // namespace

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
    // An empty id must give an empty text, not a bare "ID: " prefix.
    EXPECT_EQ(deviceIdStatusText(QString()), QString());
}

TEST(StatusBarTexts, SkinDecidesTheTextColour) {
    EXPECT_TRUE(statusTextIsWhite(QStringLiteral("Office2007Black")));
    EXPECT_FALSE(statusTextIsWhite(QStringLiteral("Office2007Blue")));
    // The skin name is matched case-sensitively: the same name in lower case does not count as the
    // black skin.
    EXPECT_FALSE(statusTextIsWhite(QStringLiteral("office2007black")));

    // White text shows on a black panel only with a black skin.
    const auto whitePixels = [](const QString& skin) {
        // Draws the text with the given skin and returns two counts: pixels in the top five rows
        // that are no longer black, and bright pixels in the whole image.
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
        // Only pixels with a grey value above 200 count, so dark text on the black ground leaves
        // this count at 0, as the blue skin's check expects.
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
    // Width 0 leaves no room even for the ellipsis, so an empty result is accepted and the checks
    // on the ending are then skipped.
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

// A cut text ends where a word ends (a blank follows, or a Chinese character), never inside a
// word; only a first word wider than the panel is cut inside.
TEST(StatusBarTexts, ACutTextEndsAtAWord) {
    const QFont font;
    const QFontMetrics fm(font);
    const struct {
        const char* what;
        QString text;
        bool breaksInside;  // a first word too wide for the narrow widths
    } texts[] = {
        {"English", QStringLiteral("The controller did not answer the window command; it may still take effect"), false},
        {"Chinese", QStringLiteral("控制器没有应答开窗命令，命令可能稍后生效"), false},
        {"mixed", QStringLiteral("预案 演练预案: scene 9 was not recalled because the controller is busy"), false},
        {"one long word", QStringLiteral("http://127.0.0.1:17378/a/very/long/path/without/any/blank"), true},
    };
    for (const auto& t : texts) {
        const int whole = fm.horizontalAdvance(t.text);
        // The widths are fractions of the text's own width, so the text has to be cut whatever the
        // default font measures.
        for (const int width : {whole * 3 / 4, whole / 2, whole / 4}) {
            SCOPED_TRACE(std::string(t.what) + ", " + std::to_string(width));
            const QString shown = statusPanelShownText(t.text, font, width);
            EXPECT_LE(fm.horizontalAdvance(shown), width);
            // Fatal, as are the next two checks, because the code below takes off the last
            // character as the ellipsis and reads the characters on both sides of the cut.
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            const QString kept = shown.chopped(1);
            ASSERT_FALSE(kept.isEmpty());
            ASSERT_TRUE(t.text.startsWith(kept)) << shown.toStdString();
            if (t.breaksInside)
                continue;
            // The first character that was dropped. It exists because the whole text is wider than
            // the panel, so the kept part is shorter than the text.
            const QChar next = t.text.at(kept.size());
            const bool wordEnds = next.isSpace() || next.script() == QChar::Script_Han ||
                                  kept.back().script() == QChar::Script_Han;
            EXPECT_TRUE(wordEnds) << shown.toStdString();
            // Nothing more of the text fits: the next word would not.
            const qsizetype nextBlank = t.text.indexOf(u' ', kept.size() + 1);
            // The search began behind the blank at the cut, so nextBlank is the end of the first
            // dropped word. With "The" kept, the cut is at 3 and the next blank at 14, so "The
            // controller" plus the ellipsis must be too wide. For the last word there is no such
            // blank and the check is skipped.
            if (next.isSpace() && nextBlank > 0) {
                EXPECT_GT(fm.horizontalAdvance(t.text.left(nextBlank) + QChar(0x2026)), width);
            }
        }
    }
}

class LogViewerActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records each prompt and answers with its default button, so no test waits for a user.
        // The lambda holds this fixture, which is why TearDown must put the previous service back
        // before the fixture goes.
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                asked.push_back(r);
                return r.defaultButton;
            }));
    }
    void TearDown() override { setPromptService(previous); }

    // Declared first because the initialisers of config and users take their paths from it; it is
    // also destroyed after them.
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
    // Takes the viewer's place: it keeps the retention choice it is given and the callback through
    // which the viewer hands back a new one.
    const LogViewerOpener opener = [&](int retention, std::function<void(int)> a) {
        ++opened;
        shownRetention = retention;
        apply = std::move(a);
    };

    // A refused user gets one error prompt, and the opener is not called.
    users.CurrentUserMode = 2;
    EXPECT_FALSE(openLogViewer(log, users, opener));
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, PromptKind::Error);
    EXPECT_EQ(asked[0].text, QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！"));

    users.CurrentUserMode = 0;
    EXPECT_TRUE(openLogViewer(log, users, opener));
    EXPECT_EQ(opened, 1);
    // Nothing was stored in this configuration, so the viewer starts from the default choice 5.
    EXPECT_EQ(shownRetention, 5);
    ASSERT_TRUE(apply);
    // The callback runs after openLogViewer has returned, so the log must still exist then. It has
    // to change both the log's current choice and the stored key.
    apply(3);  // "应用" in the viewer
    EXPECT_EQ(log.retention(), 3);
    EXPECT_EQ(config.readInteger(QStringLiteral("Loginfo"), QStringLiteral("DeleteTime"), -1), 3);
}

}  // namespace

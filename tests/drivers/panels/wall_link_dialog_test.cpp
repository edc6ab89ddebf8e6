#include "drivers/panels/wall_link_dialog.h"
#include "foundation/config/oem_config.h"
#include "foundation/ui/prompt.h"

#include "panel_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>

using namespace vx;

namespace {

class WallLinkDialogTest : public test::PanelTest {
protected:
    void SetUp() override {
        test::PanelTest::SetUp();
        previous = setPromptService(std::make_shared<FunctionPromptService>(
            [this](const PromptRequest& r) {
                shown << r.text;
                return PromptButton::Ok;
            },
            [this](const TextPromptRequest& r) -> std::optional<QString> {
                shown << r.label;
                return typedPassword;
            }));
    }
    void TearDown() override {
        setPromptService(previous);
        test::PanelTest::TearDown();
    }
    QStringList shown;
    std::optional<QString> typedPassword;
    std::shared_ptr<PromptService> previous;
};

TEST_F(WallLinkDialogTest, SerialLinkNeedsAMainPort) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    WallLinkDialog dialog(cfg, 2, 2);
    dialog.rbCom->setChecked(true);
    dialog.cbbCom[0]->setCurrentText(QStringLiteral("  "));
    EXPECT_FALSE(dialog.store());
    EXPECT_EQ(shown, QStringList{"大屏幕 使用的 COM 口为空，请重新设置！"});
    EXPECT_EQ(cfg.connMode, ConnMode::cmCtrl);
}

TEST_F(WallLinkDialogTest, StoresPortsSortedAndLampIntervalAtLeastTen) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    WallLinkDialog dialog(cfg, 2, 2);
    dialog.rbCom->setChecked(true);
    dialog.cbbCom[0]->setCurrentText(QStringLiteral("COM3"));
    dialog.cbbCom[1]->setCurrentText(QStringLiteral("COM1"));
    dialog.cbbCom[2]->setCurrentText(QStringLiteral("COM3"));
    dialog.cbbCom[3]->setCurrentText(QStringLiteral("COM10"));
    dialog.cbbBaudRate->setCurrentText(QStringLiteral("fast"));
    dialog.chkAutoSwitchLamp->setChecked(true);
    dialog.seLampHour->setValue(0);
    dialog.seLampMinute->setValue(5);
    dialog.chkW[0]->setChecked(true);   // Sunday
    dialog.chkW[2]->setChecked(false);  // Tuesday
    ASSERT_TRUE(dialog.store());
    EXPECT_EQ(cfg.connMode, ConnMode::cmCOM);
    EXPECT_EQ(cfg.comPorts(), (QStringList{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(cfg.baundRate, 9600);
    EXPECT_EQ(cfg.autoSwitchLampMinutes, 10);
    EXPECT_NE(cfg.openCloseWeekDays & weekDay(1), 0u);
    EXPECT_EQ(cfg.openCloseWeekDays & weekDay(3), 0u);
}

TEST_F(WallLinkDialogTest, LampGroupOnlyForAlternatingLampsWhenAllowed) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    const struct {
        const char* factory;
        bool allow;
        bool visible;
    } cases[] = {
        {"OrvaskDLP", true, true},
        {"OrvaskDLP", false, false},
        {"OrvaskNS", true, false},  // both lamps and single lamp only
        {"", true, false},
    };
    for (const auto& c : cases) {
        cfg.factory = QString::fromLatin1(c.factory);
        cfg.allowChangeLamp = c.allow;
        WallLinkDialog dialog(cfg, 2, 2);
        EXPECT_EQ(dialog.lampGroupVisible(), c.visible) << c.factory << " " << c.allow;
    }
}

TEST_F(WallLinkDialogTest, WrongProjectPasswordKeepsTheSettingsClosed) {
    OEMConfig& edition = getOEMConfig();
    const QString before = edition.largeScrPass;
    edition.largeScrPass = QStringLiteral("Secret1");
    LargeConfig& cfg = *getLargeConfig(0, 0);
    WallLinkDialog dialog(cfg, 2, 2);
    for (const std::optional<QString>& typed :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("secret1"))}) {
        typedPassword = typed;
        dialog.openAdvanced(false);
        EXPECT_FALSE(dialog.changedInAdvanced());
    }
    EXPECT_EQ(shown, (QStringList{"请输入工程密码:", "请输入工程密码:"}));
    edition.largeScrPass = before;
}

}  // namespace

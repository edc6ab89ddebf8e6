/*
 * Drives the connection settings dialog of a display wall through its own widgets and checks what
 * reaches the configuration. The tests build the dialog on the shared getLargeConfig(0, 0), set
 * fields as an operator would, call store() and read the config back, or look at what the dialog
 * shows. The fixture swaps the prompt service, so messages and password questions are collected in
 * a list and answered by the test instead of opening windows. Since config and prompt service
 * outlive a dialog, values are set before the dialog is built and global ones are put back
 * afterwards.
 */
#include "drivers/panels/wall_link_dialog.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/date_time.h"
#include "foundation/ui/prompt.h"

#include "panel_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

using namespace vx;

namespace {

// The prompt callbacks capture this fixture, so TearDown has to put the previous service back
// before the fixture is destroyed; otherwise a later prompt would write into a dead object.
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
    // No value means the password question ends without an answer, which differs from an empty
    // text typed in.
    std::optional<QString> typedPassword;
    std::shared_ptr<PromptService> previous;
};

TEST_F(WallLinkDialogTest, SerialLinkNeedsAMainPort) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    WallLinkDialog dialog(cfg, 2, 2);
    dialog.rbCom->setChecked(true);
    // Blanks alone count as no port, so store() has to refuse them just like an empty field.
    dialog.cbbCom[0]->setCurrentText(QStringLiteral("  "));
    EXPECT_FALSE(dialog.store());
    EXPECT_EQ(shown, QStringList{"大屏幕 使用的 COM 口为空，请重新设置！"});
    // A refused store() leaves the config untouched: the dialog already has the serial button
    // checked, yet the mode is still cmCtrl.
    EXPECT_EQ(cfg.connMode, ConnMode::cmCtrl);
}

TEST_F(WallLinkDialogTest, StoresPortsSortedAndLampIntervalAtLeastTen) {
    LargeConfig& cfg = *getLargeConfig(0, 0);
    WallLinkDialog dialog(cfg, 2, 2);
    dialog.rbCom->setChecked(true);
    // COM3 is chosen twice and the ports are out of order. The stored list holds it once and sorts
    // as text, which puts COM10 before COM3.
    dialog.cbbCom[0]->setCurrentText(QStringLiteral("COM3"));
    dialog.cbbCom[1]->setCurrentText(QStringLiteral("COM1"));
    dialog.cbbCom[2]->setCurrentText(QStringLiteral("COM3"));
    dialog.cbbCom[3]->setCurrentText(QStringLiteral("COM10"));
    // A baud rate that is no number must not reach the config; 9600 is stored.
    dialog.cbbBaudRate->setCurrentText(QStringLiteral("fast"));
    dialog.chkAutoSwitchLamp->setChecked(true);
    // 0 hours and 5 minutes make 5, below the minimum, so 10 is stored.
    dialog.seLampHour->setValue(0);
    dialog.seLampMinute->setValue(5);
    dialog.chkW[0]->setChecked(true);   // Sunday
    dialog.chkW[2]->setChecked(false);  // Tuesday
    ASSERT_TRUE(dialog.store());
    EXPECT_EQ(cfg.connMode, ConnMode::cmCOM);
    EXPECT_EQ(cfg.comPorts(), (QStringList{"COM1", "COM10", "COM3"}));
    EXPECT_EQ(cfg.baundRate, 9600);
    EXPECT_EQ(cfg.autoSwitchLampMinutes, 10);
    // The check boxes count from 0 and weekDay() from 1, both starting at Sunday: chkW[0] belongs
    // to weekDay(1), chkW[2] to weekDay(3).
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
        // Built anew for each case, after the config has changed, so no state of an earlier
        // factory carries over.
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
    // First a question left without an answer, then the right word in the wrong letter case: the
    // comparison is case sensitive.
    for (const std::optional<QString>& typed :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("secret1"))}) {
        typedPassword = typed;
        dialog.openAdvanced(false);
        EXPECT_FALSE(dialog.changedInAdvanced());
    }
    EXPECT_EQ(shown, (QStringList{"请输入工程密码:", "请输入工程密码:"}));
    // The edition settings are shared by the whole process. The checks above are EXPECT, which
    // does not leave the function, so this line is reached even when one fails.
    edition.largeScrPass = before;
}

// A time typed into the timed power fields is the one stored, from the field's start or from
// the section the cursor stands in; a key that makes no time leaves the time as it was; the
// arrows still step it.
TEST_F(WallLinkDialogTest, TypedPowerTimesAreStored) {
    // Where typing starts: over the whole selected text, in a section set by code, or in the hours
    // after a real mouse click.
    enum class From { WholeText, Hour, Minute, ClickIntoHour };
    const struct Case {
        const char* typed;
        From from;
        // For "830" the 8 is the hour; 83 would be no hour, so 3 and 0 go on to the minutes and
        // give 08:30. Typing in one section keeps the others: "6" in the hours of 10:15 gives
        // 06:15.
        QTime open;  // the stored time; the field started at 10:15:00
    } cases[] = {
        {"08:30", From::WholeText, QTime(8, 30)},
        {"8:30", From::WholeText, QTime(8, 30)},
        {"7", From::WholeText, QTime(7, 0)},
        {"0830", From::WholeText, QTime(8, 30)},
        {"21:05:07", From::WholeText, QTime(21, 5, 7)},
        {"830", From::WholeText, QTime(8, 30)},
        {"25", From::WholeText, QTime(2, 5)},  // hour 25 is none: "5" goes on to the minutes
        {"21:05:07:1", From::WholeText, QTime(21, 5, 7)},  // past the seconds: refused
        {"6", From::Hour, QTime(6, 15)},
        {"45", From::Minute, QTime(10, 45)},
        {"9", From::Minute, QTime(10, 9)},
        {"7:45", From::ClickIntoHour, QTime(7, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LargeConfig& cfg = *getLargeConfig(0, 0);
        cfg.autoOpen = true;
        cfg.autoClose = true;
        // Set again for each case, because the store() of the case before has overwritten both
        // times.
        cfg.openTime = toDelphiTime(QTime(10, 15));
        cfg.closeTime = toDelphiTime(QTime(10, 15));
        WallLinkDialog dialog(cfg, 2, 2);
        dialog.show();
        // Qt gives keyboard focus only inside the active window, so this comes before setFocus().
        QApplication::setActiveWindow(&dialog);
        for (QTimeEdit* edit : {dialog.edtOpen, dialog.edtClose}) {
            edit->setFocus();
            if (c.from == From::WholeText) {
                edit->selectAll();
            } else if (c.from == From::ClickIntoHour) {
                // The click must go to the line edit inside the time field, as that is the widget
                // that places the cursor; 6 pixels from the left edge hits the hour digits.
                QLineEdit* text = edit->findChild<QLineEdit*>();
                ASSERT_NE(text, nullptr);
                QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(6, text->height() / 2));
            } else {
                edit->setCurrentSection(c.from == From::Hour ? QDateTimeEdit::HourSection
                                                             : QDateTimeEdit::MinuteSection);
            }
            QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        }
        ASSERT_TRUE(dialog.store());
        EXPECT_EQ(delphiTimeOf(cfg.openTime), c.open);
        EXPECT_EQ(delphiTimeOf(cfg.closeTime), c.open);
    }

    LargeConfig& cfg = *getLargeConfig(0, 0);
    cfg.autoOpen = true;
    WallLinkDialog dialog(cfg, 2, 2);
    dialog.show();
    dialog.edtOpen->setTime(QTime(10, 15));
    dialog.edtOpen->setFocus();
    dialog.edtOpen->setCurrentSection(QDateTimeEdit::HourSection);
    // With the cursor in the hours one step up adds an hour, 10:15 to 11:15, and leaves the
    // minutes alone.
    QTest::keyClick(dialog.edtOpen, Qt::Key_Up);
    ASSERT_TRUE(dialog.store());
    EXPECT_EQ(delphiTimeOf(cfg.openTime), QTime(11, 15));
}

}  // namespace

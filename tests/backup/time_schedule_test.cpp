/*
 * Drives two dialogs through their own widgets and checks what each hands back. The schedule
 * dialog edits a config object passed in with a save callback, so results are read first from that
 * object and then from a second one loaded from disk. The backup options dialog takes its starting
 * flags in the constructor and is read through flags() after the OK click.
 */
#include "backup/time_schedule_form.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/settings/device_paths.h"
#include "testsupport/temp_data_root.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace vx::backup {
namespace {

TEST(TimeScheduleForm, OkStoresTrimmedTextsAndSavesCancelStoresNothing) {
    test::TempDataRoot root;
    setCurrentDeviceId(QString());
    TimeSheduleConfig cfg;
    cfg.openDev1Cmds = QStringLiteral("PWR ON");
    {
        // Cancel is tried first, while closeDev1Cmds is still empty, so text found there
        // afterwards could only come from the rejected dialog.
        TimeScheduleForm form(cfg, [&cfg] { return cfg.saveConfig(); });
        EXPECT_EQ(form.edCommand[0]->text(), QStringLiteral("PWR ON"));
        EXPECT_EQ(form.edCommand[2]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.edCaption[3]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.edCommand[1]->echoMode(), QLineEdit::Normal);
        form.edCommand[1]->setText(QStringLiteral("  OFF123 "));
        form.edCaption[0]->setText(QStringLiteral(" 开机 "));
        form.reject();
    }
    EXPECT_TRUE(cfg.closeDev1Cmds.isEmpty());
    TimeScheduleForm form(cfg, [&cfg] { return cfg.saveConfig(); });
    form.chkShow->setChecked(true);
    form.edCommand[1]->setText(QStringLiteral("  OFF123 "));
    form.edCaption[0]->setText(QStringLiteral(" 开机 "));
    form.btnOk->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(cfg.closeDev1Cmds, QStringLiteral("OFF123"));
    EXPECT_EQ(cfg.openDev1Cap, QStringLiteral("开机"));
    // A fresh object shows that the OK click ran the callback and the values reached storage, not
    // just cfg.
    TimeSheduleConfig loaded;
    ASSERT_TRUE(loaded.loadConfig());
    EXPECT_TRUE(loaded.showScheduler);
    EXPECT_EQ(loaded.closeDev1Cmds, QStringLiteral("OFF123"));
}

}  // namespace
}  // namespace vx::backup

#include "backup/backup_cfg_form.h"
#include "backup/backup_utils.h"

#include <QPushButton>

namespace vx::backup {
namespace {

TEST(BackupCfgForm, BoxesFollowTheFlagsAndTheButtonsClose) {
    struct Case {
        const char* what;
        int flags;
        bool offered, restore;
        int expected;  // after OK without changes
    };
    const Case cases[] = {
        {"backup, all offered", 7, true, false, 7},
        {"backup, no snapshot offered", 7, false, false, 3},
        {"restore of a package without project settings", 6, true, true, 2},
    };
    // The flags are bits: 7 is 4+2+1, and with the box hidden OK returns 3, so bit 4 is dropped.
    // In the restore case 6 is 4+2 and comes back as 2, although the box is shown.
    for (const Case& c : cases) {
        BackupCfgForm form(c.flags, c.offered, c.restore);
        EXPECT_EQ(form.chkCtrlData->isHidden(), !c.offered) << c.what;
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted) << c.what;
        EXPECT_EQ(form.flags(), c.expected) << c.what;
    }
    // Flag 2 leaves bits 1 and 4 unset; in restore mode both boxes are then expected to be
    // disabled.
    BackupCfgForm restore(2, true, true);
    EXPECT_FALSE(restore.chkProject->isEnabled());
    EXPECT_FALSE(restore.chkCtrlData->isEnabled());
    EXPECT_TRUE(restore.windowTitle().contains(QStringLiteral("恢复")));
    restore.btnCancel->click();
    EXPECT_EQ(restore.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace vx::backup

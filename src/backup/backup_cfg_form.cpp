/*
 * Shows up to three tick boxes and turns them into content flags and back. The constructor sets
 * the boxes from the flags given, exec() lets the operator change them, and flags() reads the
 * result, counting a box that is disabled or was hidden as not ticked.
 */
#include "backup/backup_cfg_form.h"

#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "foundation/ui/dialog_buttons.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::backup {

BackupCfgForm::BackupCfgForm(int flags, bool ctrlDataOffered, bool restore, QWidget* parent)
    : CnTranslateForm(parent), restore_(restore) {
    setObjectName(QStringLiteral("BackupCfgForm"));
    grpContents = new QGroupBox(this);
    chkProject = new QCheckBox(grpContents);
    chkProject->setObjectName(QStringLiteral("chkProject"));
    chkUserData = new QCheckBox(grpContents);
    chkUserData->setObjectName(QStringLiteral("chkUserData"));
    chkCtrlData = new QCheckBox(grpContents);
    chkCtrlData->setObjectName(QStringLiteral("chkCtrlData"));
    auto* box = new QVBoxLayout(grpContents);
    box->addWidget(chkProject);
    box->addWidget(chkUserData);
    box->addWidget(chkCtrlData);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpContents);
    addOkCancelRow(this, layout, btnOk, btnCancel);

    chkProject->setChecked(flags & content::kProject);
    chkUserData->setChecked(flags & content::kUserData);
    // A restore starts with this box unticked even when the package holds controller data, so
    // overwriting the controller takes a deliberate tick.
    chkCtrlData->setChecked(!restore && (flags & content::kCtrlData));
    if (restore) {
        chkProject->setEnabled(flags & content::kProject);
        chkUserData->setEnabled(flags & content::kUserData);
        chkCtrlData->setEnabled(flags & content::kCtrlData);
    }
    chkCtrlData->setVisible(ctrlDataOffered);
    if (!ctrlDataOffered)
        chkCtrlData->setChecked(false);
    updateHints();
    formCreated();
}

// isHidden() is used because editBackupContents() asks after the dialog has closed: isVisible()
// would then be false for each box, while isHidden() is true only for one hidden on its own.
int BackupCfgForm::flags() const {
    auto on = [](const QCheckBox* b) { return b->isChecked() && b->isEnabled(); };
    return (on(chkProject) ? content::kProject : 0) | (on(chkUserData) ? content::kUserData : 0) |
           (on(chkCtrlData) && !chkCtrlData->isHidden() ? content::kCtrlData : 0);
}

void BackupCfgForm::updateHints() {
    setWindowTitle(text(restore_ ? "SBakCaptionRestore" : "SBakCaptionBackup"));
    grpContents->setTitle(text("SBakCfgGroup"));
    chkProject->setText(text("SBakCfgProject"));
    chkUserData->setText(text("SBakCfgUserData"));
    chkCtrlData->setText(text("SBakCfgCtrlData"));
}

// On cancel `flags` keeps its value. OK with nothing ticked gives 0, which backupToFile() answers
// with an error.
bool editBackupContents(int& flags, bool ctrlDataOffered, bool restore, QWidget* parent) {
    BackupCfgForm form(flags, ctrlDataOffered, restore, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    flags = form.flags();
    return true;
}

}  // namespace vx::backup

#pragma once
// The backup contents dialog: which parts a backup writes or a restore takes.

#include "foundation/ui/cn_translate_form.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace vx::backup {

class BackupCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `flags`: the proposed contents (a backup) or the package's contents (a restore, where
    // each box is enabled only for a part the package holds).
    BackupCfgForm(int flags, bool ctrlDataOffered, bool restore, QWidget* parent = nullptr);
    // The ticked boxes as flags.
    int flags() const;

    QGroupBox* grpContents = nullptr;
    QCheckBox* chkProject = nullptr;
    QCheckBox* chkUserData = nullptr;
    QCheckBox* chkCtrlData = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TBackupCfgForm"); }

private:
    bool restore_;
};

// The dialog, modally; true on OK with `flags` replaced by the ticked boxes.
bool editBackupContents(int& flags, bool ctrlDataOffered, bool restore, QWidget* parent);

}  // namespace vx::backup

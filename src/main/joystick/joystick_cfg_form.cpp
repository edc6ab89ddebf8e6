/*
 * Builds the joystick dialog, which edits its own copy of the joystick's matrix entry. The link is
 * kept in entry_, while the current switch state is only in the check box until entry() joins the
 * two. OK runs through accept() to confirm(), which hands the joined entry to the store function.
 * showJoystickCfgForm() supplies one that saves the settings and names the file that could not be
 * written.
 */
#include "main/joystick/joystick_cfg_form.h"

#include "foundation/app/refused_files.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/dialog_buttons.h"
#include "main/services/not_available.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

JoystickCfgForm::JoystickCfgForm(const MatrixSet& joystick, LinkEditor editLink, QWidget* parent)
    : CnTranslateForm(parent), entry_(joystick), editLink_(std::move(editLink)) {
    setObjectName(QStringLiteral("JoystickcgfFrm"));
    setWindowTitle(QStringLiteral("摇杆配置"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("摇杆配置"), this);
    auto* inner = new QVBoxLayout(group);
    chkJoystick = new QCheckBox(QStringLiteral("摇杆已连接"), group);
    chkJoystick->setObjectName(QStringLiteral("chkJoystick"));
    inner->addWidget(chkJoystick);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("通讯参数:"), group));
    edtJoystickCom = new QLineEdit(group);
    edtJoystickCom->setObjectName(QStringLiteral("edtJoystickCom"));
    edtJoystickCom->setReadOnly(true);
    row->addWidget(edtJoystickCom, 1);
    btnJoystickCom = new QPushButton(QStringLiteral("设置"), group);
    btnJoystickCom->setObjectName(QStringLiteral("btnJoystickCom"));
    row->addWidget(btnJoystickCom);
    inner->addLayout(row);
    outer->addWidget(group);
    addOkCancelRow(this, outer, btnOK, btnCancel);

    // The check box gets its value before updateControls() reads it and before toggled is
    // connected, so the controls are set up just once here.
    chkJoystick->setChecked(entry_.valid);
    updateControls();
    connect(chkJoystick, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(btnJoystickCom, &QPushButton::clicked, this, &JoystickCfgForm::editLink);
    formCreated();
}

void JoystickCfgForm::updateControls() {
    btnJoystickCom->setEnabled(chkJoystick->isChecked());
    const QString link = matrixComSetToStr(entry_.comSet);
    edtJoystickCom->setText(link);
    // The whole link shows: the box is as wide as its text (up to 640 px), with it as a hint.
    edtJoystickCom->setToolTip(link);
    // A text 300 px wide gives a minimum of 324; one of 700 px gives 640, and the hint shows the
    // rest.
    edtJoystickCom->setMinimumWidth(
        std::min(640, edtJoystickCom->fontMetrics().horizontalAdvance(link) + 24));
}

void JoystickCfgForm::editLink() {
    if (!editLink_) {
        showFeatureNotAvailable(this);
        return;
    }
    // The editor works on a copy, so what it changed before a cancel does not reach entry_.
    MatrixComSet link = entry_.comSet;
    if (editLink_(link, this))
        entry_.comSet = link;
    updateControls();
}

bool JoystickCfgForm::confirm() {
    // Without a store function the dialog simply closes as accepted.
    if (store_ && !store_(entry(), this))
        return false;
    // The base class is named because accept() is overridden to call confirm(); a plain accept()
    // here would recurse.
    QDialog::accept();
    return true;
}

void JoystickCfgForm::accept() {
    // OK (its button, Return) stores the entry first; a store that fails keeps the dialog.
    confirm();
}

MatrixSet JoystickCfgForm::entry() const {
    MatrixSet e = entry_;
    e.valid = chkJoystick->isChecked();
    return e;
}

bool showJoystickCfgForm(IniSetting& settings, JoystickCfgForm::LinkEditor editLink,
                         QWidget* parent) {
    JoystickCfgForm form(settings.matrix(ComType::ctJoystick), std::move(editLink), parent);
    form.setStore([&settings](const MatrixSet& entry, QWidget* shownOn) {
        // The values are copied before the entry is replaced, so saveNowOrRestore() is given the
        // state without this edit.
        const IniSettingValues before = settings;
        settings.matrix(ComType::ctJoystick) = entry;
        QString notWritten;
        if (settings.saveNowOrRestore(before, &notWritten))
            return true;
        showError(fileNotWrittenText(notWritten), shownOn);
        return false;
    });
    return form.exec() == QDialog::Accepted;
}

}  // namespace vx

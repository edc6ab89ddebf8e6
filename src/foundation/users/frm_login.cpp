/*
 * Asks for a user name and password, hands them to the user manager and waits for the answer in a
 * callback. While a check runs the fields are locked and pending_ stands for it; cancelling
 * deletes that object and so drops the check. A failed login shows its reason and leaves the
 * dialog open for another try. A successful one stores the user name and the hot-standby choice,
 * then accepts the dialog. The names offered at the start depend on the edition's settings and on
 * the name stored by the last login.
 */
#include "foundation/users/frm_login.h"

#include "foundation/app/data_root.h"
#include "foundation/app/unread_files.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// The least width in pixels: the layout takes it as a strut, and wider content still widens the
// form.
constexpr int kFormWidth = 340;

}  // namespace

QString FrmLogin::configIniFile() {
    return configFile(QStringLiteral("Config.ini"));
}

FrmLogin::FrmLogin(UserMgr& users, QWidget* parent) : CnTranslateForm(parent), users_(users) {
    setWindowTitle(QStringLiteral("拼接控制器控制台"));
    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setAlignment(Qt::AlignCenter);
    Label1 = new QLabel(QStringLiteral("用户名:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("密码:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cboxUserName = new QComboBox(this);
    cboxUserName->setObjectName(QStringLiteral("cboxUserName"));
    // Editable, so that a user the list leaves out can still log in by typing the name.
    cboxUserName->setEditable(true);
    editKeyWord = new QLineEdit(this);
    editKeyWord->setObjectName(QStringLiteral("editKeyWord"));
    editKeyWord->setEchoMode(QLineEdit::Password);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    chkEnabled = new QCheckBox(QStringLiteral("开启双机热备功能"), this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkEnabled->setVisible(false);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setVisible(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cboxUserName, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(editKeyWord, 1, 1);
    grid->addWidget(chkEnabled, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    // The dialog has the size of what it shows (the logo, the hot-standby row, the texts of
    // the language chosen) and no other: the window manager gives it no resize handle, which
    // would stand under the buttons like a cut row.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // With a fixed-size constraint the content alone sets the width; the strut keeps the form from
    // shrinking to its short labels and fields.
    layout->addStrut(kFormWidth);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(img1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 0);
    body->addWidget(lblNotice);
    body->addLayout(grid);
    body->addLayout(buttons);
    layout->addLayout(body);

    connect(btnOK, &QPushButton::clicked, this, &FrmLogin::tryLogin);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    fillUserNames();
    applyLogo();
    const OEMConfig& edition = getOEMConfig();
    if (!edition.appName.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + translateOEMText(edition.appName));
    const HotStandbyConfig& standby = getHotStandbyConfig();
    // Hot standby needs both ends, so with only one of the two addresses set the box stays hidden.
    const bool offered = !standby.masterIP.isEmpty() && !standby.slaveIP.isEmpty();
    chkEnabled->setVisible(offered);
    // Set even when the box is hidden: finishLogin writes its state back on every successful
    // login, and an unset box would switch the stored setting off.
    chkEnabled->setChecked(standby.enabled);

    formCreated();
    // Applies the layout now rather than at a later event, so the dialog has its final size before
    // it is shown.
    layout->activate();
}

// There are two ways to fill the list. With powerUserDefault, users of type 0 are left out and the
// first remaining one is preselected; the last login is not looked up. Otherwise every user is
// listed and the last one to log in is put in the field, or the first of the list when no name is
// stored.
void FrmLogin::fillUserNames() {
    const bool powerUserDefault = getOEMConfig().powerUserDefault;
    for (const UserItem& u : users_.UserCollection) {
        if (!powerUserDefault || u.UserType != 0)
            cboxUserName->addItem(u.UserName);
    }
    if (!powerUserDefault) {
        const EncryptIniFile ini(configIniFile(), false);
        const QString last = ini.readString(QStringLiteral("Login"), QStringLiteral("LastUser"));
        if (!last.isEmpty()) {
            // Sets the text instead of looking for an index, so a stored name that is no longer in
            // the list is still shown.
            cboxUserName->setEditText(last);
            return;
        }
    }
    if (cboxUserName->count() > 0)
        cboxUserName->setCurrentIndex(0);
}

void FrmLogin::applyLogo() {
    const OEMConfig& edition = getOEMConfig();
    // A logo switched off and a logo without a picture both end as a null image, so one test below
    // hides the label for either.
    const QImage logo = edition.useLogo ? edition.logo.toImage() : QImage();
    if (logo.isNull()) {
        img1->setVisible(false);
        return;
    }
    img1->setPixmap(QPixmap::fromImage(logo));
    img1->setFixedHeight(logo.height());
}

// Cancel is left enabled on purpose: it is the way to drop a check that takes long.
void FrmLogin::setBusy(bool busy) {
    busy_ = busy;
    btnOK->setEnabled(!busy);
    cboxUserName->setEnabled(!busy);
    editKeyWord->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void FrmLogin::tryLogin() {
    // One check at a time: a second start would overwrite pending_, and the first check could no
    // longer be dropped by it.
    if (busy_)
        return;
    const QString name = cboxUserName->currentText();
    setBusy(true);
    // Each attempt gets its own object. As a child of the dialog it also goes when the dialog
    // does, should the check still be running then.
    pending_ = new QObject(this);
    // The name is captured by value, so finishLogin stores the name that was checked, whatever the
    // field holds by then.
    users_.loginOffWindow(name, editKeyWord->text(), pending_,
                          [this, name](LoginResult result) { finishLogin(result, name); });
}

void FrmLogin::reject() {
    // A check still running is dropped: cancelling logs nobody in.
    delete pending_;
    pending_ = nullptr;
    // Unlocks the fields, so that the form takes input if it is shown again.
    setBusy(false);
    CnTranslateForm::reject();
}

// Ends one attempt. The failures each show their message, report false and return with the dialog
// still open; only Ok goes on past the switch to the saving.
void FrmLogin::finishLogin(LoginResult result, const QString& name) {
    if (pending_) {
        pending_->deleteLater();  // its watcher is still delivering this result
        pending_ = nullptr;
    }
    // Comes before the messages, so the form is usable again however the attempt ended.
    setBusy(false);
    switch (result) {
        case LoginResult::NoUser:
            showError(resText("SNoUser"), this);
            emit loginFinished(false);
            return;
        case LoginResult::WrongPassword:
            showError(resText("SInvalidUserPass"), this);
            emit loginFinished(false);
            return;
        case LoginResult::AccountsUnreadable:
            // No account is known: the operator learns which file and why, not "no such user".
            showError(unreadFileText(users_.unreadFile(), users_.unreadReason()), this);
            emit loginFinished(false);
            return;
        case LoginResult::AccountsLost:
            // Damaged or missing on a data folder in use: what to do, not "no such user".
            showError(delphiFormat(resText("SAccountsLost"),
                                   {QDir::toNativeSeparators(users_.lostFile())}),
                      this);
            emit loginFinished(false);
            return;
        case LoginResult::Ok:
            break;
    }
    {
        // Reached only after a successful login, so a mistyped name is never remembered. The block
        // ends the life of the ini object before the standby settings are saved.
        EncryptIniFile ini(configIniFile(), false);
        ini.writeString(QStringLiteral("Login"), QStringLiteral("LastUser"), name);
        ini.updateFile();
    }
    // Taken by reference: the change goes into the object the getter hands out, and save() then
    // stores it.
    HotStandbyConfig& standby = getHotStandbyConfig();
    standby.enabled = chkEnabled->isChecked();
    standby.save();
    // Accepted before the signal goes out, so its receivers find the dialog's result already set.
    accept();
    emit loginFinished(true);
}

// An empty notice hides the label, so it takes no room in the form.
void FrmLogin::setNotice(const QString& notice) {
    lblNotice->setText(notice);
    lblNotice->setVisible(!notice.isEmpty());
}

// Blocks until the dialog closes. False means the operator cancelled, since a wrong password keeps
// the dialog open.
bool showLogin(QWidget* parent, const QString& notice) {
    FrmLogin dlg(userMgr(), parent);
    dlg.setNotice(notice);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace vx

#pragma once
// "拼接控制器控制台": the login dialog. The operator types or picks a user name and the
// password; OK checks them against the accounts, makes the account the current user,
// remembers the name as [Login] LastUser of "Config/Config.ini" and stores the hot-standby
// switch. Errors are shown through the prompt service; the dialog then stays open. The
// password is checked off the window's thread: meanwhile the dialog is busy (OK, the name and
// the password are disabled); Cancel still closes it and drops the check's result.

#include "foundation/ui/cn_translate_form.h"
#include "foundation/users/user_mgr.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class FrmLogin : public CnTranslateForm {
    Q_OBJECT
public:
    explicit FrmLogin(UserMgr& users, QWidget* parent = nullptr);

    QLabel* img1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cboxUserName = nullptr;
    QLineEdit* editKeyWord = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QCheckBox* chkEnabled = nullptr;
    QLabel* lblNotice = nullptr;  // why the form is shown (hidden when there is nothing to say)

    void setNotice(const QString& notice);

    // The OK button's step: starts checking the password; loginFinished tells the outcome
    // (the dialog is then accepted, or an error was shown). Ignored while a check runs.
    void tryLogin();

    void reject() override;

    static QString configIniFile();  // Config/Config.ini below the data root

signals:
    void loginFinished(bool loggedIn);

private:
    void fillUserNames();
    void applyLogo();
    void setBusy(bool busy);
    void finishLogin(LoginResult result, const QString& name);

    UserMgr& users_;
    bool busy_ = false;
    QObject* pending_ = nullptr;  // the running check's context: deleting it drops the check
};

// Shows the login dialog modally, with `notice` above its fields when it is not empty; true
// when a user logged in.
bool showLogin(QWidget* parent = nullptr, const QString& notice = QString());

}  // namespace vx

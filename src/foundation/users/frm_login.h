#pragma once
// "拼接控制器控制台": the login dialog. The operator types or picks a user name and the
// password; OK checks them against the accounts, makes the account the current user,
// remembers the name as [Login] LastUser of "Config/Config.ini" and stores the hot-standby
// switch. Errors are shown through the prompt service; the dialog then stays open.

#include "foundation/ui/cn_translate_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class UserMgr;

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

    // The OK button's step; true when the login succeeded (the dialog is then accepted).
    bool tryLogin();

    static QString configIniFile();  // Config/Config.ini below the data root

private:
    void fillUserNames();
    void applyLogo();

    UserMgr& users_;
};

// Shows the login dialog modally; true when a user logged in.
bool showLogin(QWidget* parent = nullptr);

}  // namespace vx

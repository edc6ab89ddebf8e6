#pragma once
// The console's account dialog: browse the accounts, add (administrators), edit (one's own
// account or, for administrators, any), delete (administrators; never "Admin"). Passwords
// are stored hashed by the account manager; the rules are UserAccountRules'. The row being
// edited stays locked; an empty password is saved only after the administrator confirms.
// Passwords are checked and hashed off the window's thread: meanwhile Save and Cancel are
// disabled, and the save is applied when the hash is done.

#include "backup/user_account_rules.h"
#include "foundation/ui/cn_translate_form.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vx {
class UserMgr;
}

namespace vx::backup {

struct UserMgrOptions {
    bool groupRowShown = false;  // the edition has group rights and the window runs groups
    bool minUserPermit = false;  // the edition restricts normal users further
};

class UserMgrForm : public CnTranslateForm {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Add };

    UserMgrForm(UserMgr& users, UserMgrOptions options, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    void addAccount();
    void editAccount();
    // Checks the edit and starts saving it; saveFinished tells the outcome (false: a check
    // refused and a message was shown, or the confirmation was declined). Ignored while a
    // save runs.
    void saveAccount();
    void deleteAccount();
    void cancelEdit();
    // Shows the account of a list row in the editor (browse mode only).
    void selectRow(int row);

    QTreeWidget* lvUsers = nullptr;
    QLineEdit* edAccount = nullptr;
    QLineEdit* edFullName = nullptr;
    QLineEdit* edOldPassword = nullptr;
    QLineEdit* edPassword = nullptr;
    QLineEdit* edPassword2 = nullptr;
    QComboBox* cbType = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblGroup = nullptr;
    std::array<QCheckBox*, 4> chkGroups{};
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnClose = nullptr;

signals:
    void saveFinished(bool saved);

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TFrmUserMgr"); }

private:
    void setMode(Mode mode);
    void rebuildList();
    void showAccount(int index);
    int groupMask() const;
    void setGroupMask(int mask);
    void updateDescription();
    bool isOwnAccount(const QString& name) const;
    // Shows the message of a refusal; false for none.
    bool refuse(AccountRefusal refusal);
    // Clears the fields a refusal makes the operator type again.
    void clearRefusedFields(AccountRefusal refusal);
    void setSaving(bool saving);
    void finishSave(const AccountEdit& edit, const UserAccountRules::Passwords& passwords);

    UserMgr& users_;
    UserMgrOptions options_;
    UserAccountRules rules_;
    Mode mode_ = Mode::Browse;
    bool saving_ = false;
    std::array<QLabel*, 6> labels_{};
    QGroupBox* grpList = nullptr;
};

}  // namespace vx::backup

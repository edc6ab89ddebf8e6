#pragma once
// "摇杆配置": switches the joystick keyboard on and sets its link. "设置" edits the link
// through the matrix link dialog; OK stores the switch and the link in the global settings
// (the joystick's matrix entry) and writes them; when they cannot be written the dialog says
// so and stays open with the operator's choice.

#include "foundation/settings/link_settings.h"
#include "foundation/ui/cn_translate_form.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vx {

class IniSetting;

class JoystickCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    // The link dialog: edits the link in place, true on OK. Unset: not available.
    using LinkEditor = std::function<bool(MatrixComSet&, QWidget*)>;

    JoystickCfgForm(const MatrixSet& joystick, LinkEditor editLink, QWidget* parent = nullptr);

    QCheckBox* chkJoystick = nullptr;
    QLineEdit* edtJoystickCom = nullptr;
    QPushButton* btnJoystickCom = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Stores the entry at OK; false (having told why) keeps the dialog open.
    using Store = std::function<bool(const MatrixSet& entry, QWidget* form)>;
    void setStore(Store store) { store_ = std::move(store); }

    // The entry as the dialog shows it (switch and link).
    MatrixSet entry() const;
    void editLink();
    // OK: stores the entry and closes, or stays open when it could not be stored.
    bool confirm();
    void accept() override;

private:
    void updateControls();

    MatrixSet entry_;
    LinkEditor editLink_;
    Store store_;
};

// Shows the dialog on the joystick's entry of `settings`; its OK stores the entry and writes
// the settings. True when stored.
bool showJoystickCfgForm(IniSetting& settings, JoystickCfgForm::LinkEditor editLink,
                         QWidget* parent = nullptr);

}  // namespace vx

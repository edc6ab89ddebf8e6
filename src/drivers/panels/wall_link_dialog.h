#pragma once
// The display wall's communication settings ("大屏通讯设置"): the link (the controller's
// loop-out serial port, UDP, a serial port of the console, TCP), the address or the ports,
// timed power, power off at shutdown and automatic lamp alternation. The dialog edits the
// wall configuration and saves it on OK, or reloads it (dropping the edits) otherwise.

#include "foundation/settings/large_config.h"
#include "foundation/ui/cn_translate_form.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace vx {

class WallLinkDialog : public CnTranslateForm {
    Q_OBJECT
public:
    WallLinkDialog(LargeConfig& config, int rows, int cols, QWidget* parent = nullptr);

    // Checks and stores the fields; false (with the error shown) when the serial link has no
    // main port.
    bool store();
    // Whether the lamp group is shown for the wall's protocol and settings.
    bool lampGroupVisible() const;

    QRadioButton* rbNet = nullptr;
    QRadioButton* rbUDP = nullptr;
    QRadioButton* rbCom = nullptr;
    QRadioButton* rbTCP = nullptr;
    QLineEdit* edtIP = nullptr;
    QSpinBox* sePort = nullptr;
    std::array<QComboBox*, 7> cbbCom{};
    QComboBox* cbbBaudRate = nullptr;
    QCheckBox* chkAutoOpen = nullptr;
    QTimeEdit* edtOpen = nullptr;
    QCheckBox* chkAutoClose = nullptr;
    QTimeEdit* edtClose = nullptr;
    std::array<QCheckBox*, 7> chkW{};
    QCheckBox* chkAutoCloseWhenShutdown = nullptr;
    QGroupBox* grpLamp = nullptr;
    QCheckBox* chkAutoSwitchLamp = nullptr;
    QSpinBox* seLampHour = nullptr;
    QSpinBox* seLampMinute = nullptr;
    QPushButton* btnNetAdv = nullptr;
    QPushButton* btnAdv = nullptr;
    // The advanced settings (the panel settings dialog) were saved meanwhile.
    bool changedInAdvanced() const { return changedInAdvanced_; }
    // "高级设置(&A)": the project password when the edition has one, then the panel
    // settings with the default protocol filter (every protocol when Ctrl is held).
    void openAdvanced(bool ctrlHeld);

protected:
    QString translationName() const override { return QStringLiteral("TLargeScrComCfgForm"); }

private:
    void updateEnabled();
    void editAddresses();

    LargeConfig& config_;
    int rows_;
    int cols_;
    bool changedInAdvanced_ = false;
};

// Shows the dialog; true when the configuration was saved.
bool showLargeScrComCfg(LargeConfig& config, int rows, int cols, QWidget* parent = nullptr);

}  // namespace vx

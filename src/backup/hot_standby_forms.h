#pragma once
// The hot-standby dialogs: the settings of the pair (controller addresses, the power relay
// and the relay port of each controller) and the switch between the two controllers with
// the relay's ports. The relay is talked to without blocking: the dialog shows that it waits.

#include "backup/power_relay.h"
#include "foundation/ui/cn_translate_form.h"

#include <array>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vx {
class HotStandbyConfig;
}

namespace vx::backup {

class HotStandbyConfigForm : public CnTranslateForm {
    Q_OBJECT
public:
    // Edits `config`; OK stores and saves it (through `save`). With hot standby ticked the
    // three addresses must be filled in, else OK says so and the dialog stays open.
    HotStandbyConfigForm(HotStandbyConfig& config, std::function<bool()> save,
                         QWidget* parent = nullptr);
    void accept() override;

    QCheckBox* chkEnabled = nullptr;
    QLineEdit* edMasterIP = nullptr;
    QLineEdit* edSlaveIP = nullptr;
    QLineEdit* edRelayIP = nullptr;
    QSpinBox* edRelayPort = nullptr;
    QSpinBox* edMasterLink = nullptr;
    QSpinBox* edSlaveLink = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TFrmHotStandby"); }

private:
    HotStandbyConfig& config_;
    std::function<bool()> save_;
    std::array<QLabel*, 6> labels_{};
};

class HotStandbySwitchForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `save` stores the configuration and the controller address `controllerIP` chose.
    HotStandbySwitchForm(HotStandbyConfig& config,
                         std::function<bool(const QString& controllerIP)> save,
                         QWidget* parent = nullptr);
    ~HotStandbySwitchForm() override;

    // Connects to the relay and reads it (the dialog does it when first shown).
    void start();
    // The controller chosen to run (1 or 2; 0 none).
    void chooseDevice(int device);
    void accept() override;
    void reject() override;

    RelayClient& relay() { return *relay_; }
    bool busy() const { return busy_ > 0; }
    quint8 relayAddress() const { return address_; }

    enum class PanelLook { Linked, On, Off };
    PanelLook panelLook(int port) const;  // port 1..8
    void clickPanel(int port);

    QPushButton* btnDevice1 = nullptr;
    QPushButton* btnDevice2 = nullptr;
    QLabel* lblCurrent = nullptr;
    QLabel* lblBusy = nullptr;
    QGroupBox* grpDevice1 = nullptr;
    QGroupBox* grpDevice2 = nullptr;
    std::array<QRadioButton*, 2> rbOn{};
    std::array<QRadioButton*, 2> rbOff{};
    QGroupBox* grpPorts = nullptr;
    std::array<QPushButton*, kRelayPorts> panels{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

Q_SIGNALS:
    // The relay was read (or could not be); the panels and choices stand.
    void relayRead();

protected:
    void updateHints() override;
    QString translationName() const override { return QStringLiteral("TFrmHotStandbySwitch"); }
    void showEvent(QShowEvent* event) override;

private:
    int linkOf(int device) const;
    void onRelayConnected();
    void onStatesRead(const std::optional<std::array<bool, kRelayPorts>>& states);
    void powerNow(int device);
    void setPanel(int port, PanelLook look);
    // Device 1 or 2's radios show the power state the relay reported, none when it did not.
    void showReported(int device);
    void beginBusy();
    void endBusy();
    // Sends one port frame; `done` gets whether the relay said "OK" (false at once without
    // a relay address or for a port beyond 1..8).
    void sendPort(int port, bool on, std::function<void(bool ok)> done);
    void finishOk();

    HotStandbyConfig& config_;
    std::function<bool(const QString&)> save_;
    RelayClient* relay_ = nullptr;
    quint8 address_ = 0;
    std::array<PanelLook, kRelayPorts> looks_{};
    std::array<bool, 2> initialOn_{true, true};
    // The power state of each device's port as the relay last reported or confirmed it.
    std::array<std::optional<bool>, 2> reported_{};
    std::array<bool, 2> poweredOnHere_{false, false};
    int chosen_ = 0;
    int busy_ = 0;
    bool started_ = false;
    bool closing_ = false;
};

}  // namespace vx::backup

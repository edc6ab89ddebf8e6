#pragma once
// "接口配置": how the console reaches the wall controller (network over UDP or TCP, or a
// serial port), the search for controllers on the network, the change of a controller's
// address, mask and gateway (over the network or the serial port), the reset of every link
// to the controller, and the baud rate of the controller's loop-out serial port. It edits
// the [CtlSet] section of the settings object and works through the device manager.
//
// Re-addressing a controller, resetting the links and changing the loop-out baud rate are
// for administrators; a change is reported done only when the controller confirmed it, a
// refusal as failed, and no answer as a change that may still take effect: the controller is
// then read again (searched, read over the serial port, its loop-out rate read) once it
// answers. While an exchange with the controller runs "正在与控制器通讯……" shows.

#include "foundation/ui/cn_translate_form.h"
#include "settings/ctrl_network.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeWidget;

namespace vx {

class ControllerChannel;
class CtrlLink;
class DeviceMagr;
class IniSetting;

struct IOSettingOptions {
    // The current user may change controllers and links (unset: no).
    std::function<bool()> isAdmin;
    // The machine's serial ports (unset: the system's list).
    std::function<QStringList()> serialPorts;
    // The alias file (empty: "Config/CtrlAlias.txt" below the data root).
    QString aliasFile;
};

class FrmIOSet : public CnTranslateForm {
    Q_OBJECT
public:
    FrmIOSet(DeviceMagr& magr, IniSetting& settings, IOSettingOptions options,
             QWidget* parent = nullptr);
    ~FrmIOSet() override;
    // An exchange with the controller runs (search, serial read or change, loop-out port).
    bool busy() const;

    // The controller's link.
    QLineEdit* edtIP = nullptr;  // "设备 IP 地址:"
    QRadioButton* rbNet = nullptr;
    QRadioButton* rbCom = nullptr;
    QCheckBox* chkTcp = nullptr;
    QComboBox* cbCom = nullptr;   // "COM 口:"
    QComboBox* cbBaud = nullptr;  // the serial baud rate
    // The search.
    QGroupBox* grpDetect = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnSelect = nullptr;
    QTreeWidget* lvDevice = nullptr;
    QPushButton* btnAdvanced = nullptr;
    // The controller's address settings.
    QGroupBox* grpAddress = nullptr;
    QLineEdit* edtNewIP = nullptr;
    QLineEdit* edtMask = nullptr;
    QLineEdit* edtGateway = nullptr;
    QLineEdit* edtMac = nullptr;
    QPushButton* btnChangeByNet = nullptr;
    QPushButton* btnReadByCom = nullptr;
    QPushButton* btnChangeByCom = nullptr;
    // The dialog.
    QPushButton* btnDefault = nullptr;
    QPushButton* btnLoopOut = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblBusy = nullptr;
    // What the last search left out of the list (answers that are no record, a full list);
    // hidden when it listed every answer.
    QLabel* lblFound = nullptr;

    // The commands of the buttons. `then` (a reread's) learns whether a controller answered.
    void search(std::function<void(bool found)> then = {});
    void selectRow();
    void toggleAdvanced();
    void changeByNetwork();
    void readBySerial(std::function<void(bool answered)> then = {});
    void changeBySerial();
    void resetDefaults();
    void setupLoopOut();
    void confirm();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLinkChoice();
    void applyTcpChoice();
    bool isAdmin() const;
    // The address, mask and gateway are dotted addresses and a MAC is present; the first
    // field that fails gets the focus.
    bool checkAddress();
    // The address settings to send, read from the fields.
    struct AddressFrame {
        QString ip, mask, gateway, mac;
    };
    AddressFrame addressFields() const;
    // Sends the address settings to the controller (on the worker): 0 confirmed, -2 refused,
    // -1 no answer.
    static int sendAddress(ControllerChannel& ch, const AddressFrame& a);
    // What the controller's answer to a setting is told as; no answer reads again with `read`
    // (it calls back whether the controller answered) until it answers, a bounded number of
    // times.
    using Reread = std::function<void(std::function<void(bool answered)>)>;
    void tellSet(int result, const QString& done, Reread read);
    void rereadLater(Reread read);
    void rereadNow();
    void readLoopOutAgain(std::function<void(bool)> answered);
    // Runs a serial exchange on the link's worker with the serial link chosen for its
    // duration; the link chosen before comes back before `done` (or when the dialog closes).
    struct SerialOutcome {
        int result = -1;
        QStringList lines;
    };
    void overSerialLink(std::function<SerialOutcome(ControllerChannel&)> exchange,
                        std::function<void(const SerialOutcome&)> done);
    void restoreLink();
    // `malformed`: the answers that were no record, counted by reason.
    void showFound(const QStringList& lines, int leftOut, QMap<CtrlNetworkFault, int> malformed);
    void showSerialRead(const QStringList& lines);
    void fillAddressFromRow();
    int chosenBaud() const;

    DeviceMagr& magr_;
    std::unique_ptr<CtrlLink> link_;  // the reads run on its worker
    // The link chosen before a serial exchange, while one runs.
    struct SavedLink {
        QString comName;
        int comBaund = 0;
        bool netSelect = false;
        bool serial = false;  // a serial exchange: the settings are stored and ports reopened
    };
    std::optional<SavedLink> savedLink_;
    IniSetting& settings_;
    IOSettingOptions options_;
    QList<AliasObj> aliases_;
    QList<CtrlNetworkRecord> records_;
    Reread reread_;
    QTimer* rereadTimer_ = nullptr;
    int rereadTries_ = 0;
    static constexpr int kRereadDelayMs = 2000;
    static constexpr int kMaxRereadTries = 60;
    bool tcpAtShow_ = false;
    QString addressAtShow_;
    bool shownOnce_ = false;
};

// Shows the dialog modally over the process-wide device manager and settings; true on OK
// (the settings then changed and stored).
bool showIOSetting(const IOSettingOptions& options, QWidget* parent = nullptr);

// "环出串口设置": the loop-out port's baud rate, chosen from the rates the controller's
// device kind offers; true on OK with `baud` the chosen text.
class OutComCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    OutComCfgForm(int deviceKind, const QString& baud, QWidget* parent = nullptr);

    QComboBox* cbBaud = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

bool editLoopOutBaud(int deviceKind, QString& baud, QWidget* parent = nullptr);

// The rates a controller's loop-out port takes: fewer on controllers of device kind 2.
QStringList loopOutBaudRates(int deviceKind);

}  // namespace vx

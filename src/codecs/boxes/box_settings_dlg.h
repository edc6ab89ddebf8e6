#pragma once
// "网络设置": the settings and maintenance dialog of one network codec (a codec box, or a
// decoder or encoder card of the wall controller). The network tab reads and changes the
// address, mask, gateway, MAC and DNS servers; the maintenance tab shows the device type,
// identifier and version, uploads firmware, sets the background shown without video and, for
// decoder cards, the preview preference. Reboot, factory restore, the log and the extra
// addresses are along the bottom.
//
// Every exchange runs on the dialog's worker; while one runs the buttons are disabled and a
// busy line shows. A command that fails keeps the dialog open with the codec's error text.
// Reboot, factory restore, firmware upload and MAC changes are for administrators only.

#include "codecs/boxes/box_info.h"
#include "codecs/boxes/box_worker.h"

#include <QDialog>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace vx::codecs {

class FirmwareUpload;
struct FirmwareResult;

struct BoxSettingsArgs {
    BoxTarget target;
    int deviceKind = 2;  // 1 decoder card, 2 encoder or box, 3 preview card
    bool hideBackground = false;
};

class BoxSettingsDlg : public QDialog {
    Q_OBJECT
public:
    BoxSettingsDlg(const BoxSettingsArgs& args, BoxEnv env, BoxDialogHooks hooks = {},
                   QWidget* parent = nullptr);
    ~BoxSettingsDlg() override;

    BoxWorker& worker() { return *worker_; }
    QString targetIp() const { return target_.ip; }
    bool filling() const { return filling_; }
    // The information search ran and its result is shown.
    bool searched() const { return searched_; }
    // The network settings were read: only then may Apply change them.
    bool networkRead() const { return networkRead_; }

    // After an Apply the codec did not answer (it may still take the settings), the settings
    // are read again every rereadIntervalMs until it answers, at most kRereadTries times.
    static constexpr int kRereadTries = 10;
    int rereadIntervalMs = 2000;

    // Starts the information search (done on show).
    void startSearch();
    void apply();
    void reboot();
    void restoreDefaults();
    void openLog();
    void openExtraAddresses();
    void setBackground();
    void setDefaultBackground();
    void setPreference(int prefer);
    void toggleMac();
    void startUpgrade();

    QTabWidget* pages = nullptr;
    QWidget* networkPage = nullptr;
    QWidget* maintenancePage = nullptr;
    QLineEdit* mskedt_ip = nullptr;
    QLineEdit* mskedt_submask = nullptr;
    QLineEdit* mskedt_gateway = nullptr;
    QLineEdit* mskedt_mac = nullptr;
    QLineEdit* FirstDns = nullptr;
    QLineEdit* SecondDns = nullptr;
    QLabel* lbl_DevType = nullptr;
    QLabel* lbl_DevId = nullptr;
    QLabel* lbl_Version = nullptr;
    QLineEdit* btn1 = nullptr;  // the firmware file
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnAbort = nullptr;
    QProgressBar* g1 = nullptr;
    QLabel* lblBackground = nullptr;
    QComboBox* cxccbVideoBlackColor = nullptr;
    QPushButton* btnSetbgColor = nullptr;
    QPushButton* btnsetDefaultBgcolor = nullptr;
    QLabel* lblPrefer = nullptr;
    QRadioButton* cbbPrvLikeParam1 = nullptr;
    QRadioButton* cbbPrvLikeParam2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnreset = nullptr;
    QPushButton* btnRestore = nullptr;
    QPushButton* btnsearchLog = nullptr;
    QCheckBox* chkuseNetwork = nullptr;
    QPushButton* btn_advanced = nullptr;
    QPushButton* BtnApply = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblReadFailed = nullptr;  // the network settings could not be read
    QAction* act1 = nullptr;
    QAction* act2 = nullptr;

    // The colour the colour box holds: nothing for "No Video".
    std::optional<QColor> chosenColor() const;
    // Puts a reported colour text into the colour box; false when the text is refused.
    bool showColor(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void fill(const BoxInfo& info);
    void setTargetIp(const QString& ip);
    void setBusy(bool busy);
    // Apply is usable on the network page, while nothing runs, once the settings were read.
    void updateApply();
    QString readFailedText() const;
    // What a restart that did not succeed shows.
    QString restartResultText(int code) const;
    bool checkAdmin();
    // A command the card can be reached for at all: network mode, or a card slot.
    bool reachable();
    void onUpgradeFinished(const FirmwareResult& r);
    void runRestart(bool restore);
    // Reads the settings again until the codec answers, trying the addresses in turn (the new
    // one first when an address change may have been taken).
    void rereadUntilAnswered(QStringList addresses, int triesLeft);

    BoxTarget target_;
    int deviceKind_ = 2;
    bool hideBackground_ = false;
    BoxDialogHooks hooks_;
    BoxWorker* worker_ = nullptr;
    FirmwareUpload* upload_ = nullptr;
    QTimer* fillTimer_ = nullptr;
    bool filling_ = true;
    bool searched_ = false;
    bool shown_ = false;
    bool networkRead_ = false;
    BoxInfo snapshot_;
    QString caption_;
};

// Opens the dialog modally; true when it closed with OK.
bool showBoxSettingsDlg(const BoxSettingsArgs& args, const BoxEnv& env,
                        const BoxDialogHooks& hooks = {}, QWidget* parent = nullptr);

}  // namespace vx::codecs

#pragma once
// The alarm configuration dialog "功能参数配置": picture and log options, the local video
// split, mail settings, the alarm sound, the network alarm hosts and the linkage entries.
// It works on copies: the configuration it is given changes only when OK saved it.

#include "alarms/alarm_config.h"
#include "alarms/alarm_runtime.h"

#include <QDialog>
#include <QHash>
#include <QStringList>
#include <functional>
#include <vector>

class QStyledItemDelegate;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QRadioButton;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QButtonGroup;
class QPushButton;

namespace vx::alarms {

class SoundPlayer;

// What the dialog needs from the console.
struct AlarmDialogContext {
    // Reads the stored configuration (the dialog starts from it); false: defaults.
    std::function<bool(AlarmConfig& config, QString* error)> load;
    // Writes it (OK); false with the reason keeps the dialog open.
    std::function<bool(const AlarmConfig& config, QString* error)> save;
    // Logs a host in through its plug-in without waiting: `done` runs later on the dialog's
    // thread (or at once), once.
    std::function<void(const HostInfo& host,
                       std::function<void(const AlarmRuntime::LoginResult&)> done)>
        login;
    // Candidate devices: decoder-catalogue cameras ("IPC") and controller inputs ("INPUT"),
    // with ForeText "<n>. <name>" as the dialog lists them (buildDeviceList).
    std::vector<KeyNameValueItem> devices;
    // Candidate plans: ForeText "<n>. <caption>", BackText the Guid (buildPlanList).
    std::vector<KeyNameValueItem> plans;
    // Screens of the current wall (rows x columns): the largest screen id.
    int screenCount = 0;
};

// One camera of the catalogue or one controller input, for buildDeviceList.
struct DeviceCandidate {
    bool camera = true;
    QString name;
    QString address;  // camera address, or the input's key "InCard_..."
    int port = 0;     // camera SDK port, or the input's channel
    QString userName, password;
    int channel = 0;  // camera channel, or the input's sub-channel
    QString sdkName;
};
std::vector<KeyNameValueItem> buildDeviceList(const std::vector<DeviceCandidate>& candidates);
// Plans in the runner's order: the caption as lists show it ("场景<id>" for a plan made from
// an unnamed scene) and the Guid.
struct PlanCandidate {
    QString caption;
    QString guid;
};
std::vector<KeyNameValueItem> buildPlanList(const std::vector<PlanCandidate>& plans);

// The none marker of the device and plan columns: "<无>".
QString noneMarker();

// Keeps an entry on OK: a host, something to do, and an input for "INPUT".
bool keepLinkageEntry(const AlarmCfgItem& item);

class AlarmConfigDialog : public QDialog {
    Q_OBJECT
public:
    AlarmConfigDialog(const AlarmConfig& config, AlarmDialogContext context,
                      QWidget* parent = nullptr);
    ~AlarmConfigDialog() override;

    // The configuration OK saved (valid after accept()).
    const AlarmConfig& result() const { return result_; }

    // --- What the controls do (tests drive them directly) ----------------------------------
    QTreeWidget* linkTree() const { return links_; }
    QTreeWidget* hostTree() const { return hosts_; }
    QTabWidget* tabs() const { return tabs_; }
    // The copies behind the nodes.
    const std::vector<HostInfo>& hostCopies() const { return hostCopies_; }
    const std::vector<AlarmCfgItem>& linkCopies() const { return linkCopies_; }

    // Adds a host (as the host dialog returned it) once its log-in answered; `done(false)`
    // when refused. The dialog is disabled while the host logs in; a dialog closed meanwhile
    // adds nothing and tells nothing.
    void addHost(const HostInfo& host, std::function<void(bool added)> done = {});
    // Applies an edit of host `row` (as the host dialog returned it) the same way.
    void editHost(int row, const HostInfo& edited, std::function<void(bool applied)> done = {});
    // A host logs in.
    bool loggingIn() const { return loggingIn_; }
    // Deletes the hosts of these rows (after the question) and the entries naming them.
    void deleteHosts(const std::vector<int>& rows);
    // "添加": a new entry row; false (with the error) without hosts.
    bool addLink();
    void deleteLinks(const std::vector<int>& rows);
    // Column edits of entry `row`.
    void setLinkHost(int row, const QString& hostName);
    void setLinkInput(int row, int oneBased);
    void setLinkDevice(int row, const QString& foreText);
    void setLinkScene(int row, int sceneId);
    void setLinkScreen(int row, int screenId);
    void setLinkPlan(int row, const QString& foreText);
    void setLinkFlags(int row, int playVoice, int sendEmail, int capturePicture);
    // The values of the general tab.
    QLineEdit* field(const char* name) const;
    void setSplitIndex(int index);
    // OK: copies back, saves; false (dialog stays) when the save failed.
    bool commit();

    // The host dialog (tests replace it): edits the host, true on OK.
    std::function<bool(HostInfo& host, const QString& caption)> editHostDialog;

    // How a cell of entry `row` is edited: a number (scene, screen) or one of the choices,
    // with what the entry holds now.
    struct LinkCellEditor {
        bool number = false;
        QStringList choices;
        QString current;
        int maximum = 0;
        int value = 0;
    };
    LinkCellEditor linkCellEditor(int row, int column) const;
    // Stores what the operator chose in a cell (a choice's text, or the number as text).
    void commitLinkCell(int row, int column, const QString& value);

private:
    // Runs the context's login with the dialog disabled; `then` once it answered, while the
    // dialog exists.
    void loginThen(const HostInfo& host, std::function<void(const AlarmRuntime::LoginResult&)> then);
    void buildUi();
    void fillFromConfig();
    void refreshLinkRow(int row);
    QTreeWidgetItem* newLinkItem();
    // A device's key in deviceTexts_: its kind ("IPC", "INPUT") and address or input.
    static QString deviceKey(const QString& kind, const QString& address);
    void refreshHostRow(int row);
    QWidget* buildGeneralTab();
    QWidget* buildAlarmTab();
    QWidget* buildSmsTab();
    void onAddHost();
    void onEditHost();
    void onDeleteHosts();
    void onDeleteLinks();
    void onMailTest();
    void onListen();
    void showFlags(int row);
    int currentLinkRow() const;
    std::vector<int> selectedRows(QTreeWidget* tree) const;
    bool hostTaken(const HostInfo& host, int exceptRow, QString* name) const;

    AlarmConfig config_;  // the working copy of parameters
    AlarmConfig result_;
    AlarmDialogContext context_;
    bool loggingIn_ = false;
    std::vector<HostInfo> hostCopies_;
    std::vector<AlarmCfgItem> linkCopies_;
    // The device and plan columns' choices ("<无>" first) and the first text of each device
    // (by deviceKey) and plan (by Guid), made once from the context.
    QStringList deviceChoices_;
    QStringList planChoices_;
    QHash<QString, QString> deviceTexts_;
    QHash<QString, QString> planTexts_;
    SoundPlayer* sound_ = nullptr;

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* links_ = nullptr;
    QStyledItemDelegate* cells_ = nullptr;  // the entry list's cell editors
    QTreeWidget* hosts_ = nullptr;
    QRadioButton* jpg_ = nullptr;
    QRadioButton* bmp_ = nullptr;
    QButtonGroup* split_ = nullptr;
    QComboBox* aLog_ = nullptr;
    QComboBox* oLog_ = nullptr;
    QComboBox* sLog_ = nullptr;
    QCheckBox* playVoice_ = nullptr;
    QCheckBox* sendMail_ = nullptr;
    QCheckBox* capImg_ = nullptr;
    bool loadingFlags_ = false;
};

// The host dialog "添加设备" / "修改设备"; true on OK with the fields taken into `host`.
bool editAlarmHost(HostInfo& host, const QString& caption, QWidget* parent = nullptr);

// Shows the dialog modally; true when OK saved (config is then the saved configuration).
bool showAlarmConfigDialog(AlarmConfig& config, AlarmDialogContext context, QWidget* parent);

}  // namespace vx::alarms

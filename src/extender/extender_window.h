#pragma once
// "KM管理程序": the keyboard-mouse extender tool's window. The RX boxes on the left, the TX
// boxes on the right, kept current by discovery, a status check of every listed box every
// 20 s (pool tasks) and offline reports; all changes go through the list model, which a
// timer applies one record per tick. The popup menus of the lists run the box commands: the
// single-box ones as jobs off the window's thread (a second command to a box whose request
// runs is refused with the reason; other boxes are asked at once), the multi-box link and
// cancel as pool tasks. Factory reset,
// network settings and links need the administrator right, and so does "盒子帐户…", where the
// account the console logs in to the boxes with is entered (the window says so while there
// is none).

#include "extender/box_accounts.h"
#include "extender/box_discovery.h"
#include "extender/box_jobs.h"
#include "extender/box_tasks.h"
#include "extender/extender_model.h"
#include "extender/extender_settings.h"
#include "extender/tftp_server.h"
#include "foundation/ui/cn_translate_form.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::extender {

struct ExtenderWindowOptions {
    ExtenderSettings settings;
    // Whether the current user is an administrator; a refusal is shown by the function.
    // Unset: the console's current user decides.
    std::function<bool(QWidget*)> isAdmin;
    // Opens the communications monitor (unset: the action does nothing visible).
    std::function<void(QWidget*)> showMonitor;
    // The firmware file to upgrade with ("" when cancelled). Unset: a file dialog.
    std::function<QString(QWidget*)> chooseFirmware;
    // Runs a modal dialog and gives its result. Unset: exec().
    std::function<int(QDialog&)> runDialog;
    // Stores the box account the operator entered; false when it could not be. Unset:
    // storeBoxAccount (the console's settings).
    std::function<bool(const QString& user, const QString& password)> storeAccount;
};

class ExtenderWindow : public CnTranslateForm {
    Q_OBJECT
public:
    explicit ExtenderWindow(ExtenderWindowOptions options, QWidget* parent = nullptr);
    ~ExtenderWindow() override;

    ExtenderModel& model() { return model_; }
    BoxJobs& jobs() { return *jobs_; }
    BoxTaskPool& tasks() { return *tasks_; }
    BoxDiscovery& discovery() { return *discovery_; }
    LoginAccounts& loginAccounts() { return accounts_; }
    TftpServer* tftpServer() { return tftp_.get(); }
    QString statusText() const;

    // The focused row of a list (-1: none); the commands act on it.
    int focusedRow(int deviceType) const;
    void setFocusedRow(int deviceType, int row);
    // The menu of a list as it would open now (nullptr while discovery runs).
    QMenu* menuFor(int deviceType);

    // Commands of the menus.
    void factoryReset(int deviceType);
    void generalConfig(int deviceType);
    void netParams(int deviceType);
    void boxUsers();
    void businessStatus(int deviceType);
    void versions(int deviceType);
    void linkBusiness();
    void cancelBusiness();
    void upgrade(int deviceType);
    void checkAll();
    void invertChecks();
    void showMonitor();
    // "盒子帐户…": the account the console logs in to the boxes with (administrators).
    void setBoxAccount();

    QTreeWidget* rxList = nullptr;
    QTreeWidget* txList = nullptr;
    QLineEdit* rxFilter = nullptr;
    QLineEdit* txFilter = nullptr;
    QPushButton* btnAccount = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void refreshLists();
    void refreshFlags();
    void onStatusTick();
    void onApplyTick();
    const BoxRecord* focusedBox(int deviceType) const;
    // The MAC of the box a list item shows now ("" for none).
    QString macOfItem(int deviceType, QTreeWidgetItem* item) const;
    QString focusedAddress(int deviceType) const;
    QString kindText(int deviceType) const;
    bool admin();
    // False, with the reason on the status line, while a request to one of the boxes runs.
    bool boxFree(const QStringList& addresses) const;
    int runDialog(QDialog& dialog);
    bool ensureTftp();
    void upgradeProgress(const QString& hardId, int code);
    void linkChecked(const BoxRecord& rx, const LoginAccount& account);
    // A link or cancel command over the checked boxes: its reports are summed up in the
    // status bar (done, succeeded, failed, the last failure), none overwrites another.
    void startBatch(int count);
    void onActionDone(const QString& ip, bool ok, const QString& text);

    ExtenderWindowOptions options_;
    ExtenderModel model_;
    std::unique_ptr<BoxJobs> jobs_;
    std::unique_ptr<BoxTaskPool> tasks_;
    std::unique_ptr<BoxDiscovery> discovery_;
    std::unique_ptr<TftpServer> tftp_;
    LoginAccounts accounts_;
    BoxUserStore users_;
    QTimer applyTimer_;
    QTimer statusTimer_;
    QElapsedTimer clock_;
    QMenu* rxMenu_ = nullptr;
    QMenu* txMenu_ = nullptr;
    QList<QAction*> txSingleActions_;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* discoveryLamp_ = nullptr;
    QLabel* queryLamp_ = nullptr;
    bool closing_ = false;
    struct Batch {
        int total = 0, succeeded = 0, failed = 0;
        QString lastFailure;  // "<address> <why>"
    } batch_;
    // The focused box of each list, by MAC ("" when none).
    QString txFocusMac_, rxFocusMac_;
};

// Shows the window modally and frees it; true only when it closed with OK (it never does).
bool showExtenderWindow(ExtenderWindowOptions options, QWidget* parent);

}  // namespace vx::extender

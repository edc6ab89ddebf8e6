#pragma once
// Binds the main window's settings and tool launchers: each checks the user's rights first,
// opens the dialog or window of its feature through the feature's service (which answers
// "not available" until the feature is part of the build) and refreshes what the dialog may
// have changed: communication, system settings, web control service, maps, power
// controller, users, device information, data sync, the extender tool, the communications
// monitor, backup and restore (with the restart after a restore), and the keyboard-only
// switches.

#include "foundation/settings/com_type.h"
#include "main/launch/restart.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

namespace vx {

class BackupService;
class ControllerDialogs;
class MainWindow;
class WindowUiState;

class WindowLaunchers : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> reconnect;
        std::function<bool()> hasGroups;
        // Asks whether the controller can give a hardware snapshot for a backup package;
        // the answer comes later on the window's thread.
        std::function<void(std::function<void(bool possible)> done)> snapshotPossible;
        // File dialogs of the backup packages ("" when cancelled).
        std::function<QString()> chooseBackupFile;
        std::function<QString()> chooseRestoreFile;
        // The restart after a restore.
        std::function<void(const RestartSteps&)> restart;
    };

    WindowLaunchers(MainWindow& window, Hooks hooks = {});
    ~WindowLaunchers() override;

    void setupCom();
    void systemSet();
    void webServer();
    void setupMap();
    // "地图": the picture map in use mode.
    void showMap();
    void setupTimeSchedule();
    void setupUser();
    void deviceInfo();
    void dataSync();
    // A user switch closes the communications monitor and the sync window the user before
    // left open (entries of the switch's inventory).
    void followUserSwitches(WindowUiState& ui);
    void advancedSync();
    void extenderTool();
    // The communications monitor (administrators only: frames can show log-in fields even
    // masked, and a typed frame goes to any device); its "停止查询" stops the input-status poll
    // and a cleared box restarts it. A frame is sent only while an administrator is logged in;
    // for anyone else the list shows it refused, with the reason.
    void monitor();
    // What the monitor uses for frames typed for a display-wall link kind: the display
    // walls' runtimes (1 sent, 0 not, nothing without a runtime for the kind). Unset, no
    // wall answers.
    void setWallSender(std::function<std::optional<int>(ComType, const QByteArray&)> send) {
        wallSender_ = std::move(send);
    }
    void f2();
    // Backup and restore: the window is disabled with a wait cursor while the controller is
    // asked or the package is written or restored (its snapshot read or sent later).
    void backup();
    void restore();
    // The actions whose handlers these are.
    const QStringList& wiredActions() const { return wired_; }

private:
    // The service, or null after saying it is not part of this build.
    ControllerDialogs* controllerDialogs();
    BackupService* backupService();
    void wire(const char* name, std::function<void()> handler);
    RestartSteps restartSteps();
    void backupWith(bool snapshotPossible);
    QString lastBackupError();
    void beginWait();
    void endWait();

    MainWindow& window_;
    Hooks hooks_;
    std::function<std::optional<int>(ComType, const QByteArray&)> wallSender_;
    QStringList wired_;
    int waiting_ = 0;  // controller or package work under way
};

// The filter of the backup file dialogs.
QString backupFileFilter();

}  // namespace vx

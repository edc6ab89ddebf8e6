#pragma once
// Backup of the whole configuration into one ".daved" package and its restore.
//
// Contents (flags): 1 project settings, 2 user data (with the scene files, the scene layouts
// and pictures and the console's own settings store as "UserReg.reg"), 4 the controller
// snapshot "SysRomInit.dat".
//
// Stored names: "\name" lives in the program folder, "|name" in the device folder, a bare
// name in the configuration folder, except the scene files (scene folder) and the scene
// layouts and pictures (the device folder's "Sights"), which are stored by their bare names.
//
// A restore reads and checks the whole package first, writes every file into a temporary
// folder and only then moves them into place; a package that is not whole, or a file that
// cannot be written, leaves every previous file as it was. Names from the package become
// paths only as list entries or as checked bare names, so nothing is written outside the
// data root.

#include "backup/ctrl_snapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <optional>

namespace vx::backup {

namespace content {
inline constexpr int kProject = 1;
inline constexpr int kUserData = 2;
inline constexpr int kCtrlData = 4;
inline constexpr int kAll = 7;
}  // namespace content

const QStringList& projectFiles();
const QStringList& userDataFiles();
const QStringList& ctrlDataFiles();

struct BackupFolders {
    QString program;  // the data root
    QString config;   // program + "Config"
    QString data;     // the device folder
    QString scene;    // program + "Scene"
    QString sights;   // data + "Sights"
    // The folders of the current data root and device.
    static BackupFolders current();
    // The file a stored list name stands for.
    QString pathOfListName(const QString& name) const;
};

// What backup and restore need of the controller and the settings store. Any member may be
// empty: the step then does nothing (a snapshot that needs the controller then fails). The
// controller's steps finish later: each gets a `done` that runs on the window's thread once
// the controller answered or gave up (a peer may also call it before it returns).
struct BackupPeers {
    // Reads the snapshot from the controller (combinations and output map); nothing on failure.
    std::function<void(std::function<void(std::optional<CtrlSnapshot>)> done)> readSnapshot;
    std::function<void(const CtrlSnapshot&, std::function<void(SnapshotSend)> done)> sendSnapshot;
    // Rebuilds one stored scene in the controller from a layout file; an empty text on
    // success, else the reason.
    std::function<void(int ctrlGroup, int scene, const QString& layoutFile,
                       std::function<void(QString problem)> done)>
        rebuildScene;
    // The settings store as "UserReg.reg" text, and its import.
    std::function<QByteArray()> exportSettings;
    std::function<void(const QByteArray&)> importSettings;
};

struct BackupResult {
    bool ok = false;
    QString error;  // why it failed
};

struct RestoreResult {
    bool ok = false;
    QString error;         // why it failed
    QStringList warnings;  // records skipped for their names, scenes not rebuilt
    QStringList written;   // the files put in place
};

// The worker backup and restore do their disk work on (the package read and written, a
// restore's files checked and placed), one task after another. Its end stops it: a package
// being written is dropped (the target stays as it was), a restore whose files are not yet
// being placed places none, one placing them places them all; no completion runs after the
// end, which waits for the task under way.
class DiskJobs : public QObject {
public:
    explicit DiskJobs(QObject* parent = nullptr);
    ~DiskJobs() override;
    // `work` runs on the worker with the stop flag; what it returns runs afterwards on this
    // object's thread (may be empty).
    void run(std::function<std::function<void()>(const std::atomic<bool>& stop)> work);
    // Tasks asked and not yet finished.
    int pending() const { return pending_; }
    // Tests: runs on the worker before each task, with the stop flag (a slow disk).
    std::function<void(const std::atomic<bool>& stop)> beforeTask;

private:
    std::atomic<bool> stop_{false};
    int pending_ = 0;
    QThreadPool pool_;
};

class BackupUtils {
public:
    BackupUtils(BackupFolders folders, BackupPeers peers);

    // Runs on the window's thread (also when the disk work runs on `disk`).
    std::function<void(int percent)> onProgress;
    // Where the disk work runs; none: in the call, on the calling thread. With a worker the
    // window's thread only starts the work and gets the completion (and the controller's
    // steps in between); the peers' settings export and import run on the worker.
    DiskJobs* disk = nullptr;

    // Fails for flags 0, a snapshot that cannot be read, or a file that cannot be written;
    // nothing is written to `fileName` then. A snapshot the device folder does not hold yet
    // is read from the controller first. `done` runs once: at once when the controller is
    // not needed, else after its answer; this object need not outlive the call.
    void backupToFile(int flags, const QString& fileName,
                      std::function<void(const BackupResult&)> done) const;
    // The package's content flags (bits 0..2), nothing for a file that is not a package.
    static std::optional<int> readBackupFlags(const QString& fileName);
    // The files are placed at once; the snapshot (flag 4) is then sent to the controller and
    // the stored scenes rebuilt, and `done` runs after that (at once without flag 4).
    void restoreFromFile(int flags, const QString& fileName,
                         std::function<void(const RestoreResult&)> done) const;

private:
    struct Placed;
    struct BackupStep;
    void progress(int p) const;
    // Runs `work` on the disk worker (or at once without one) and `then` with its result on
    // the calling thread.
    template <class R>
    void onDisk(std::function<R(const std::atomic<bool>& stop)> work,
                std::function<void(R)> then) const;
    BackupStep backupOnDisk(int flags, const QString& fileName,
                            const std::optional<CtrlSnapshot>& snapshot,
                            const std::atomic<bool>& stop) const;
    BackupResult writePackage(int flags, const QString& fileName,
                              const std::atomic<bool>& stop) const;
    Placed placeRestore(int flags, const QString& fileName, const std::atomic<bool>& stop) const;
    void finishRestore(Placed placed, std::function<void(const RestoreResult&)> done) const;

    BackupFolders folders_;
    BackupPeers peers_;
};

// A sights layout name "<group>.<scene>.dat": both numbers read as numbers; nothing when
// either is not a number.
struct SightsName {
    int group = 0;
    int scene = 0;
};
std::optional<SightsName> parseSightsName(const QString& fileName);

// The scene numbers of a group's scene index in the device folder's "Config.ini".
QStringList sceneIndexNames(const QString& deviceConfigIni, int group);

// The standard peers: the console's settings store, and the controller through the device
// manager's worker (getDeviceMagr().jobs()): the reads and sends run there and their
// completions come back on the window's thread while `receiver` (when given) exists. Scene
// layouts become window commands through `sceneToCommands` on the window's thread.
BackupPeers devicePeers(std::function<QStringList(const QString& layoutFile)> sceneToCommands,
                        QObject* receiver = nullptr);

// The controller sequences of the standard peers, on any channel: the snapshot read (the
// configuration query, then the combinations and the output map) and one scene's rebuild
// from its window commands.
std::optional<CtrlSnapshot> readSnapshotFromDevice(ControllerChannel& channel);
QString rebuildSceneOnDevice(ControllerChannel& channel, int ctrlGroup, int scene,
                             const QStringList& commands);

}  // namespace vx::backup

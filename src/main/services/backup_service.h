#pragma once
// Backup packages of the whole configuration, their restore, and data sync between two
// consoles. The packages come with the backup feature; until then UnavailableBackupService
// reports every operation as not done and shows nothing.

#include "backup/sync_package.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace vx {

// Content flags of a package and of a restore.
namespace backup_content {
inline constexpr int kProjectSettings = 1;
inline constexpr int kUserData = 2;
inline constexpr int kHardwareSnapshot = 4;
}  // namespace backup_content

class BackupService {
public:
    virtual ~BackupService() = default;

    virtual bool available() const = 0;

    // Progress 0..100 of a running backup or restore.
    virtual void setProgressHandler(std::function<void(int percent)> handler) = 0;
    virtual bool backupToFile(int flags, const QString& fileName) = 0;
    // Nullopt when the file is not a backup package.
    virtual std::optional<int> readBackupFlags(const QString& fileName) = 0;
    virtual bool restoreFromFile(int flags, const QString& fileName) = 0;
    // The same with the controller's part (the hardware snapshot's read or send, the stored
    // scenes' rebuild) finished later: `done(ok)` runs on the window's thread when all is
    // over (lastError() and lastWarnings() then tell the rest); the window never waits for
    // the controller. Without a controller part it may run before the call returns.
    virtual void backupToFileLater(int flags, const QString& fileName,
                                   std::function<void(bool ok)> done) {
        done(backupToFile(flags, fileName));
    }
    virtual void restoreFromFileLater(int flags, const QString& fileName,
                                      std::function<void(bool ok)> done) {
        done(restoreFromFile(flags, fileName));
    }
    // Why the last backup or restore failed (may be empty), and what the last restore
    // skipped.
    virtual QString lastError() const { return {}; }
    virtual QStringList lastWarnings() const { return {}; }
    // The backup contents dialog; true on OK with the chosen flags.
    virtual bool editBackupContents(int& flags, bool snapshotPossible, bool restoreMode,
                                    QWidget* parent) = 0;
    // Opens the data sync window (not modal).
    virtual void showDataSyncForm(QWidget* parent) = 0;
    // Closes the data sync window when it is open (the user who opened it is gone).
    virtual void closeDataSyncForm() {}
    // Opens the advanced (HTTP) data sync dialog with the peer's address; true on close
    // with the edited address.
    // `gatherNames` gives the names the sync text files carry.
    virtual bool showDataSync2Form(bool groupMode, QString& remoteIP,
                                   std::function<backup::SyncTextData()> gatherNames,
                                   QWidget* parent) {
        return false;
    }
    // How a sync that restored a package restarts the console.
    virtual void setRestartHandler(std::function<void()> restart) {}
};

class UnavailableBackupService final : public BackupService {
public:
    bool available() const override { return false; }
    void setProgressHandler(std::function<void(int)>) override {}
    bool backupToFile(int, const QString&) override { return false; }
    std::optional<int> readBackupFlags(const QString&) override { return std::nullopt; }
    bool restoreFromFile(int, const QString&) override { return false; }
    bool editBackupContents(int&, bool, bool, QWidget*) override { return false; }
    void showDataSyncForm(QWidget*) override {}
};

}  // namespace vx

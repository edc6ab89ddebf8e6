#include "main/services/package_backup.h"

#include "backup/backup_cfg_form.h"
#include "backup/backup_utils.h"
#include "backup/data_sync2_form.h"
#include "backup/data_sync_form.h"
#include "backup/staged_files.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/security_settings.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include "main/services/main_services.h"
#include "scenes/scene_files.h"

namespace vx {
namespace {

class PackageBackupService final : public BackupService {
public:
    PackageBackupService() {
        // What a restore stopped half-way (a console killed or a power cut) left in the data
        // root's staging folder: up to a whole package. A restore that runs keeps its own.
        const QString temp = appFile(QStringLiteral("temp"));
        disk_.run([temp](const std::atomic<bool>& stop) -> std::function<void()> {
            const int removed = backup::removeStaleStagingFolders(temp, &stop);
            if (removed == 0)
                return {};
            return [temp, removed] {
                debugLog(QStringLiteral("Restore"),
                         QStringLiteral("removed %1 staging folder(s) a stopped restore left in %2")
                             .arg(removed)
                             .arg(temp));
            };
        });
    }
    ~PackageBackupService() override {
        // The sync window's hooks lead into this service, so the window goes first; a pack
        // or restore it started ends with the disk worker (a member) and reports to nobody.
        delete syncForm_.data();
    }
    bool available() const override { return true; }
    void setProgressHandler(std::function<void(int)> handler) override {
        progress_ = std::move(handler);
    }
    // The synchronous forms serve content without the controller snapshot (data sync, the
    // edition's own package); the snapshot is exchanged through the completion forms.
    bool backupToFile(int flags, const QString& fileName) override {
        if (flags & backup::content::kCtrlData) {
            lastError_ = withoutCompletion();
            return false;
        }
        // In the call: no worker, no controller.
        bool ok = false;
        makeUtils().backupToFile(flags, fileName, [this, &ok](const backup::BackupResult& r) {
            lastError_ = r.error;
            ok = r.ok;
        });
        return ok;
    }
    void backupToFileLater(int flags, const QString& fileName,
                           std::function<void(bool ok)> done) override {
        makeUtils(&disk_).backupToFile(flags, fileName,
                                 [this, done = std::move(done)](const backup::BackupResult& r) {
                                     lastError_ = r.error;
                                     done(r.ok);
                                 });
    }
    std::optional<int> readBackupFlags(const QString& fileName) override {
        return backup::BackupUtils::readBackupFlags(fileName);
    }
    bool restoreFromFile(int flags, const QString& fileName) override {
        if (flags & backup::content::kCtrlData) {
            lastError_ = withoutCompletion();
            return false;
        }
        bool ok = false;
        makeUtils().restoreFromFile(flags, fileName, [this, &ok](const backup::RestoreResult& r) {
            noteRestore(r);
            ok = r.ok;
        });
        return ok;
    }
    void restoreFromFileLater(int flags, const QString& fileName,
                              std::function<void(bool ok)> done) override {
        makeUtils(&disk_).restoreFromFile(
            flags, fileName, [this, done = std::move(done)](const backup::RestoreResult& r) {
                noteRestore(r);
                done(r.ok);
            });
    }
    QString lastError() const override { return lastError_; }
    QStringList lastWarnings() const override { return lastWarnings_; }
    bool editBackupContents(int& flags, bool snapshotPossible, bool restoreMode,
                            QWidget* parent) override {
        return backup::editBackupContents(flags, snapshotPossible, restoreMode, parent);
    }
    void showDataSyncForm(QWidget* parent) override;
    void closeDataSyncForm() override {
        if (syncForm_)
            syncForm_->close();
    }
    void setRestartHandler(std::function<void()> restart) override { restart_ = std::move(restart); }
    bool showDataSync2Form(bool groupMode, QString& remoteIP,
                           std::function<backup::SyncTextData()> gatherNames,
                           QWidget* parent) override {
        backup::Sync2Hooks h;
        h.gatherTexts = std::move(gatherNames);
        h.saveUsers = [] { return userMgr().save(); };
        h.restart = [this] {
            if (restart_)
                restart_();
        };
        h.secret = loadSecuritySettings().syncSecret;
        h.folders = backup::SyncFolders::current();
        h.disk = &disk_;
        h.throttle = syncThrottle_;
        return backup::showDataSync2Form(std::move(h), groupMode, remoteIP, parent);
    }

private:
    void noteRestore(const backup::RestoreResult& r) {
        lastError_ = r.error;
        lastWarnings_ = r.warnings;
        for (const QString& w : r.warnings)
            debugLog(QStringLiteral("Restore"), w);
    }
    static QString withoutCompletion() {
        return QStringLiteral("the controller snapshot is exchanged only with a completion");
    }
    // The controller's completions run while this service exists; with `disk` the files are
    // read and written on that worker (the completion forms), else in the call.
    backup::BackupUtils makeUtils(backup::DiskJobs* disk = nullptr) {
        backup::BackupUtils utils(backup::BackupFolders::current(),
                                  backup::devicePeers(
                                      [](const QString& file) {
                                          return SceneLayoutFiles::sceneFileToCmdList(file);
                                      },
                                      &alive_));
        utils.onProgress = progress_;
        utils.disk = disk;
        return utils;
    }

    backup::SyncHooks syncHooks(const QString& packageName, const QString& fetchName) {
        backup::SyncHooks h;
        h.secret = loadSecuritySettings().syncSecret;
        h.packagePath = appFile(QStringLiteral("temp/") + packageName);
        h.fetchPath = appFile(QStringLiteral("temp/") + fetchName);
        h.throttle = syncThrottle_;
        h.restart = [this] {
            if (restart_)
                restart_();
        };
        return h;
    }

    QObject alive_;
    // One record of wrong sync secrets for both syncs while the console runs: a caller gains
    // nothing by taking turns or by waiting for a window to be closed and opened again.
    std::shared_ptr<net::FailureThrottle> syncThrottle_ = std::make_shared<net::FailureThrottle>();
    // Backup and restore packages are read and written here; the service's end stops it
    // (a package half written is dropped, a restore not placing its files yet places none).
    backup::DiskJobs disk_;
    std::function<void(int)> progress_;
    std::function<void()> restart_;
    QPointer<backup::DataSyncForm> syncForm_;
    QString lastError_;
    QStringList lastWarnings_;
};

void PackageBackupService::showDataSyncForm(QWidget* parent) {
    if (syncForm_) {
        syncForm_->raise();
        syncForm_->activateWindow();
        return;
    }
    backup::SyncHooks h = syncHooks(QStringLiteral("syncdata.dat"), QStringLiteral("syncfetch.dat"));
    // Sync packages hold no controller snapshot: their backup and restore are disk work only,
    // done on the disk worker; the window gets their end.
    // The sync hands this console's accounts and settings out and replaces them: the right
    // is checked again each time, whoever the user is by then.
    h.pack = [this](const QString& file, backup::SyncStepDone done) {
        if (!mayUse(QStringLiteral("btnDataSync"), currentUserRights()).value_or(false)) {
            done(false, rightsErrorText());
            return;
        }
        makeUtils(&disk_).backupToFile(
            backup::content::kProject | backup::content::kUserData, file,
            [done = std::move(done)](const backup::BackupResult& r) { done(r.ok, r.error); });
    };
    h.restore = [this](const QString& file, backup::SyncStepDone done) {
        if (!mayUse(QStringLiteral("btnDataSync"), currentUserRights()).value_or(false)) {
            done(false, rightsErrorText());
            return;
        }
        makeUtils(&disk_).restoreFromFile(
            backup::content::kProject | backup::content::kUserData, file,
            [this, file, done = std::move(done)](const backup::RestoreResult& r) {
                for (const QString& w : r.warnings)
                    debugLog(QStringLiteral("Restore"), w);
                if (!r.ok) {
                    done(false, r.error);
                    return;
                }
                // The fetched package goes on the worker too: a large file takes its time.
                disk_.run([file, done](const std::atomic<bool>&) -> std::function<void()> {
                    QFile::remove(file);
                    return [done] { done(true, {}); };
                });
            });
    };
    auto* form = new backup::DataSyncForm(std::move(h), parent);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlag(Qt::Window);
    form->setModal(false);
    syncForm_ = form;
    form->show();
}

}  // namespace

void addPackageBackup(MainServices& services) {
    if (!services.backup)
        services.backup = std::make_unique<PackageBackupService>();
}

}  // namespace vx

#include "main/services/package_backup.h"

#include "backup/backup_cfg_form.h"
#include "backup/backup_utils.h"
#include "backup/data_sync2_form.h"
#include "backup/data_sync_form.h"
#include "foundation/users/user_mgr.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/security_settings.h"

#include <QPointer>
#include "main/services/main_services.h"
#include "scenes/scene_files.h"

namespace vx {
namespace {

class PackageBackupService final : public BackupService {
public:
    bool available() const override { return true; }
    void setProgressHandler(std::function<void(int)> handler) override {
        progress_ = std::move(handler);
    }
    bool backupToFile(int flags, const QString& fileName) override {
        backup::BackupUtils utils = makeUtils();
        const bool ok = utils.backupToFile(flags, fileName);
        lastError_ = utils.lastError();
        return ok;
    }
    std::optional<int> readBackupFlags(const QString& fileName) override {
        return backup::BackupUtils::readBackupFlags(fileName);
    }
    bool restoreFromFile(int flags, const QString& fileName) override {
        const backup::RestoreResult r = makeUtils().restoreFromFile(flags, fileName);
        lastError_ = r.error;
        lastWarnings_ = r.warnings;
        for (const QString& w : r.warnings)
            debugLog(QStringLiteral("Restore"), w);
        return r.ok;
    }
    QString lastError() const override { return lastError_; }
    QStringList lastWarnings() const override { return lastWarnings_; }
    bool editBackupContents(int& flags, bool snapshotPossible, bool restoreMode,
                            QWidget* parent) override {
        return backup::editBackupContents(flags, snapshotPossible, restoreMode, parent);
    }
    void showDataSyncForm(QWidget* parent) override;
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
        return backup::showDataSync2Form(std::move(h), groupMode, remoteIP, parent);
    }

private:
    backup::BackupUtils makeUtils() {
        backup::BackupUtils utils(backup::BackupFolders::current(),
                                  backup::devicePeers([](const QString& file) {
                                      return SceneLayoutFiles::sceneFileToCmdList(file);
                                  }));
        utils.onProgress = progress_;
        return utils;
    }

    backup::SyncHooks syncHooks(const QString& packageName, const QString& fetchName) {
        backup::SyncHooks h;
        h.secret = loadSecuritySettings().syncSecret;
        h.packagePath = appFile(QStringLiteral("temp/") + packageName);
        h.fetchPath = appFile(QStringLiteral("temp/") + fetchName);
        h.restart = [this] {
            if (restart_)
                restart_();
        };
        return h;
    }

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
    h.pack = [this](const QString& file, QString* error) {
        backup::BackupUtils utils = makeUtils();
        const bool ok = utils.backupToFile(backup::content::kProject | backup::content::kUserData, file);
        if (!ok && error)
            *error = utils.lastError();
        return ok;
    };
    h.restore = [this](const QString& file, QString* error) {
        const backup::RestoreResult r =
            makeUtils().restoreFromFile(backup::content::kProject | backup::content::kUserData, file);
        if (!r.ok && error)
            *error = r.error;
        return r.ok;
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

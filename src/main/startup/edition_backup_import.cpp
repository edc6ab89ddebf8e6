/*
 * Hands the package held in an edition object to the backup service, which restores from a named
 * file, by way of a temporary file. The steps depend on each other: create the file exclusively,
 * write all bytes, close it, restore, then delete it. Each failure reason passes through one
 * lambda that logs it and also gives it to the caller; standard and other exceptions in these
 * steps become such reasons too.
 */
#include "main/startup/edition_backup_import.h"

#include "foundation/app/debug_log.h"
#include "foundation/config/oem_config.h"
#include "main/services/backup_service.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <exception>

namespace vx {
namespace {

// A name in the temporary folder made of a random number 0..2147483646 and ".bak", drawn
// again while such a file exists; the file is created exclusively so no other process can
// slip in between.
bool createPackageFile(QFile& file) {
    const QString folder = QDir::tempPath();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const quint32 n = QRandomGenerator::system()->bounded(2147483647u);
        file.setFileName(folder + u'/' + QString::number(n) + QStringLiteral(".bak"));
        if (file.exists())
            continue;
        // NewOnly makes the open fail if the name was taken since the check above, and the loop
        // then draws another. A folder that cannot be written to fails at each attempt, so the
        // limit of 1000 ends the loop.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
    }
    return false;
}

}  // namespace

bool importEditionBackup(const OEMConfig& edition, BackupService& backup, QString* why) {
    auto fail = [why](const QString& reason) {
        debugLog(QStringLiteral("AutoImport"), reason);
        if (why)
            *why = reason;
    };
    if (!edition.importBackupData || edition.backupData.isEmpty()) {
        fail(QStringLiteral("the edition holds no backup package to import"));
        return false;
    }
    // Declared outside the try block so that the clean-up below can reach it after an exception.
    QFile file;
    bool restored = false;
    try {
        if (!createPackageFile(file)) {
            fail(QStringLiteral("cannot make a temporary file in ") + QDir::tempPath());
        } else if (file.write(edition.backupData) != edition.backupData.size()) {
            file.close();
            fail(QStringLiteral("cannot write ") + file.fileName());
        } else {
            // Closing flushes buffered bytes to the disk before the service opens the file by
            // name.
            file.close();
            restored = backup.restoreFromFile(
                backup_content::kProjectSettings | backup_content::kUserData, file.fileName());
            if (!restored) {
                const QString error = backup.lastError();
                fail(QStringLiteral("the restore failed") +
                     (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
            }
        }
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    } catch (...) {
        fail(QStringLiteral("unknown error"));
    }
    if (!file.fileName().isEmpty()) {
        // After an exception the file may still be open; closing it again otherwise does nothing.
        file.close();
        file.remove();
    }
    return restored;
}

}  // namespace vx

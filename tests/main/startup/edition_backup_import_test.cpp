/*
 * Checks how importEditionBackup passes an edition's package bytes to a backup service by way of a
 * temporary file. A recording double takes the place of the service and reads that file during the
 * restore call, since the file is gone once the import has returned. The tests vary the switch,
 * the bytes and the way the restore ends, then compare the returned bool, the optional reason text
 * and what the double recorded.
 */
#include "main/startup/edition_backup_import.h"
#include "foundation/config/oem_config.h"
#include "main/services/backup_service.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace vx {
namespace {

// Records what it is asked to restore and what the package file held at that moment.
class RecordingBackup : public BackupService {
public:
    bool available() const override { return true; }
    void setProgressHandler(std::function<void(int)>) override {}
    bool backupToFile(int, const QString&) override { return false; }
    std::optional<int> readBackupFlags(const QString&) override { return std::nullopt; }
    bool restoreFromFile(int flags, const QString& fileName) override {
        // Counted and recorded before the throw below, so a restore that fails still shows up in
        // calls and lastFile.
        ++calls;
        lastFlags = flags;
        lastFile = fileName;
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly))
            content = f.readAll();
        if (fail)
            throw std::runtime_error("broken package");
        return result;
    }
    bool editBackupContents(int&, bool, bool, QWidget*) override { return false; }
    void showDataSyncForm(QWidget*) override {}

    int calls = 0;
    int lastFlags = 0;
    QString lastFile;
    QByteArray content;
    bool result = true;
    bool fail = false;
};

TEST(EditionBackupImport, RestoresProjectAndUserDataFromATemporaryPackage) {
    OEMConfig edition;
    edition.importBackupData = true;
    edition.backupData = QByteArrayLiteral("PACKAGE-BYTES");
    RecordingBackup backup;

    EXPECT_TRUE(importEditionBackup(edition, backup));
    EXPECT_EQ(backup.calls, 1);
    EXPECT_EQ(backup.lastFlags, 3);
    EXPECT_EQ(backup.content, QByteArrayLiteral("PACKAGE-BYTES"));
    EXPECT_TRUE(backup.lastFile.endsWith(QStringLiteral(".bak")));
    EXPECT_FALSE(QFileInfo::exists(backup.lastFile));  // deleted afterwards
}

TEST(EditionBackupImport, NothingHappensWithoutAPackageOrTheSwitch) {
    RecordingBackup backup;
    OEMConfig empty;
    empty.importBackupData = true;
    QString why;
    EXPECT_FALSE(importEditionBackup(empty, backup, &why));
    EXPECT_EQ(why, QStringLiteral("the edition holds no backup package to import"));
    // importBackupData stays at its default here: package bytes alone must not start a restore.
    OEMConfig switchedOff;
    switchedOff.backupData = QByteArrayLiteral("x");
    EXPECT_FALSE(importEditionBackup(switchedOff, backup));
    // Covers both attempts above, as they share one double.
    EXPECT_EQ(backup.calls, 0);
}

TEST(EditionBackupImport, ErrorsAreSwallowedAndTheFileRemoved) {
    OEMConfig edition;
    edition.importBackupData = true;
    edition.backupData = QByteArrayLiteral("x");
    RecordingBackup backup;
    backup.fail = true;
    QString why;
    EXPECT_FALSE(importEditionBackup(edition, backup, &why));
    EXPECT_EQ(why, QStringLiteral("broken package"));  // the reason, for the tool mode's end
    // The second round reuses the double but returns false instead of throwing, so the reason must
    // change from the exception's text to the general one.
    backup.fail = false;
    backup.result = false;
    EXPECT_FALSE(importEditionBackup(edition, backup, &why));
    EXPECT_EQ(why, QStringLiteral("the restore failed"));
    EXPECT_EQ(backup.calls, 2);
    // lastFile now holds the path from the second call, the one that returned false.
    EXPECT_FALSE(QFileInfo::exists(backup.lastFile));
}

TEST(EditionBackupImport, TheUnavailableServiceRestoresNothing) {
    OEMConfig edition;
    edition.importBackupData = true;
    edition.backupData = QByteArrayLiteral("x");
    UnavailableBackupService backup;
    EXPECT_FALSE(importEditionBackup(edition, backup));
}

}  // namespace
}  // namespace vx

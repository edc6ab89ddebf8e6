// Backup and restore with their disk work on the disk worker: the window's thread keeps
// turning while the disk is slow, the result and the progress come on the window's thread
// once the work is done, the package is the one written in the call byte for byte, and a
// worker ended mid-way leaves neither a half package nor half restored files.

#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/package.h"
#include "slow_disk.h"
#include "foundation/app/restored_files.h"
#include "foundation/settings/device_paths.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace vx::backup {
namespace {

class BackupWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentDeviceId(QString());
        clearFilesRestoredForTests();
        root_.write(QStringLiteral("Config/Resolution.ini"), "res");
        root_.write(QStringLiteral("Config/Config.ini"), "app config");
        root_.write(QStringLiteral("Scene/a.scd"), "scene a");
        root_.write(QStringLiteral("Back.png"), "picture");
    }
    void TearDown() override { clearFilesRestoredForTests(); }

    BackupPeers peers() {
        BackupPeers p;
        p.exportSettings = [] { return QByteArray("settings"); };
        p.importSettings = [this](const QByteArray& b) {
            std::lock_guard lock(importMutex_);
            imported_ = b;
        };
        return p;
    }
    QByteArray imported() {
        std::lock_guard lock(importMutex_);
        return imported_;
    }
    // A package of the current files, written in the call.
    QString packageNow(const QString& name) {
        const QString file = pkgDir_.filePath(name);
        std::optional<BackupResult> r;
        BackupUtils(BackupFolders::current(), peers()).backupToFile(3, file, [&](const BackupResult& b) { r = b; });
        EXPECT_TRUE(r && r->ok);
        return file;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    test::TempDataRoot root_;
    QTemporaryDir pkgDir_;
    std::mutex importMutex_;
    QByteArray imported_;
};

TEST_F(BackupWorkerTest, TheDiskWorkRunsAsideWhileTheWindowTurns) {
    const QString reference = packageNow(QStringLiteral("reference.daved"));
    QByteArray damaged = bytesOf(reference);
    damaged.truncate(damaged.size() - 3);
    const QString damagedFile = pkgDir_.filePath(QStringLiteral("damaged.daved"));
    {
        QFile f(damagedFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    enum class Kind { Backup, Restore };
    const struct {
        const char* name;
        Kind kind;
        QString package;
        bool ok;
        QByteArray resolutionAfter;  // Config/Resolution.ini once done
    } cases[] = {
        {"backup", Kind::Backup, pkgDir_.filePath(QStringLiteral("aside.daved")), true, "res"},
        {"restore", Kind::Restore, reference, true, "res"},
        {"restore of a damaged package", Kind::Restore, damagedFile, false, "changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearFilesRestoredForTests();
        if (c.kind == Kind::Restore)
            root_.write(QStringLiteral("Config/Resolution.ini"), "changed");
        DiskJobs disk;
        SlowDisk slow;
        slow.attach(disk);
        BackupUtils utils(BackupFolders::current(), peers());
        utils.disk = &disk;
        QList<int> progress;
        bool progressOnWindow = true;
        utils.onProgress = [&](int p) {
            progress << p;
            progressOnWindow = progressOnWindow && QThread::currentThread() == disk.thread();
        };
        std::optional<bool> ok;
        QString error;
        QThread* toldOn = nullptr;
        if (c.kind == Kind::Backup) {
            utils.backupToFile(3, c.package, [&](const BackupResult& r) {
                ok = r.ok;
                error = r.error;
                toldOn = QThread::currentThread();
            });
        } else {
            utils.restoreFromFile(3, c.package, [&](const RestoreResult& r) {
                ok = r.ok;
                error = r.error;
                toldOn = QThread::currentThread();
            });
        }
        ASSERT_TRUE(vx::test::pumpUntil([&] { return slow.entered(); }, 10000));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        ASSERT_TRUE(vx::test::pumpUntil([&] { return ticks >= 3; }, 10000));
        // The disk is slow: the window turns, nothing is told, and a restore under way
        // keeps the console's saves off the files.
        EXPECT_FALSE(ok);
        EXPECT_EQ(disk.pending(), 1);
        EXPECT_NE(slow.workerThread(), QThread::currentThread());
        EXPECT_EQ(filesRestored(), c.kind == Kind::Restore);
        slow.open();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return ok.has_value(); }, 30000));
        EXPECT_EQ(*ok, c.ok) << error.toStdString();
        EXPECT_EQ(toldOn, QThread::currentThread());
        EXPECT_TRUE(progressOnWindow);
        EXPECT_EQ(disk.pending(), 0);
        EXPECT_EQ(root_.read(QStringLiteral("Config/Resolution.ini")), c.resolutionAfter);
        if (c.kind == Kind::Backup) {
            EXPECT_EQ(bytesOf(c.package), bytesOf(reference));
            EXPECT_EQ(progress, (QList<int>{0, 1, 2, 100}));
        } else if (c.ok) {
            EXPECT_TRUE(filesRestored());
            EXPECT_EQ(imported(), "settings");
            EXPECT_EQ(progress, (QList<int>{0, 10, 60, 100}));
        } else {
            EXPECT_TRUE(error.startsWith(text("SBakDamaged").section(u'%', 0, 0)))
                << error.toStdString();
            EXPECT_FALSE(filesRestored());  // a failed restore leaves the console free to save
        }
    }
}

// The worker's end (the console closing) while the disk is slow: the backup leaves the
// target as it was, the restore places nothing, and no completion runs.
TEST_F(BackupWorkerTest, EndingTheWorkerMidWayLeavesNothingHalfDone) {
    const QString reference = packageNow(QStringLiteral("reference.daved"));
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "backup");
        clearFilesRestoredForTests();
        root_.write(QStringLiteral("Config/Resolution.ini"), "changed");
        const QString target = pkgDir_.filePath(QStringLiteral("old.daved"));
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the previous package");
        }
        auto disk = std::make_unique<DiskJobs>();
        SlowDisk slow;
        slow.attach(*disk);
        BackupUtils utils(BackupFolders::current(), peers());
        utils.disk = disk.get();
        int told = 0;
        if (restore)
            utils.restoreFromFile(3, reference, [&](const RestoreResult&) { ++told; });
        else
            utils.backupToFile(3, target, [&](const BackupResult&) { ++told; });
        ASSERT_TRUE(vx::test::pumpUntil([&] { return slow.entered(); }, 10000));
        disk.reset();  // the stop reaches the slow disk; the task ends at its next look
        vx::test::pumpUntil([] { return false; }, 100);  // anything posted would run now
        EXPECT_EQ(told, 0);
        EXPECT_EQ(bytesOf(target), "the previous package");
        EXPECT_EQ(root_.read(QStringLiteral("Config/Resolution.ini")), "changed");
        EXPECT_TRUE(imported().isEmpty());
        EXPECT_FALSE(filesRestored());
        EXPECT_TRUE(QDir(root_.file(QStringLiteral("temp")))
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                        .isEmpty());
        EXPECT_EQ(QDir(pkgDir_.path()).entryList(QDir::Files).size(), 2);  // no leftover
    }
}

}  // namespace
}  // namespace vx::backup

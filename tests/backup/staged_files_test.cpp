// The staging folders of a restore: one left by a restore that was stopped half-way (a
// console killed, a power cut) goes at the next start; one whose restore runs, in this
// console or another on the same data root, stays; nothing of another data root is touched.

#include "backup/staged_files.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace vx::backup {
namespace {

void putFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The "stage-*" folders of a staging parent, sorted.
QStringList stageFolders(const QString& parent) {
    QStringList out = QDir(parent).entryList({QStringLiteral("stage-*")},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return out;
}

// A stage folder as a stopped restore leaves it: staged files, a previous file moved aside,
// and (from a restore of this console) its free lock file.
void leaveStoppedRestore(const QString& folder, bool withLock) {
    putFile(folder + QStringLiteral("/0"), QByteArray(64 * 1024, 'a'));
    putFile(folder + QStringLiteral("/1"), "scenes");
    putFile(folder + QStringLiteral("/prev-0"), "previous");
    if (withLock)
        putFile(folder + QStringLiteral("/owner.lock"), QByteArray());
}

// The lock another console's restore holds on its folder (a lock of another open file, as
// another process has it).
class HeldStageLock {
public:
    explicit HeldStageLock(const QString& folder) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/owner.lock"));
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldStageLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

TEST(StagingFolders, OnlyTheStaleFoldersOfThisDataRootGo) {
    test::TempDataRoot root;
    QTemporaryDir otherRoot;
    ASSERT_TRUE(otherRoot.isValid());
    const QString temp = root.file(QStringLiteral("temp"));
    const QString otherTemp = otherRoot.filePath(QStringLiteral("temp"));

    leaveStoppedRestore(temp + QStringLiteral("/stage-Ab12Cd"), true);
    leaveStoppedRestore(temp + QStringLiteral("/stage-older1"), false);  // no lock file at all
    leaveStoppedRestore(temp + QStringLiteral("/stage-Live01"), true);
    HeldStageLock otherConsole(temp + QStringLiteral("/stage-Live01"));
    ASSERT_TRUE(otherConsole.held());
    leaveStoppedRestore(otherTemp + QStringLiteral("/stage-Other1"), true);
    // Not staging folders: kept whatever they hold.
    putFile(temp + QStringLiteral("/RestoreNotes.txt"), "a notice");
    putFile(temp + QStringLiteral("/syncdata.dat"), "a package");
    putFile(temp + QStringLiteral("/stage-file"), "a file, not a folder");
    putFile(temp + QStringLiteral("/keep/stage-inner/0"), "deeper");

    EXPECT_EQ(removeStaleStagingFolders(temp), 2);
    EXPECT_EQ(stageFolders(temp), QStringList{QStringLiteral("stage-Live01")});
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/stage-Live01/0")));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("/stage-Live01/prev-0")));
    EXPECT_TRUE(QFile::exists(otherTemp + QStringLiteral("/stage-Other1/0")));
    for (const char* kept : {"RestoreNotes.txt", "syncdata.dat", "stage-file", "keep/stage-inner/0"})
        EXPECT_TRUE(QFile::exists(temp + u'/' + QLatin1String(kept))) << kept;

    // No staging folder at all, or no temp folder: nothing to do.
    EXPECT_EQ(removeStaleStagingFolders(otherRoot.filePath(QStringLiteral("none"))), 0);
}

TEST(StagingFolders, TheFolderOfARestoreUnderWayInThisRunStays) {
    // A restore of this console that is placing its files: its copy from the package waits
    // on a pipe until the test lets it go on.
    test::TempDataRoot root;
    const QString temp = root.file(QStringLiteral("temp"));
    leaveStoppedRestore(temp + QStringLiteral("/stage-Dead01"), true);
    QTemporaryDir pipes;
    const QString fifo = pipes.filePath(QStringLiteral("package"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    root.write(QStringLiteral("Config/Config.ini"), "before");

    StagedFiles staged(temp);
    staged.add(root.file(QStringLiteral("Config/SysScene.ini")), "scenes");
    staged.addFromFile(root.file(QStringLiteral("Config/Config.ini")), fifo, 0, 5);
    std::atomic<bool> committed{false};
    std::atomic<bool> ended{false};
    std::thread restore([&] {
        committed = staged.commit();
        ended = true;
    });

    // Its folder appears with its first file in it (bounded wait, generous for a busy box).
    QString live;
    QElapsedTimer waited;
    waited.start();
    while (live.isEmpty() && waited.elapsed() < 30000) {
        for (const QString& name : stageFolders(temp))
            if (name != QStringLiteral("stage-Dead01") &&
                QFile::exists(temp + u'/' + name + QStringLiteral("/0")))
                live = name;
        if (live.isEmpty())
            QThread::msleep(10);
    }
    bool swept = false;
    if (!live.isEmpty()) {
        EXPECT_EQ(removeStaleStagingFolders(temp), 1);
        swept = true;
    }
    // The restore goes on either way: the pipe gives it its bytes once it reads it.
    QElapsedTimer feeding;
    feeding.start();
    while (!ended && feeding.elapsed() < 30000) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            EXPECT_EQ(::write(fd, "after", 5), 5);
            ::close(fd);
            break;
        }
        QThread::msleep(10);
    }
    restore.join();
    ASSERT_FALSE(live.isEmpty()) << "the restore made no staging folder";
    ASSERT_TRUE(swept);
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/stage-Dead01")));
    // The sweep left the live folder: the restore placed its files.
    EXPECT_TRUE(committed);
    EXPECT_EQ(root.read(QStringLiteral("Config/SysScene.ini")), "scenes");
    EXPECT_EQ(root.read(QStringLiteral("Config/Config.ini")), "after");
    EXPECT_TRUE(stageFolders(temp).isEmpty());
}

}  // namespace
}  // namespace vx::backup

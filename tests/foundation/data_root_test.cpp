#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"

#include "testsupport/file_size_limit.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace vx;

TEST(DataRoot, ResolvesNamesWithoutRegardToCase) {
    test::TempDataRoot root;
    root.write("config/setting.ini", "x");
    EXPECT_EQ(configFile("Setting.ini"), root.path() + "/config/setting.ini");
    EXPECT_EQ(appFile("Config\\Setting.ini"), root.path() + "/config/setting.ini");
    // A name that does not exist yet keeps its spelling below the existing folder.
    EXPECT_EQ(configFile("New.ini"), root.path() + "/config/New.ini");
    EXPECT_EQ(appFile("Other/X.dat"), root.path() + "/Other/X.dat");
}

TEST(DataRoot, BareNamesOnly) {
    for (const char* good : {"00-00-00-00", "Scene 1", "场景", "a.b"}) {
        EXPECT_TRUE(isBareName(QString::fromUtf8(good))) << good;
    }
    for (const char* bad : {"", ".", "..", "a/b", "..\\x", "C:x", "a\nb"}) {
        EXPECT_FALSE(isBareName(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_FALSE(isBareName(QString(256, u'a')));
}

TEST(FileIo, AtomicWriteAndDamagedFilesKeptAside) {
    test::TempDataRoot root;
    const QString p = root.file("Config/a.dat");
    ASSERT_TRUE(writeFileAtomic(p, "one"));
    ASSERT_TRUE(writeFileAtomic(p, "two"));
    EXPECT_EQ(readWholeFile(p), QByteArray("two"));
    EXPECT_EQ(readWholeFile(p, 2), std::nullopt);  // over the limit
    EXPECT_EQ(readWholeFile(root.file("nope")), std::nullopt);
    const QString aside = keepDamagedFileAside(p);
    EXPECT_FALSE(aside.isEmpty());
    EXPECT_FALSE(QFile::exists(p));
    EXPECT_EQ(readWholeFile(aside), QByteArray("two"));
}

// A whole-file read holds what the file holds: a read with a 256 MiB limit does not take
// 256 MiB; a file whose size is not known (a /proc file) is still read whole.
TEST(FileIo, WholeFileReadsTakeTheFilesSizeNotTheLimit) {
    test::TempDataRoot root;
    const QString p = root.file("Config/small.ini");
    ASSERT_TRUE(writeFileAtomic(p, QByteArray(1000, 'x')));
    const auto bytes = readWholeFile(p);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 1000);
    EXPECT_LT(bytes->capacity(), 64 * 1024);
    const auto proc = readWholeFile(QStringLiteral("/proc/self/status"), 1024 * 1024);
    ASSERT_TRUE(proc);
    EXPECT_TRUE(proc->contains("Name:"));
    EXPECT_EQ(readWholeFile(QStringLiteral("/proc/self/status"), 16), std::nullopt);
}

TEST(FileIo, OwnerOnlyFilesAreNeverReadableByOthers) {
    test::TempDataRoot root;
    constexpr int ownerOnly = 0600;
    const QString secret = root.file("Config/secret.dat");
    ASSERT_TRUE(writeFileAtomic(secret, "pw", FileAccess::OwnerOnly));
    EXPECT_EQ(test::fileMode(secret), ownerOnly);
    // An older file readable by everyone is narrowed by the next owner-only save.
    const QString older = root.file("Config/older.dat");
    ASSERT_TRUE(writeFileAtomic(older, "pw"));
    ASSERT_TRUE(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_EQ(test::fileMode(older), 0644);
    ASSERT_TRUE(writeFileAtomic(older, "pw2", FileAccess::OwnerOnly));
    EXPECT_EQ(test::fileMode(older), ownerOnly);
    EXPECT_EQ(readWholeFile(older), QByteArray("pw2"));
}

// A save that fails part-way (a full disk) keeps the previous file whole and leaves no
// temporary file beside it; a save into folders that do not exist yet makes them.
TEST(FileIo, FailedSaveKeepsThePreviousFileWhole) {
    test::TempDataRoot root;
    const QString p = root.file("Config/Setting.ini");
    ASSERT_TRUE(writeFileAtomic(p, "previous"));
    const QStringList before = QDir(root.file("Config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray big(256 * 1024, 'n');
    bool saved = true;
    {
        test::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.active());
        saved = writeFileAtomic(p, big);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readWholeFile(p), QByteArray("previous"));
    EXPECT_EQ(QDir(root.file("Config")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    ASSERT_TRUE(writeFileAtomic(p, big));
    EXPECT_EQ(readWholeFile(p), big);
    const QString deep = root.file("Scene/Sights/1/1.dat");
    ASSERT_TRUE(writeFileAtomic(deep, "layout"));
    EXPECT_EQ(readWholeFile(deep), QByteArray("layout"));
    EXPECT_FALSE(writeFileAtomic(QString(), "no name"));
}

// Bytes held in a buffer that cannot reach the disk are a failure, not a success.
TEST(FileIo, FlushToDiskReportsWhatCannotBeWritten) {
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    ASSERT_EQ(full.write("buffered"), 8);  // only into the buffer so far
    EXPECT_FALSE(flushToDisk(full));
    test::TempDataRoot root;
    QFile ok(root.file("a.dat"));
    ASSERT_TRUE(ok.open(QIODevice::WriteOnly));
    ASSERT_EQ(ok.write("whole"), 5);
    EXPECT_TRUE(flushToDisk(ok));
    EXPECT_TRUE(syncFolder(root.path()));
    EXPECT_FALSE(syncFolder(root.file("missing")));
}

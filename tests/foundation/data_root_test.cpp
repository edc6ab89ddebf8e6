#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"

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

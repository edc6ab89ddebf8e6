/*
 * Checks how the folder of the current controller is chosen below the data root, and that asking
 * for a path also creates the folder. The path functions take no arguments: they work from the
 * current device id and the shared hot-standby settings, so each test sets these first and the
 * fixture resets them. An id that is not well formed leads to the folder 00-00-00-00, and active
 * hot standby replaces the folder of a valid id by a common one. Existing folders are matched
 * without regard to case.
 */
#include "foundation/settings/device_paths.h"
#include "foundation/config/hot_standby_config.h"

#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace vx;

namespace {

class DevicePathsTest : public ::testing::Test {
protected:
    // Drops settings left by an earlier test, so that the first access here starts from the empty
    // temporary root.
    void SetUp() override { freeHotStandbyConfig(); }
    void TearDown() override {
        // The id belongs to the whole process and would otherwise reach the next test.
        setCurrentDeviceId(QString());
        freeHotStandbyConfig();
    }
    // Every folder below the data root, relative to it.
    QStringList folders() const {
        // Looks two levels down, which is enough for Config and the device folders; a backup
        // folder inside a device folder is not listed.
        QStringList out;
        QDir root(root_.path());
        const QFileInfoList all = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& top : all) {
            out.append(top.fileName());
            for (const QString& sub :
                 QDir(top.filePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                out.append(top.fileName() + u'/' + sub);
            }
        }
        // Makes the comparison independent of the order in which the directories are listed.
        out.sort();
        return out;
    }

    // Built before SetUp and destroyed after TearDown, so both run while the temporary root
    // exists.
    test::TempDataRoot root_;
};

TEST_F(DevicePathsTest, DeviceFolderFollowsTheControllerId) {
    struct Case {
        const char* id;
        bool hotStandby;
        // The folder keeps the id's text as it is, leading zeros included: 0000000001-2-3-4 is not
        // shortened to 1-2-3-4.
        const char* folder;
    };
    const Case cases[] = {
        {"", false, "00-00-00-00"},
        {"", true, "00-00-00-00"},  // no device known: hot standby does not apply
        {"12-34-56-78", false, "12-34-56-78"},
        {"1-2-3-4", false, "1-2-3-4"},
        {"12-34-56-78", true, "hotstandby"},
        {"0000000001-2-3-4", false, "0000000001-2-3-4"},
    };
    for (const Case& c : cases) {
        setCurrentDeviceId(QString::fromLatin1(c.id));
        // Set in every row, because the shared settings keep the value of the row before.
        getHotStandbyConfig().enabled = c.hotStandby;
        const QString path = getDeviceConfigPath();
        EXPECT_EQ(path, root_.file(QStringLiteral("Config/") + QString::fromLatin1(c.folder)))
            << c.id;
        EXPECT_TRUE(QFileInfo(path).isDir()) << c.id;  // created on every call
        // The id is returned as it was set, even where the folder has another name.
        EXPECT_EQ(currentDeviceId(), QString::fromLatin1(c.id));
    }
}

TEST_F(DevicePathsTest, HostileIdsNeverReachAnotherPath) {
    // UTF-16 literals, because one id starts with a full-width digit, which Unicode counts as a
    // digit but which is not ASCII. The number with eleven digits is refused, while ten digits
    // pass in the test above.
    const char16_t* hostile[] = {
        u"../x",     u"12-34-56-78/..",  u"..",        u"/etc",
        u"a-b-c-d",  u"1-2-3",           u"1-2-3-4-5", u"12-34-56-78\n",
        u"１-2-3-4", u"1-2-3-4/../../y", u"C:\\x",     u"12345678901-1-1-1",
        u" 1-2-3-4", u"-1-2-3-4",        u"1--2-3",
    };
    for (const char16_t* id : hostile) {
        setCurrentDeviceId(QString::fromUtf16(id));
        EXPECT_FALSE(isDeviceIdText(QString::fromUtf16(id)));
        EXPECT_EQ(getDeviceConfigPath(), root_.file(QStringLiteral("Config/00-00-00-00")))
            << QString::fromUtf16(id).toStdString();
    }
    // After all these ids the fallback folder is the one device folder that exists.
    EXPECT_EQ(folders(), QStringList({"Config", "Config/00-00-00-00"}));
}

TEST_F(DevicePathsTest, FoldersBelowTheDeviceFolder) {
    setCurrentDeviceId(QStringLiteral("9-8-7-6"));
    // Backup, restore and sync paths end in a slash, unlike the device folder's own path, so code
    // joining file names must treat the two differently.
    EXPECT_EQ(getDeviceBackupPath(), root_.file(QStringLiteral("Config/9-8-7-6/backup/")));
    EXPECT_EQ(getDeviceRestorePath(), root_.file(QStringLiteral("Config/9-8-7-6/restore/")));
    // Sync lies beside the device folders and does not depend on the id.
    EXPECT_EQ(getSyncPath(), root_.file(QStringLiteral("Config/sync/")));
    for (const char* f : {"Config/9-8-7-6/backup", "Config/9-8-7-6/restore", "Config/sync"}) {
        EXPECT_TRUE(QFileInfo(root_.file(QString::fromLatin1(f))).isDir()) << f;
    }
}

TEST_F(DevicePathsTest, ExistingFolderOfOtherCaseIsUsed) {
    QDir().mkpath(root_.file(QStringLiteral("config/HotStandby")));
    // Hot standby takes effect with a known device, so a valid id is needed as well.
    setCurrentDeviceId(QStringLiteral("1-2-3-4"));
    getHotStandbyConfig().enabled = true;
    EXPECT_EQ(getDeviceConfigPath(), root_.file(QStringLiteral("config/HotStandby")));
    // No second Config folder may appear beside the existing one on a file system that tells case
    // apart.
    EXPECT_EQ(folders(), QStringList({"config", "config/HotStandby"}));

    // Each level is matched by itself: the existing Backup is used under its own spelling, while
    // restore, which does not exist yet, gets the default lower-case name below the same parent.
    QDir().mkpath(root_.file(QStringLiteral("config/HotStandby/Backup")));
    EXPECT_EQ(getDeviceBackupPath(), root_.file(QStringLiteral("config/HotStandby/Backup/")));
    EXPECT_EQ(getDeviceRestorePath(), root_.file(QStringLiteral("config/HotStandby/restore/")));
}

}  // namespace

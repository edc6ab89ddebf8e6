// The power controller's button settings file of the device folder, built byte by byte as
// stored files hold it: wrapped, plain, missing and broken.

#include "foundation/config/time_schedule_config.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"
#include "foundation/settings/device_paths.h"

#include "foundation/sample_components.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

using namespace vx;
using namespace vx::test;

namespace {

constexpr const char* kFile = "Config/1-2-3-4/TSCtr.ldt";

// A file with the buttons shown, a short-string command, a UTF-8 caption and a command of
// button 4.
QByteArray scheduleStream() {
    StreamBytes s;
    s.header("TTimeSheduleConfig");
    s.shortString("ShowScheduler").byte(9);                       // true
    s.shortString("OpenDev1Cmds").byte(6).shortString("PWR ON");  // short string
    const QByteArray caption = QStringLiteral("投影开").toUtf8();
    s.shortString("OpenDev1Cap").byte(20).int32(int(caption.size())).raw(caption);
    s.shortString("CloseDev2Cmds").byte(6).shortString("LAMP0");
    return s.end().data();
}

class TimeScheduleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeTimeSheduleConfig();
        setCurrentDeviceId(QStringLiteral("1-2-3-4"));
    }
    void TearDown() override {
        freeTimeSheduleConfig();
        setCurrentDeviceId(QString());
    }
    TempDataRoot root;
};

TEST_F(TimeScheduleFileTest, WrappedAndPlainFilesLoad) {
    const QByteArray plain = scheduleStream();
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"wrapped", xorBytes(plain, keys::kComponentFileXor)},
        {"plain", plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.write(kFile, c.bytes);
        TimeSheduleConfig& t = getTimeSheduleConfig();
        ASSERT_TRUE(t.loadConfig());
        EXPECT_TRUE(t.showScheduler);
        EXPECT_EQ(t.openDev1Cmds, QStringLiteral("PWR ON"));
        EXPECT_EQ(t.openDev1Cap, QStringLiteral("投影开"));
        EXPECT_EQ(t.command(0), QStringLiteral("PWR ON"));
        EXPECT_EQ(t.command(1), QString());
        EXPECT_EQ(t.command(3), QStringLiteral("LAMP0"));
        EXPECT_EQ(t.command(4), QString());
        freeTimeSheduleConfig();
    }
}

TEST_F(TimeScheduleFileTest, SavingWritesTheWrappedFormInTheDeviceFolder) {
    TimeSheduleConfig t;
    t.showScheduler = true;
    t.closeDev1Cmds = QStringLiteral("OFF");
    ASSERT_TRUE(t.saveConfig());
    const QByteArray stored = root.read(kFile);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(xorBytes(stored.left(8), keys::kComponentFileXor),
              QByteArray("\xAA\x55\xFF\x00TPF0", 8));
    TimeSheduleConfig back;
    ASSERT_TRUE(back.loadConfig());
    EXPECT_TRUE(back.showScheduler);
    EXPECT_EQ(back.command(1), QStringLiteral("OFF"));
}

TEST_F(TimeScheduleFileTest, AnotherDeviceWithoutAFileLeavesNothingBehind) {
    root.write(kFile, scheduleStream());
    TimeSheduleConfig& t = getTimeSheduleConfig();
    ASSERT_TRUE(t.loadConfig());
    setCurrentDeviceId(QStringLiteral("9-9-9-9"));
    EXPECT_FALSE(t.loadConfig());
    EXPECT_FALSE(t.showScheduler);
    EXPECT_TRUE(t.openDev1Cmds.isEmpty());
    EXPECT_TRUE(t.openDev1Cap.isEmpty());
    EXPECT_TRUE(t.closeDev2Cmds.isEmpty());
}

TEST_F(TimeScheduleFileTest, AFileOfAnotherKindSetsNothing) {
    root.write(kFile, QByteArray("ShowScheduler=1\r\nOpenDev1Cmds=ON\r\n"));
    TimeSheduleConfig& t = getTimeSheduleConfig();
    EXPECT_FALSE(t.loadConfig());
    EXPECT_FALSE(t.showScheduler);
    EXPECT_TRUE(t.command(0).isEmpty());
}

}  // namespace

// A change of controller switches the per-device data: the device-data file, the global
// settings of the device folder and the window's own per-device data load again.

#include "connection_fixture.h"

using namespace vx;
using namespace vx::test;

namespace {

TEST_F(ConnectionTest, NewControllerLoadsItsOwnDeviceData) {
    root.write(QStringLiteral("Config/11-11-11-11/Setting.ini"),
               "[SmallScreen]\r\nSmallScrVisible=1\r\n");
    root.write(QStringLiteral("Config/22-22-22-22/Setting.ini"),
               "[SmallScreen]\r\nSmallScrVisible=0\r\n");
    emu::ControllerState s = emu::defaultState();
    s.id = QStringLiteral("11-11-11-11");
    startEmulator(s);

    connectAndWait(true);
    EXPECT_TRUE(host->deviceData()->fileName().endsWith(QStringLiteral("11-11-11-11/Config.ini")));
    EXPECT_TRUE(getIniSetting().smallScrVisible);
    EXPECT_TRUE(canvas(0).smallScrVisible());
    const int reloads = host->count(QStringLiteral("reloadDeviceFolderData"));
    EXPECT_GE(reloads, 1);

    state().id = QStringLiteral("22-22-22-22");
    connectAndWait(true);
    EXPECT_EQ(currentDeviceId(), QStringLiteral("22-22-22-22"));
    EXPECT_EQ(host->status[StatusPanel::DeviceId], QStringLiteral("ID: 22-22-22-22"));
    EXPECT_TRUE(host->deviceData()->fileName().endsWith(QStringLiteral("22-22-22-22/Config.ini")));
    EXPECT_FALSE(getIniSetting().smallScrVisible);
    EXPECT_FALSE(canvas(0).smallScrVisible());
    EXPECT_GT(host->count(QStringLiteral("reloadDeviceFolderData")), reloads);
}

TEST_F(ConnectionTest, DeviceDataWrittenBeforeReopening) {
    startEmulator(emu::defaultState());
    connectAndWait(true);
    // A change still waiting for the automatic save when the connection starts again.
    host->deviceData()->writeString(QStringLiteral("SysScene"), QStringLiteral("CurrProject"),
                                    QStringLiteral("{P1}"));
    ASSERT_TRUE(host->deviceData()->isSavePending());

    connectAndWait(true);
    EXPECT_EQ(
        host->deviceData()->readString(QStringLiteral("SysScene"), QStringLiteral("CurrProject")),
        QStringLiteral("{P1}"));
}

TEST_F(ConnectionTest, SmallScreenGroupsComeFromTheDeviceData) {
    root.write(QStringLiteral("Config/12-34-56-78/Config.ini"),
               "[SmallScr.L.]\r\nActive=1\r\nRowCount=2\r\nColCount=1\r\n");
    startEmulator(emu::defaultState());
    connectAndWait(true);
    // The canvas read the groups of the device folder's file.
    EXPECT_TRUE(canvas(0).isSmallScrGroupActive(0));
    EXPECT_EQ(canvas(0).getSmallScrGroup(0)->rowCount, 2);
}

}  // namespace

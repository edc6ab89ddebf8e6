/*
 * Checks that ConsoleLinkSettings answers from the console's shared settings objects as they are
 * at each call, and that a device index leads to the right wall. The shared objects outlive a
 * test, so the first test frees them before and after its use. The second needs no such state.
 */
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/ini_setting.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ConsoleLinkSettings, ReadsTheConsolesSettingsObjectsAtEveryCall) {
    test::TempDataRoot root;
    freeIniSetting();
    freeLargeConfigs();
    freeHotStandbyConfig();
    // Created before the values are set, so a copy taken in the constructor would fail the checks.
    ConsoleLinkSettings settings;
    getIniSetting().ctlSet.netIP = QStringLiteral("10.9.8.7");
    getIniSetting().matrix(ComType::ctMatrixDVI).comSet.comType = link_kind::kUdp;
    getLargeConfig(1, 0)->connMode = ConnMode::cmCOM;
    getLargeConfig(0, 2)->baundRate = 4800;
    getHotStandbyConfig().runDeviceNo = 2;

    EXPECT_EQ(settings.controller().netIP, QStringLiteral("10.9.8.7"));
    EXPECT_EQ(settings.device(toIndex(ComType::ctMatrixDVI)).comSet.comType, link_kind::kUdp);
    EXPECT_EQ(settings.wall(toIndex(ComType::ctLargeLeft)).connMode, ConnMode::cmCOM);
    EXPECT_EQ(settings.wall(toIndex(ComType::ctLargeScr3)).baundRate, 4800);
    EXPECT_EQ(settings.wall(toIndex(ComType::ctCtrl)).exists, false);
    EXPECT_EQ(settings.standby().runDeviceNo, 2);
    EXPECT_FALSE(settings.displayName(toIndex(ComType::ctCtrl)).isEmpty());
    freeIniSetting();
    freeLargeConfigs();
    freeHotStandbyConfig();
}

TEST(ConsoleLinkSettings, WallsOfDeviceIndices) {
    struct Case {
        int index;
        std::optional<std::pair<int, int>> ref;
    };
    // Index 12 gives link kind 0 and 16 gives 4, both in group 0; 18 and 20 give groups 1 and 3 of
    // kind 0. Index 17, between the two runs, is no wall.
    const Case cases[] = {{12, std::pair(0, 0)}, {16, std::pair(4, 0)}, {18, std::pair(0, 1)},
                          {20, std::pair(0, 3)}, {17, std::nullopt},    {0, std::nullopt},
                          {21, std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<WallConfigRef> ref = largeConfigOfDevice(c.index);
        ASSERT_EQ(ref.has_value(), c.ref.has_value()) << c.index;
        if (ref) {
            EXPECT_EQ(std::pair(ref->linkKind, ref->groupIndex), *c.ref) << c.index;
        }
    }
}

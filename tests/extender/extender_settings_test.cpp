// The box account an operator enters in the extender window is stored through the console's
// own settings object, which keeps Config/Setting.ini: the tool reads it back, and a later
// save of the console's settings (which writes the whole file it holds) keeps it.

#include "extender/extender_settings.h"
#include "foundation/settings/ini_setting.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>

namespace vx::extender {
namespace {

TEST(ExtenderSettings, AStoredBoxAccountIsReadBackAndOutlivesTheConsolesNextSave) {
    const vx::test::TempDataRoot root;
    freeIniSetting();
    IniSetting& console = getIniSetting();  // holds Setting.ini from now on

    ASSERT_TRUE(storeBoxAccount(QStringLiteral("admin_t"), QStringLiteral("pw 1")));
    ExtenderSettings read = loadExtenderSettings();
    EXPECT_EQ(read.boxUser, QStringLiteral("admin_t"));
    EXPECT_EQ(read.boxPassword, QStringLiteral("pw 1"));
    EXPECT_TRUE(read.hasAccount());

    console.ctlSet.netIP = QStringLiteral("10.1.2.3");
    ASSERT_TRUE(console.save());
    freeIniSetting();
    read = loadExtenderSettings();
    EXPECT_EQ(read.boxUser, QStringLiteral("admin_t"));
    EXPECT_EQ(read.boxPassword, QStringLiteral("pw 1"));
    EXPECT_EQ(getIniSetting().ctlSet.netIP, QStringLiteral("10.1.2.3"));
    freeIniSetting();
}

}  // namespace
}  // namespace vx::extender

/*
 * Stores window layout, main options and navigation group state through saveWindowLayout, then
 * checks the stored keys directly or reads them back with loadWindowLayout. Edition flags decide
 * which keys take part, and plan settings go to a second store, apart from the main configuration.
 * GoogleTest builds a new fixture for each test, so stored keys and changed flags do not carry
 * over. Some tests write raw section and key names themselves, so renaming a key in the load or
 * save code breaks them.
 */
#include "main/shell/window_layout.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "main/shell/nav_group_model.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

class WindowLayoutTest : public ::testing::Test {
protected:
    EncryptIniFile config{QString(), false};
    // Handed to the save by pointer, which may be null; the load does not take it at all.
    EncryptIniFile deviceData{QString(), false};
    LayoutEdition edition;  // not Outlook, not Office 2003, no local playback
};

TEST_F(WindowLayoutTest, SavedKeysLoadBackUnchanged) {
    WindowLayout layout;
    // The values differ from the defaults: 333 against 250 for the width, 150 against 222 for the
    // alarm height. A key lost in saving or loading would therefore show up as its default.
    layout.navBarWidth = 333;
    layout.alarmHeight = 150;
    layout.maximized = true;
    layout.wndLocked = {true, false, true, false};
    layout.alpha = {10, 20, 30, 255};
    layout.showTabGroups = false;
    MainOptions o;
    o.previewSingleMode = true;
    o.previewInInput = false;
    o.previewInScreen = false;
    o.previewHintSize = 33;
    o.previewHintAlpha = 44;
    o.imageBandwidth = QStringLiteral("high");
    o.touchMode = true;
    o.maxPreviewFPS = 25;
    o.decoderPreConnectEnable = true;
    o.synchronizeAddress = QStringLiteral("10.0.0.9");
    o.mainWorkMode = 1;
    NavGroupModel groups;
    // Must run before at(1) below, which relies on PTZ being second. The order names just two
    // groups, yet Control and Dec are still found afterwards, so unnamed groups stay in the model.
    groups.applyOrder(QStringLiteral("dxNavBarGroupMeeting,dxNavBarGroupPTZ"));
    groups.at(1).height = 99;  // the PTZ group is not resizable: its size is not stored
    groups.find(QStringLiteral("dxNavBarGroupControl"))->height = 300;
    groups.find(QStringLiteral("dxNavBarGroupDec"))->expanded = false;

    saveWindowLayout(config, &deviceData, edition, layout, o, groups, {});

    WindowLayout loaded;
    MainOptions lo;
    NavGroupModel lg;
    edition.supportLocPlay = true;  // MainWorkMode is read only then
    loadWindowLayout(config, edition, loaded, lo, lg);
    EXPECT_EQ(loaded.navBarWidth, 333);
    EXPECT_EQ(loaded.alarmHeight, 150);
    EXPECT_TRUE(loaded.maximized);
    EXPECT_EQ(loaded.wndLocked, layout.wndLocked);
    EXPECT_EQ(loaded.alpha, layout.alpha);
    EXPECT_FALSE(loaded.showTabGroups);
    EXPECT_TRUE(lo.previewSingleMode);
    EXPECT_FALSE(lo.previewInInput);
    EXPECT_FALSE(lo.previewInScreen);
    EXPECT_EQ(lo.previewHintSize, 33);
    EXPECT_EQ(lo.previewHintAlpha, 44);
    EXPECT_EQ(lo.imageBandwidth, QStringLiteral("high"));
    EXPECT_TRUE(lo.touchMode);
    EXPECT_EQ(lo.maxPreviewFPS, 25);
    EXPECT_TRUE(lo.decoderPreConnectEnable);  // read back as saved
    EXPECT_EQ(lo.synchronizeAddress, QStringLiteral("10.0.0.9"));
    // The save ran while supportLocPlay was still false, so reading 1 back also shows that this
    // key is written without that flag.
    EXPECT_EQ(lo.mainWorkMode, 1);
    EXPECT_EQ(lg.orderText(), groups.orderText());
    EXPECT_EQ(lg.find(QStringLiteral("dxNavBarGroupControl"))->height, 300);
    EXPECT_FALSE(lg.find(QStringLiteral("dxNavBarGroupDec"))->expanded);
    // A size key is the group name followed by "Control.Size", so the Control group's own key
    // reads dxNavBarGroupControlControl.Size. The expanded state uses the name with just
    // ".Expanded".
    EXPECT_FALSE(config.valueExists(QStringLiteral("BarGroup"),
                                    QStringLiteral("dxNavBarGroupPTZControl.Size")));
}

TEST_F(WindowLayoutTest, DefaultsWhenNothingIsStored) {
    WindowLayout layout;
    MainOptions o;
    NavGroupModel groups;
    loadWindowLayout(config, edition, layout, o, groups);
    EXPECT_EQ(layout.navBarWidth, 250);
    EXPECT_EQ(layout.alarmHeight, 222);
    EXPECT_FALSE(layout.maximized);
    EXPECT_EQ(layout.alpha[2], 100);
    EXPECT_TRUE(layout.showTabGroups);
    EXPECT_EQ(o.imageBandwidth, QStringLiteral("low"));
    EXPECT_EQ(o.maxPreviewFPS, 10);
    EXPECT_EQ(o.previewHintSize, 50);
    EXPECT_EQ(o.previewHintAlpha, 70);
    EXPECT_FALSE(o.decoderPreConnectEnable);
    // With no Order key stored, the load must leave the groups in the order a new model has.
    EXPECT_EQ(groups.orderText(), NavGroupModel().orderText());
}

TEST_F(WindowLayoutTest, FrameRateKeepsItsLowEightBits) {
    config.writeInteger(QStringLiteral("Option"), QStringLiteral("MaxPreviewFPS"), 300);
    WindowLayout layout;
    MainOptions o;
    NavGroupModel groups;
    loadWindowLayout(config, edition, layout, o, groups);
    // 300 is 256 + 44, so keeping the low eight bits gives 44. The value wraps instead of being
    // clamped to 255 or replaced by the default 10.
    EXPECT_EQ(o.maxPreviewFPS, 44);
}

TEST_F(WindowLayoutTest, EditionStylesSkipTheirKeys) {
    edition.outlookStyle = true;
    edition.office2003Style = true;
    NavGroupModel groups;
    // A null device data pointer is accepted here, and the main configuration is still written.
    saveWindowLayout(config, nullptr, edition, WindowLayout{}, MainOptions{}, groups, {});
    EXPECT_FALSE(config.valueExists(QStringLiteral("BarGroup"),
                                    QStringLiteral("dxNavBarGroupControl.Expanded")));
    EXPECT_FALSE(config.valueExists(QStringLiteral("Option"), QStringLiteral("ShowTabGroups")));
    EXPECT_TRUE(config.valueExists(QStringLiteral("BarGroup"), QStringLiteral("Order")));
    EXPECT_TRUE(config.valueExists(QStringLiteral("Option"), QStringLiteral("MainWorkMode")));

    // Stored sizes are not applied in an Outlook-style edition; the order still is.
    config.writeInteger(QStringLiteral("BarGroup"),
                        QStringLiteral("dxNavBarGroupControlControl.Size"), 400);
    // Replaces the full order that the save above has just stored.
    config.writeString(QStringLiteral("BarGroup"), QStringLiteral("Order"),
                       QStringLiteral("dxNavBarGroupMeeting"));
    WindowLayout layout;
    MainOptions o;
    loadWindowLayout(config, edition, layout, o, groups);
    // The stored 400 is ignored and the height ends at 244.
    EXPECT_EQ(groups.find(QStringLiteral("dxNavBarGroupControl"))->height, 244);
    // Naming a single group is enough to bring it to the front.
    EXPECT_EQ(groups.at(0).name, QStringLiteral("dxNavBarGroupMeeting"));
}

TEST_F(WindowLayoutTest, PlanKeysGoToTheDeviceData) {
    NavGroupModel groups;
    MainOptions o;
    o.projectCycle = true;
    PlanLayout plans;
    plans.projectCycle = true;
    // Without the plan object the stored current plan is kept.
    deviceData.writeString(QStringLiteral("SysScene"), QStringLiteral("CurrProject"),
                           QStringLiteral("{P1}"));
    saveWindowLayout(config, &deviceData, edition, WindowLayout{}, o, groups, plans);
    // The fallback is false, so true can come only from a stored key: the cycle flag is saved even
    // while hasPlans is unset.
    EXPECT_TRUE(
        deviceData.readBool(QStringLiteral("SysScene"), QStringLiteral("ProjectCycle"), false));
    EXPECT_EQ(deviceData.readString(QStringLiteral("SysScene"), QStringLiteral("CurrProject")),
              QStringLiteral("{P1}"));
    // hasPlans is what lets the save replace {P1}; the first save left it alone.
    plans.hasPlans = true;
    plans.currentProject = QStringLiteral("{P2}");
    saveWindowLayout(config, &deviceData, edition, WindowLayout{}, o, groups, plans);
    EXPECT_EQ(deviceData.readString(QStringLiteral("SysScene"), QStringLiteral("CurrProject")),
              QStringLiteral("{P2}"));
    // Neither save may put plan keys in the main configuration.
    EXPECT_FALSE(config.sectionExists(QStringLiteral("SysScene")));
}

}  // namespace
}  // namespace vx

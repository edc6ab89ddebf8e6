/*
 * Runs the item rule passes on facts set by hand and compares the item states they return. A row
 * of the table starts from default UiFacts, lets its facts function change a few of them, calls
 * one pass and reads the resulting UiState through valueOf. Only the items a row lists are
 * compared, so other changes in a pass go unnoticed here. The tests after the table cover the
 * caption of the input properties, by signal type and by language, and the action that carries it.
 * The language test changes texts shared by the whole process and must put them back.
 */
#include "main/rights/ui_rules.h"
#include "foundation/lang/resource_texts.h"

#include <gtest/gtest.h>
#include <QVariant>
#include <functional>
#include <vector>

using namespace vx;

namespace {

// Picks the optional of ItemState that valueOf reads; a new value needs its own branch in that
// switch.
enum class Prop { Visible, Enabled, Checked, Caption };

// The value is compared as a QVariant, so its type counts too: a bool for the three flags, a
// QString for Caption.
struct Expect {
    const char* item;
    Prop prop;
    QVariant value;  // bool, or the caption; invalid: the pass leaves the property alone
};

// Holding pass and facts as std::function lets lambdas of unrelated types share one table. The
// name becomes part of the GoogleTest test name, so it must be unique and made of letters, digits
// or underscores.
struct Case {
    const char* name;
    std::function<UiState(const UiFacts&)> pass;
    std::function<void(UiFacts&)> facts;
    std::vector<Expect> expects;
};

// An invalid QVariant comes back both when the pass never mentioned the item and when it did but
// left this property's optional empty. A row therefore cannot tell these two apart.
QVariant valueOf(const UiState& state, const char* item, Prop prop) {
    const auto it = state.find(QString::fromLatin1(item));
    if (it == state.end())
        return {};
    const ItemState& s = it->second;
    switch (prop) {
        case Prop::Visible:
            return s.visible ? QVariant(*s.visible) : QVariant();
        case Prop::Enabled:
            return s.enabled ? QVariant(*s.enabled) : QVariant();
        case Prop::Checked:
            return s.checked ? QVariant(*s.checked) : QVariant();
        case Prop::Caption:
            return s.caption ? QVariant(*s.caption) : QVariant();
    }
    return {};
}

// Values the rows write to userMode. A row that sets no mode runs with the default of UiFacts.
constexpr int kAdmin = 0;
constexpr int kSuper = 1;
constexpr int kNormal = 2;

// A row runs exactly one of these, so an item that two passes rule on is checked for each alone:
// actSetupCom appears in rows of rights and of idle.
const auto rights = [](const UiFacts& f) { return userRightsRules(f); };
const auto newWindows = [](const UiFacts& f) { return newWindowRules(f); };
const auto idle = [](const UiFacts& f) { return idleUpdateRules(f); };

Expect vis(const char* item, bool v) {
    return {item, Prop::Visible, v};
}
Expect ena(const char* item, bool v) {
    return {item, Prop::Enabled, v};
}
Expect chk(const char* item, bool v) {
    return {item, Prop::Checked, v};
}
// Matches because two invalid QVariants compare equal; any value set by the pass, even false,
// fails it.
Expect untouched(const char* item, Prop prop) {
    return {item, prop, QVariant()};
}

std::vector<Case> cases() {
    return {
        {"AdministratorSeesTheSettings",
         rights,
         [](UiFacts& f) { f.userMode = kAdmin; },
         {vis("actExtTools", true), vis("actSetupUser", true), vis("actBackup", true),
          vis("actSetupCom", true), vis("actWebServer", true), vis("beLangCombo", true),
          vis("actSetupComb", true), vis("actWndProp", true), vis("btnDataSync", true)}},
        {"NormalUserSeesNoSettingsNorLanguage",
         rights,
         [](UiFacts& f) { f.userMode = kNormal; },
         {vis("actExtTools", false), vis("actSetupUser", false), vis("actRestore", false),
          vis("actSetupCom", false), vis("actTestWnd", false), vis("beLangCombo", false),
          vis("btnSceneDel", true), vis("btnDataSync", false), vis("btnAdvanceSync", false)}},
        {"SuperUserKeepsTheLanguageBox",
         rights,
         [](UiFacts& f) { f.userMode = kSuper; },
         {vis("beLangCombo", true), vis("actLoginfo", false)}},
        {"ChannelEditionHasNoCommunicationSetup",
         rights,
         [](UiFacts& f) {
             // The input source flag is on, yet actSetupInputSrc is expected hidden: the channel
             // edition outweighs the support flag.
             f.edition.channelVersion = true;
             f.edition.supportInputSrc = true;
         },
         {vis("actSetupCom", false), vis("actWebServer", false), vis("actSetupInputSrc", false)}},
        {"StricterPermitsHideSceneEditsFromSuperAndNormalUsers",
         rights,
         [](UiFacts& f) {
             // The flag is what hides the scene buttons: without it even the normal user's row
             // above expects btnSceneDel visible.
             f.edition.orvaskUserPermit = true;
             f.userMode = kSuper;
         },
         {vis("btnSceneDel", false), vis("btnSceneRename", false), vis("btnSetupProject", true)}},
        {"HiddenCombinationSetupHidesPropertiesAndCombination",
         rights,
         [](UiFacts& f) { f.edition.hideCombSetup = true; },
         {vis("actSetupComb", false), vis("actWndProp", false)}},
        {"MinimumPermitsLockTheQuickAccessAndPlanCycle",
         rights,
         [](UiFacts& f) {
             // Two different locks are expected: the bar disappears, while the cycle box is only
             // disabled.
             f.edition.minUserPermit = true;
             f.userMode = kNormal;
         },
         {vis("barQuickAccess", false), ena("chkProjectCycle", false)}},

        {"SingleWindowModeShowsThePlainNewWindow",
         newWindows,
         [](UiFacts& f) { f.outputChannelMode = 1; },
         {vis("actNewWnd", true), vis("actNewWnd1", false), vis("actNewWnd8", false)}},
        {"FourWindowModeShowsFourNumbered",
         newWindows,
         [](UiFacts& f) { f.outputChannelMode = 4; },
         {vis("actNewWnd", false), vis("actNewWnd4", true), vis("actNewWnd5", false)}},
        {"EightWindowModeShowsAllNumbered",
         newWindows,
         [](UiFacts& f) { f.outputChannelMode = 8; },
         {vis("actNewWnd1", true), vis("actNewWnd8", true)}},
        {"ChannelEditionShowsNoNewWindow",
         newWindows,
         [](UiFacts& f) {
             // Mode 8 alone shows actNewWnd1, as the row above expects, so the hidden state here
             // comes from channelVersion.
             f.outputChannelMode = 8;
             f.edition.channelVersion = true;
         },
         {vis("actNewWnd", false), vis("actNewWnd1", false)}},

        {"PermittedNormalUserMakesNoWindowsAndOrdersNone",
         idle,
         [](UiFacts& f) {
             // A window is selected so that a missing selection cannot be what hides the close and
             // order actions.
             f.edition.orvaskUserPermit = true;
             f.userMode = kNormal;
             f.windowSelected = true;
         },
         {vis("actNewWnd", false), vis("actCloseWnd", false), vis("actCloseAllWnd", false),
          vis("actWndTop", false), vis("actWndBottom", false), vis("btnEnter", false),
          vis("btnIPManager", false), vis("actShowFlag", false)}},
        {"SuperUserSavesScenesButManagesNoneUnderStricterPermits",
         idle,
         [](UiFacts& f) {
             // The next row drops the permit flag and expects actSceneMgr visible for the same
             // user mode.
             f.edition.orvaskUserPermit = true;
             f.userMode = kSuper;
         },
         {vis("actSaveSceneToDev", true), vis("actSceneMgr", false),
          vis("actReadSceneFromDev", true)}},
        {"SuperUserManagesScenesOtherwise",
         idle,
         [](UiFacts& f) { f.userMode = kSuper; },
         {vis("actSceneMgr", true)}},
        {"NormalUserNeitherSavesNorManagesScenes",
         idle,
         [](UiFacts& f) { f.userMode = kNormal; },
         {vis("actSaveSceneToDev", false), vis("actSceneMgr", false),
          vis("actRefreshScene", true)}},
        {"MinimumPermitUserReadsNoScenes",
         idle,
         [](UiFacts& f) {
             // The normal user of the row above still gets actRefreshScene; the minimum permit
             // takes it away.
             f.edition.minUserPermit = true;
             f.userMode = kNormal;
         },
         {vis("actReadSceneFromDev", false), vis("actRefreshScene", false),
          vis("actHelpAbout", false), vis("actSystemSet", false)}},
        {"ChannelModeOffersDeviceScenesOnlyWhenTheWallCan",
         idle,
         [](UiFacts& f) {
             // Reading scenes is offered while saving and managing them are not, and actNewWnd is
             // checked as disabled rather than hidden.
             f.channelMode = true;
             f.walls[0].exists = true;
             f.walls[0].canLoadScene = true;
         },
         {vis("actReadSceneFromDev", true), vis("actSaveSceneToDev", false),
          vis("actSceneMgr", false), vis("actMap", false), ena("actNewWnd", false),
          chk("actModeScreen", true), chk("actModeWindow", false)}},
        {"SelectedWindowEnablesItsActionsAndTicksItsGroupAndRatio",
         idle,
         [](UiFacts& f) {
             // Group 2 ticks actGroup2 instead of actGroupNone, and ratio 3 ticks act16Ratio10
             // instead of actUnlockRatio. This grouped window is not offered actMaxToSingleScreen,
             // while the next row, with only windowSelected set, is.
             f.windowSelected = true;
             f.selectedWndGroup = 2;
             f.selectedWndInGroup = true;
             f.selectedWndRatio = 3;
             f.canvasHasWindows = true;
         },
         {ena("actCloseWnd", true), ena("actWndProp", true), ena("actCloseAllWnd", true),
          chk("actGroup2", true), chk("actGroupNone", false), chk("act16Ratio10", true),
          chk("actUnlockRatio", false), vis("actMaxToSingleScreen", false)}},
        {"FreeSelectedWindowOffersTheFits",
         idle,
         [](UiFacts& f) { f.windowSelected = true; },
         {vis("actMaxToSingleScreen", true), vis("actMaxToFullScreen", true)}},
        {"NothingSelectedDisablesWindowActions",
         idle,
         [](UiFacts&) {},
         {ena("actCloseWnd", false), ena("actWndTop", false), ena("actCloseAllWnd", false),
          vis("actMaxToCurScreen", false), chk("actGroupNone", false)}},
        {"HotStandbyHidesTheCommunicationSetupAndTheListButton",
         idle,
         [](UiFacts& f) { f.hotStandby = true; },
         {vis("actSetupCom", false), vis("actHotStandBySwitch", true), vis("btnIPManager", false)}},
        {"NormalUserNeverSeesTheCommunicationSetup",
         idle,
         [](UiFacts& f) { f.userMode = kNormal; },
         {vis("actSetupCom", false), vis("actHotStandBySwitch", false)}},
        {"PowerControllerButtonsTakeTheirCaptions",
         idle,
         [](UiFacts& f) {
             // Both flags are needed: the next row leaves out showScheduler and expects
             // actOpenDev1 hidden. Only the opening text is filled in, so the caption of
             // actCloseDev1 must stay unset.
             f.edition.supportTimeSchedule = true;
             f.schedule.showScheduler = true;
             f.schedule.openDev1Cap = QStringLiteral("Projectors on");
         },
         {vis("actOpenDev1", true),
          {"actOpenDev1", Prop::Caption, QStringLiteral("Projectors on")},
          untouched("actCloseDev1", Prop::Caption)}},
        {"PowerControllerButtonsHiddenWithoutItsGroup",
         idle,
         [](UiFacts& f) { f.edition.supportTimeSchedule = true; },
         {vis("actOpenDev1", false), vis("actSetupTimeSchedule", true)}},
        {"PanelModesNeedAPanelControllingWall",
         idle,
         [](UiFacts& f) {
             // Visibility and enabling are separate here: the panel control shows actModeWindow,
             // and the busy wall disables it.
             f.walls[0].exists = true;
             f.walls[0].hasPanelCtrl = true;
             f.walls[0].busy = true;
         },
         {vis("actModeWindow", true), ena("actModeWindow", false)}},
        {"LampsFollowTheProtocolsBits",
         idle,
         [](UiFacts& f) {
             f.edition.supportLargeScr = true;
             f.walls[0].exists = true;
             f.walls[0].hasLink = true;
             f.walls[0].canChangeLamp = true;
             // Bit n belongs to btnLamp n: 0b0101 has bits 0 and 2 set, so btnLamp0 and btnLamp2
             // show while 1 and 3 stay hidden.
             f.walls[0].lampBits = 0b0101;  // both lamps, lamp A
         },
         {vis("btnChangeLamp", true), vis("btnLamp0", true), vis("btnLamp1", false),
          vis("btnLamp2", true), vis("btnLamp3", false), vis("actScrOpen", false)}},
        {"MonitorSideButtonsNeedTheirGroupAndAnOpeningWall",
         idle,
         [](UiFacts& f) {
             f.edition.supportSmallScr = true;
             f.canvasHasSmallScreens = true;
             f.monitorGroups = {true, true, false, false};
             // The first two monitor groups are on, yet only the left button is expected, since
             // the second of these walls lacks the link. The initialisers are positional, so
             // reordering the wall's fields changes what this row says.
             f.walls[1] = {true, true, false, true};
             f.walls[2] = {true, false, false, true};  // no link
         },
         {vis("actSmallScrVisible", true), vis("btnSmallScrLeft", true),
          vis("btnSmallScrRight", false), vis("btnSmallScrTop", false)}},
        {"LogoActionsFollowTheControllersLogoSupport",
         idle,
         [](UiFacts& f) {
             // The same facts show actShowFlag and hide actTextFlag, so the two cannot share one
             // condition.
             f.edition.supportOldFlag = true;
             f.channelLogoSupport = true;
             f.baseMaps = true;
         },
         {vis("actShowFlag", true), vis("actTextFlag", false), vis("actInGroud", true)}},
    };
}

class UiRulesTable : public ::testing::TestWithParam<Case> {};

TEST_P(UiRulesTable, GivesTheExpectedStates) {
    const Case& c = GetParam();
    // Fresh facts for each row keep rows independent of the order they run in.
    UiFacts f;
    c.facts(f);
    const UiState state = c.pass(f);
    for (const Expect& e : c.expects) {
        // The row and item are added to the message because the two values alone would not tell
        // which expectation failed.
        EXPECT_EQ(valueOf(state, e.item, e.prop), e.value) << c.name << ": " << e.item;
    }
}

// The generator names each test after its row instead of its index, so a filter keeps working when
// rows are inserted.
INSTANTIATE_TEST_SUITE_P(Passes, UiRulesTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

TEST(InputPropertyCaption, FollowsTheSignalType) {
    struct Row {
        int type;
        int sub;
        const char16_t* caption;  // null: not served
    };
    // Type 13 is the one that depends on the subtype: 13.1 has a caption and 13.0 has none.
    const Row rows[] = {
        {1, 0, u"VGA 输入属性"},
        {3, 0, u"Video 输入属性"},
        {7, 0, u"Video 输入属性"},
        {8, 0, u"Video 输入属性"},
        {13, 1, u"Video 输入属性"},
        {13, 0, nullptr},
        {6, 0, u"网络/SD_Card 输入属性"},
        {2, 0, nullptr},
        {0, 0, nullptr},
    };
    for (const Row& r : rows) {
        const std::optional<QString> got = inputPropertyCaption(r.type, r.sub);
        // An empty optional never equals a QString, so a served type that returns nothing fails
        // the first branch.
        if (r.caption)
            EXPECT_EQ(got, QString::fromUtf16(r.caption)) << r.type << "." << r.sub;
        else
            EXPECT_FALSE(got) << r.type << "." << r.sub;
    }
}

TEST(InputPropertyCaption, FollowsTheLanguage) {
    ResourceTexts& texts = resourceTexts();
    // Only one name gets a translation; for the others the function returns a null string, and the
    // Video caption is then expected in its built-in text.
    texts.translate([](const QString& name) {
        return name == QLatin1String("SVGAProp") ? QStringLiteral("VGA input properties")
                                                 : QString();
    });
    EXPECT_EQ(inputPropertyCaption(1, 0), QStringLiteral("VGA input properties"));
    EXPECT_EQ(inputPropertyCaption(3, 0), QStringLiteral("Video 输入属性"));
    // Without the reset the translated caption would remain for tests that run later in this
    // process; the last check shows that the built-in text is back.
    texts.reset();
    EXPECT_EQ(inputPropertyCaption(1, 0), QStringLiteral("VGA 输入属性"));
}

TEST(InputPropertyAction, UnservedTypeGetsTheDesignedCaptionAndIsDisabled) {
    UiFacts f;
    f.inputSelected = true;
    f.inputSignalType = 2;  // DVI
    const UiState s = idleUpdateRules(f);
    // at() throws when the pass left the item out, so a missing entry fails the test instead of
    // reading as a default state.
    const ItemState& prop = s.at(QStringLiteral("actScrProp"));
    EXPECT_TRUE(prop.defaultCaption);
    // enabled is an optional, and an empty one does not equal false: the pass must disable the
    // item explicitly.
    EXPECT_EQ(prop.enabled, false);
    EXPECT_EQ(s.at(QStringLiteral("actSetSubWin")).visible, false);  // crops unsupported
}

}  // namespace

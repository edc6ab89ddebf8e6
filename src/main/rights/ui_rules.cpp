/*
 * Turns a snapshot of facts about user, edition, controller and canvas into per-item decisions for
 * the ribbon. The facts come in part from wallControlFacts() and EditionSwitches::fromEdition();
 * each pass then feeds them through a Builder and hands back its UiState, touching no widget and
 * keeping nothing between calls. ruleAdmits() supplies the user's part where the shared rights
 * table covers an item. Some items, such as actSetupCom, actWndProp and actNewWnd, have their
 * visibility decided by more than one pass, so for them the pass applied last counts and a changed
 * condition has to be checked in each.
 */
#include "main/rights/ui_rules.h"

#include "foundation/config/oem_config.h"
#include "foundation/services/large_control.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_rights_rules.h"

namespace vx {

// A null wall gives the defaults, with exists false, so the rules can test the facts without a
// null check of their own. Fields not assigned here keep their defaults too.
WallControlFacts wallControlFacts(const LargeControl* wall) {
    WallControlFacts f;
    if (!wall)
        return f;
    f.exists = true;
    f.hasLink = wall->hasLink();
    f.canOpenClose = wall->canOpenClose();
    f.canLoadScene = wall->canLoadScene();
    f.canSaveScene = wall->canSaveScene();
    f.canAutoAdjust = wall->canAutoAdjust();
    f.canAutoColor = wall->canAutoColor();
    f.hasPanelCtrl = wall->hasPanelCtrl();
    return f;
}
namespace {

// Signal type ordinals the rules name.
constexpr int kNoType = 0;
constexpr int kVGA = 1;
constexpr int kVideo = 3;
constexpr int kNetSD = 6;
constexpr int kVideo7 = 7;
constexpr int kVideo8 = 8;
constexpr int kVideoQuad = 13;

// Collects one pass's decisions. The first call for a name creates its entry, and each setter
// fills one property only, so the others stay unset and the window leaves them alone. Setting the
// same property twice keeps the later value.
class Builder {
public:
    Builder& visible(const char* name, bool v) {
        at(name).visible = v;
        return *this;
    }
    Builder& enabled(const char* name, bool v) {
        at(name).enabled = v;
        return *this;
    }
    Builder& checked(const char* name, bool v) {
        at(name).checked = v;
        return *this;
    }
    Builder& caption(const char* name, const QString& text) {
        at(name).caption = text;
        return *this;
    }
    Builder& defaultCaption(const char* name) {
        at(name).defaultCaption = true;
        return *this;
    }
    // Moves the map out, so this has to be the last call on a builder.
    UiState take() { return std::move(state_); }

private:
    ItemState& at(const char* name) { return state_[QString::fromLatin1(name)]; }
    UiState state_;
};

// The user's part of an item's rule, from the table every action checks again.
bool ruleAdmits(const UiFacts& f, const char* item) {
    UserRightsFacts r;
    r.userMode = f.userMode;
    r.orvaskUserPermit = f.edition.orvaskUserPermit;
    r.minUserPermit = f.edition.minUserPermit;
    r.channelVersion = f.edition.channelVersion;
    // An item the table has no answer for is admitted; the table can only take items away.
    return mayUse(QString::fromLatin1(item), r).value_or(true);
}

}  // namespace

// Copies the switches into plain values, so the rules need no OEMConfig and a later change to it
// does not reach facts already built.
EditionSwitches EditionSwitches::fromEdition(const OEMConfig& e) {
    EditionSwitches s;
    s.channelVersion = e.channelVersion;
    s.supportInputSrc = e.supportInputSrc;
    s.hideCombSetup = e.hideCombSetup;
    s.orvaskUserPermit = e.orvaskUserPermit;
    s.minUserPermit = e.minUserPermit;
    s.supportLargeScr = e.supportLargeScr;
    s.supportSwitchUser = e.supportSwitchUser;
    s.supportSmallScr = e.supportSmallScr;
    s.supportDecoder = e.supportDecoder;
    s.supportMatrixToWin = e.supportMatrixToWin;
    s.supportMatrixDirect = e.supportMatrixDirect;
    s.supportVNC = e.supportVNC;
    s.supportOldFlag = e.supportOldFlag;
    s.supportPreview = e.supportPreview;
    s.supportLocPlay = e.supportLocPlay;
    s.supportMap = e.supportMap;
    s.forbidMapShow = e.forbidMapShow;
    s.supportTimeSchedule = e.supportTimeSchedule;
    s.styleCZ = e.styleCZ;
    return s;
}

// Decides what depends on user and edition alone, with no controller or canvas fact involved. Two
// items, chkProjectCycle and btnBatchRename, are greyed instead of hidden. barQuickAccess tests
// the edition switch itself and not minPermitUser(), so that switch hides it from administrators
// as well.
UiState userRightsRules(const UiFacts& f) {
    const EditionSwitches& e = f.edition;
    const bool admin = f.isAdmin();
    Builder b;
    b.visible("actWebServer", admin && !e.channelVersion)
        .visible("actSetupCom", admin && !e.channelVersion)
        .visible("actSetupInputSrc", admin && e.supportInputSrc && !e.channelVersion);
    for (const char* name : {"actExtTools", "actInMapDev", "actSetupUser", "actBackup",
                             "actRestore", "actTestWnd", "actLoginfo"})
        b.visible(name, admin);
    // The actWndProp condition in this chain is repeated in idleUpdateRules(); the two must stay
    // equal, or the item would change with whichever pass ran last.
    b.visible("actSetupComb", admin && !e.hideCombSetup)
        .visible("btnSetupProject", ruleAdmits(f, "btnSetupProject"))
        .visible("btnSceneDel", ruleAdmits(f, "btnSceneDel"))
        .visible("btnSceneRename", ruleAdmits(f, "btnSceneRename"))
        .visible("actSetupLargeScr", ruleAdmits(f, "actSetupLargeScr") && e.supportLargeScr)
        .visible("btnDataSync", ruleAdmits(f, "btnDataSync"))
        .visible("btnAdvanceSync", ruleAdmits(f, "btnAdvanceSync"))
        .visible("actSwitchUser", e.supportSwitchUser)
        .visible("actWndProp", !e.hideCombSetup && !f.permitNormalUser())
        .visible("beLangCombo", ruleAdmits(f, "beLangCombo"))
        .visible("cbbLang", ruleAdmits(f, "cbbLang"))
        .visible("actHotStandbyConfig", ruleAdmits(f, "actHotStandbyConfig"))
        .enabled("chkProjectCycle", ruleAdmits(f, "chkProjectCycle"))
        .visible("barQuickAccess", !e.minUserPermit)
        .enabled("btnBatchRename", ruleAdmits(f, "btnBatchRename"));
    return b.take();
}

// The output channel mode selects which buttons appear: 0 or 1 shows the plain actNewWnd, 4 shows
// actNewWnd1 to actNewWnd4, 8 shows all eight numbered ones, and other values show none.
UiState newWindowRules(const UiFacts& f) {
    const bool allowed = !f.edition.channelVersion && !f.permitNormalUser();
    const int mode = f.outputChannelMode;
    Builder b;
    b.visible("actNewWnd", allowed && (mode == 0 || mode == 1));
    for (int i = 1; i <= 8; ++i) {
        // The array has to outlive the call that takes its constData(); the builder makes its own
        // QString key from it.
        const QByteArray name = "actNewWnd" + QByteArray::number(i);
        b.visible(name.constData(), allowed && (i <= 4 ? (mode == 4 || mode == 8) : mode == 8));
    }
    return b.take();
}

std::optional<QString> inputPropertyCaption(int type, int subChannel) {
    // Registered texts, so the caption follows the language.
    if (type == kVGA)
        return resText("SVGAProp", QStringLiteral("VGA 输入属性"));
    // A quad input counts only through one of its sub-channels: type 13 with sub-channel 2 gets
    // the Video caption, while sub-channel 0 falls through to nullopt and so leaves the action
    // disabled.
    if (type == kVideo || type == kVideo7 || type == kVideo8 ||
        (type == kVideoQuad && subChannel > 0))
        return resText("SVideoProp", QStringLiteral("Video 输入属性"));
    if (type == kNetSD)
        return resText("SNetSDCardProp", QStringLiteral("网络/SD_Card 输入属性"));
    return std::nullopt;
}

QStringList inputPropertyCaptions() {
    QStringList out;
    // One type stands for each caption: kVideo also covers kVideo7, kVideo8 and the quad
    // sub-channels. A new caption in inputPropertyCaption() needs a type of its own in this list.
    for (const int type : {kVGA, kVideo, kNetSD}) {
        if (const std::optional<QString> caption = inputPropertyCaption(type, 0))
            out << *caption;
    }
    return out;
}

// Runs continuously, so it only computes from the facts. Visible, enabled and checked are decided
// separately, and one item's properties may be set far apart: actWndTop gets enabled here near the
// start and visible at the end.
UiState idleUpdateRules(const UiFacts& f) {
    const EditionSwitches& e = f.edition;
    const bool admin = f.isAdmin();
    const bool restricted = f.restricted();
    const bool permitNormal = f.permitNormalUser();
    const WallControlFacts& wall = f.walls[0];
    const bool sel = f.windowSelected;
    Builder b;

    b.enabled("actNewWnd", !f.channelMode)
        .visible("actShowFlag", f.channelLogoSupport && ruleAdmits(f, "actShowFlag"))
        .visible("actHideFlag", f.channelLogoSupport && ruleAdmits(f, "actHideFlag"))
        .visible("actInGroud", f.baseMaps)
        .checked("actLockWnd", f.canvasLocked)
        .visible("actCloseWnd", !e.channelVersion && !permitNormal)
        .enabled("actCloseWnd", sel)
        .visible("actCloseAllWnd", !f.channelMode && !e.channelVersion && !permitNormal)
        .enabled("actCloseAllWnd", f.canvasHasWindows);
    for (const char* name : {"actWndTop", "actWndBottom", "actWndUp", "actWndDown", "actWndProp"})
        b.enabled(name, sel);
    b.visible("actWndUp", !permitNormal)
        .visible("actWndDown", !permitNormal)
        .visible("actWndProp", !e.hideCombSetup && !permitNormal);
    b.checked("actWndLock", sel && f.selectedWndLocked);
    const char* groups[] = {"actGroupNone", "actGroup1", "actGroup2", "actGroup3", "actGroup4"};
    // The array position is the group number, so group 2 ticks actGroup2 and a number outside 0..4
    // ticks nothing. Testing sel matters because selectedWndGroup defaults to 0, which would
    // otherwise tick actGroupNone with no window selected.
    for (int g = 0; g < 5; ++g)
        b.checked(groups[g], sel && f.selectedWndGroup == g);
    const char* ratios[] = {"actUnlockRatio", "act4Ratio3", "act16Ratio9", "act16Ratio10",
                            "actCustomRatio"};
    // The position is the ratio choice here as well: 1 ticks act4Ratio3. The order of the names
    // must follow the stored values.
    for (int r = 0; r < 5; ++r)
        b.checked(ratios[r], sel && f.selectedWndRatio == r);
    // The fit actions disappear, not just grey out, while the selected window is locked or belongs
    // to a group.
    const bool fitFree = sel && !f.selectedWndLocked && !f.selectedWndInGroup;
    for (const char* name : {"actMaxToSingleScreen", "actMaxToCurScreen", "actMaxToFullScreen"})
        b.visible(name, fitFree);

    const bool smallScr = !restricted && e.supportSmallScr;
    b.visible("actSmallScrVisible", smallScr && f.canvasHasSmallScreens)
        .checked("actSmallScrVisible", f.smallScrVisible);
    const char* sides[] = {"btnSmallScrLeft", "btnSmallScrRight", "btnSmallScrTop",
                           "btnSmallScrBottom"};
    for (int s = 0; s < 4; ++s) {
        // walls[0] is the main wall, so the side walls sit one place higher than in monitorGroups:
        // s = 2, the top group, reads monitorGroups[2] and walls[3].
        const WallControlFacts& side = f.walls[size_t(s + 1)];
        b.visible(sides[s],
                  smallScr && f.monitorGroups[size_t(s)] && side.hasLink && side.canOpenClose);
    }

    // In channel mode the scene actions work against the display wall and so depend on what it can
    // do; the scene manager, scene refresh and map have no place there and are hidden.
    if (f.channelMode) {
        b.visible("actReadSceneFromDev", !restricted && wall.exists && wall.canLoadScene)
            .visible("actSaveSceneToDev",
                     (admin || f.isSuperUser()) && wall.exists && wall.canSaveScene)
            .visible("actSceneMgr", false)
            .visible("actRefreshScene", false)
            .visible("actMap", false);
    } else {
        // Outside channel mode only user and edition count for the scene actions. The tests differ
        // on purpose of scope: a super user under orvaskUserPermit still sees actSaveSceneToDev
        // but not actSceneMgr.
        b.visible("actReadSceneFromDev", !f.minPermitUser())
            .visible("actSaveSceneToDev", admin || f.isSuperUser())
            .visible("actSceneMgr", admin || (f.isSuperUser() && !f.permitSuperUser()))
            .visible("actRefreshScene", !restricted)
            .visible("actMap",
                     !e.channelVersion && !e.supportLocPlay && e.supportMap && f.mapHasContent);
    }
    b.visible("actHelpAbout", !restricted).visible("actBackRun", !restricted);

    // A busy wall greys its commands and leaves them visible, so the ribbon does not jump while an
    // operation runs.
    const bool wallReady = wall.exists && !wall.busy;
    if (e.supportLargeScr) {
        const bool openClose = wall.exists && wall.canOpenClose && ruleAdmits(f, "actScrOpen");
        b.visible("actScrOpen", openClose)
            .visible("actScrClose", openClose)
            .enabled("actScrOpen", wallReady)
            .enabled("actScrClose", wallReady);
        const bool lamp = ruleAdmits(f, "btnChangeLamp") && wall.hasLink && wall.canChangeLamp;
        b.visible("btnChangeLamp", lamp).enabled("btnChangeLamp", !wall.busy);
        // Each lamp button follows one bit of lampBits, and the button number is the bit number: a
        // value of 10 (8 + 2) shows btnLamp3 and btnLamp1. Without the lamp right, link or
        // capability all four are hidden whatever the bits say.
        b.visible("btnLamp1", lamp && (wall.lampBits & 2))
            .visible("btnLamp0", lamp && (wall.lampBits & 1))
            .visible("btnLamp2", lamp && (wall.lampBits & 4))
            .visible("btnLamp3", lamp && (wall.lampBits & 8));
    } else {
        b.visible("actScrOpen", false)
            .visible("actScrClose", false)
            .visible("btnChangeLamp", false);
    }
    b.visible("actScreenAdjust", e.supportLargeScr && wall.exists && wall.canAutoAdjust)
        .enabled("actScreenAdjust", wallReady)
        .visible("actScreenAutoColor", e.supportLargeScr && wall.exists && wall.canAutoColor)
        .enabled("actScreenAutoColor", wallReady);
    // Both mode actions share one visibility, and their ticks are opposites taken from
    // channelMode, so exactly one is ticked.
    const bool panelModes =
        ruleAdmits(f, "actModeScreen") && !e.channelVersion && wall.exists && wall.hasPanelCtrl;
    b.visible("actModeWindow", panelModes)
        .visible("actModeScreen", panelModes)
        .enabled("actModeWindow", wallReady)
        .enabled("actModeScreen", wallReady)
        .checked("actModeWindow", !f.channelMode)
        .checked("actModeScreen", f.channelMode);

    // No selected input and an unserved signal type both end as nullopt, which restores the
    // designed caption and disables the action. Caption and enabled state thus come from the same
    // value and cannot disagree.
    const std::optional<QString> propCaption =
        f.inputSelected ? inputPropertyCaption(f.inputSignalType, f.inputSubChannel) : std::nullopt;
    if (propCaption)
        b.caption("actScrProp", *propCaption);
    else
        b.defaultCaption("actScrProp");
    // Visibility of actScrProp is separate from its enabled state: an allowed user sees it greyed
    // when nothing fitting is selected. Device kind 3 hides it, and actSetupVNC too.
    b.enabled("actScrProp", propCaption.has_value())
        .visible("actScrProp", !restricted && f.deviceKind != 3)
        .visible("actSetSubWin", f.cropsSupported && f.inputSelected &&
                                     f.inputSignalType != kNoType && f.inputSignalType != kNetSD)
        .visible("actDeviceInfo", false)
        .visible("actSetupDecoder", admin && e.supportDecoder && f.decoderInputs)
        .visible("actSetupMatrix", admin && (e.supportMatrixToWin || e.supportMatrixDirect))
        .visible("actSetupOutChl", admin && f.outputMapSupport)
        .visible("actSetupSmallScr", admin && e.supportSmallScr)
        .visible("actSetupVNC", admin && e.supportVNC && f.vncInputs && f.deviceKind != 3)
        .visible("actTextFlag", admin && e.supportOldFlag && !f.channelLogoSupport)
        .visible("actSetupPreview", admin && e.supportPreview && f.previewCards)
        .visible("actSetupAlarmHost", admin && e.supportLocPlay && f.pluginHost);
    // The alarm channel items need the edition switch, the plugin host and existing alarm items
    // together. actSetupMap is looser: it needs the plugin host only in editions with
    // supportLocPlay.
    const bool alarms = e.supportLocPlay && f.pluginHost && f.alarmItems;
    b.visible("actSetupAlarmChan", alarms)
        .visible("ActCloseAlarmChan", alarms)
        .visible("actAlarmHostClearAlarm", alarms)
        .visible("actAlarmMapGIS", e.supportLocPlay && f.pluginHost && !e.forbidMapShow)
        .visible("actSetupMap",
                 admin && (!e.supportLocPlay || f.pluginHost) && !e.forbidMapShow)
        .visible("actSetupJoystick", e.supportLocPlay && f.pluginHost)
        .visible("actSetupTimeSchedule", admin && e.supportTimeSchedule)
        .visible("actHotStandBySwitch", f.hotStandby);
    // Shown to administrators only (the rights pass); hot standby hides it for everyone.
    if (f.hotStandby)
        b.visible("actSetupCom", false);
    else
        b.visible("actSetupCom", admin && !e.channelVersion);

    const bool schedule = e.supportTimeSchedule && f.schedule.showScheduler;
    const std::pair<const char*, QString> power[] = {{"actOpenDev1", f.schedule.openDev1Cap},
                                                     {"actCloseDev1", f.schedule.closeDev1Cap},
                                                     {"actOpenDev2", f.schedule.openDev2Cap},
                                                     {"actCloseDev2", f.schedule.closeDev2Cap}};
    // All four power items share one visibility. A caption is set only when it is not empty, so an
    // unnamed device keeps the text its item already has.
    for (const auto& [name, cap] : power) {
        b.visible(name, schedule);
        if (schedule && !cap.isEmpty())
            b.caption(name, cap);
    }
    b.visible("btnIPManager", !permitNormal && !f.hotStandby);
    // This settles the visibility of actWndTop and actWndBottom, whose enabled state was set from
    // the selection above.
    for (const char* name : {"btnEnter", "btnCancel", "btnApply", "btnWndTop", "btnWndBottom",
                             "btnWndProp", "actWndTop", "actWndBottom"})
        b.visible(name, !permitNormal);
    // The new-window pass decides the numbered ones; the idle update the plain one.
    b.visible("actNewWnd", !permitNormal && !e.channelVersion).visible("actSystemSet", !restricted);
    return b.take();
}

}  // namespace vx

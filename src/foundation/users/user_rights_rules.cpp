#include "foundation/users/user_rights_rules.h"

#include "foundation/config/oem_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"


namespace vx {
namespace {

using ItemRule = bool (*)(const UserRightsFacts&);

struct NamedItemRule {
    const char* item;
    ItemRule rule;
};

bool adminOnly(const UserRightsFacts& f) {
    return f.isAdmin();
}
bool wallPower(const UserRightsFacts& f) {
    return mayRun(WallAction::SwitchWallPower, f);
}
bool notRestricted(const UserRightsFacts& f) {
    return !f.restricted();
}
bool notPermitNormal(const UserRightsFacts& f) {
    return !f.permitNormalUser();
}
bool sceneEdits(const UserRightsFacts& f) {
    return !f.permitSuperUser() && !f.permitNormalUser();
}
bool planSetup(const UserRightsFacts& f) {
    return f.isAdmin() || f.orvaskUserPermit;
}
bool planCycle(const UserRightsFacts& f) {
    return f.isAdmin() || !f.minUserPermit;
}
bool notNormalUser(const UserRightsFacts& f) {
    return !f.isNormalUser();
}
bool sceneManager(const UserRightsFacts& f) {
    return f.isAdmin() || (f.isSuperUser() && !f.permitSuperUser());
}
bool readScene(const UserRightsFacts& f) {
    return !f.minPermitUser();
}
bool createWindow(const UserRightsFacts& f) {
    return mayRun(WallAction::CreateWindow, f);
}
bool numberedWindow(const UserRightsFacts& f) {
    return mayRun(WallAction::NumberedWindow, f);
}
bool closeWindow(const UserRightsFacts& f) {
    return mayRun(WallAction::CloseWindow, f);
}
bool closeAll(const UserRightsFacts& f) {
    return mayRun(WallAction::CloseAll, f);
}
bool changeLayer(const UserRightsFacts& f) {
    return mayRun(WallAction::ChangeLayer, f);
}
bool editProperties(const UserRightsFacts& f) {
    return mayRun(WallAction::EditProperties, f);
}
bool panelScene(const UserRightsFacts& f) {
    return mayRun(WallAction::PanelScene, f);
}
// Tools that clear the wall and fill it again.
bool refillWall(const UserRightsFacts& f) {
    return closeAll(f) && createWindow(f);
}

// Ribbon twins and the display-wall panel's buttons share their rules.
constexpr NamedItemRule kItemRules[] = {
    // Settings, tools and records of the administrators.
    {"actWebServer", adminOnly},
    {"actSetupCom", adminOnly},
    {"actSetupInputSrc", adminOnly},
    {"actExtTools", adminOnly},
    {"actInMapDev", adminOnly},
    {"actSetupUser", adminOnly},
    // Shown to administrators; the handlers refuse normal users only.
    {"actBackup", notNormalUser},
    {"actRestore", notNormalUser},
    {"actTestWnd", adminOnly},
    {"actLoginfo", adminOnly},
    {"actSetupComb", adminOnly},
    {"actSetupDecoder", adminOnly},
    {"actSetupMatrix", adminOnly},
    {"actSetupOutChl", adminOnly},
    {"actSetupSmallScr", adminOnly},
    {"actSetupVNC", adminOnly},
    {"actTextFlag", adminOnly},
    {"actSetupPreview", adminOnly},
    {"actSetupAlarmHost", adminOnly},
    {"actSetupMap", adminOnly},
    {"actSetupTimeSchedule", adminOnly},
    {"actHotStandbyConfig", adminOnly},
    {"actF2", adminOnly},  // the hidden shortcut to the wall setup
    // The communications monitor: frames show log-in fields, and a typed frame goes to any
    // device.
    {"actMonitor", adminOnly},
    {"actSetupLargeScr", adminOnly},
    {"btnLargeScrSetup", adminOnly},
    {"btnDataSync", adminOnly},
    {"btnBatchRename", adminOnly},
    {"btnAdvanceSync", adminOnly},
    {"actScrOpen", wallPower},
    {"actScrClose", wallPower},
    {"actScrOpenCell", wallPower},
    {"actScrCloseCell", wallPower},
    {"actModeScreen", notRestricted},
    {"actModeWindow", notRestricted},
    {"btnChangeLamp", notRestricted},
    {"btnChangeLampCell", notRestricted},
    {"btnLamp0", notRestricted},
    {"btnLamp1", notRestricted},
    {"btnLamp2", notRestricted},
    {"btnLamp3", notRestricted},
    // The monitor groups around the wall.
    {"actScrOpenLeft", notRestricted},
    {"actScrCloseLeft", notRestricted},
    {"actScrOpenRight", notRestricted},
    {"actScrCloseRight", notRestricted},
    {"actScrOpenTop", notRestricted},
    {"actScrCloseTop", notRestricted},
    {"actScrOpenBottom", notRestricted},
    {"actScrCloseBottom", notRestricted},
    {"actShowFlag", notPermitNormal},
    {"actHideFlag", notPermitNormal},
    {"btnSceneDel", sceneEdits},
    {"btnSceneRename", sceneEdits},
    {"btnSetupProject", planSetup},
    {"chkProjectCycle", planCycle},
    // Names of inputs and sources are stored settings.
    {"actRename", notRestricted},
    {"actSmallScrVisible", notRestricted},
    {"btnSmallScrLeft", notRestricted},
    {"btnSmallScrRight", notRestricted},
    {"btnSmallScrTop", notRestricted},
    {"btnSmallScrBottom", notRestricted},
    {"actRefreshScene", notRestricted},
    {"actHelpAbout", notRestricted},
    {"actBackRun", notRestricted},
    {"actScrProp", notRestricted},
    {"actSystemSet", notRestricted},
    {"btnIPManager", notPermitNormal},
    // The pre-edit of the wall and the ribbon's window order buttons.
    {"btnEnter", notPermitNormal},
    {"btnCancel", notPermitNormal},
    {"btnApply", notPermitNormal},
    {"btnWndTop", notPermitNormal},
    {"btnWndBottom", notPermitNormal},
    {"btnWndProp", notPermitNormal},
    {"beLangCombo", notNormalUser},
    {"cbbLang", notNormalUser},
    // Scenes.
    {"actSaveSceneToDev", notNormalUser},
    {"actSceneMgr", sceneManager},
    {"actReadSceneFromDev", readScene},
    {"actPanelScene", panelScene},
    // The windows of the wall, wherever their actions are (ribbon, window menu, keys).
    {"actNewWnd", createWindow},
    {"actNewWnd1", numberedWindow},
    {"actNewWnd2", numberedWindow},
    {"actNewWnd3", numberedWindow},
    {"actNewWnd4", numberedWindow},
    {"actNewWnd5", numberedWindow},
    {"actNewWnd6", numberedWindow},
    {"actNewWnd7", numberedWindow},
    {"actNewWnd8", numberedWindow},
    {"actCloseWnd", closeWindow},
    {"actCloseAllWnd", closeAll},
    {"actWndTop", changeLayer},
    {"actWndBottom", changeLayer},
    {"actWndUp", changeLayer},
    {"actWndDown", changeLayer},
    {"actWndProp", editProperties},
    // The batch-window tool (Ctrl+Shift+T), its split layouts and the output channel modes
    // clear the wall and open windows.
    {"actBatchOpenWnd", refillWall},
    {"btnOpenWndTest", refillWall},
    {"actOneWnd", refillWall},
    {"actTwoWnd", refillWall},
    {"actFourWnd", refillWall},
    {"actEightWnd", refillWall},
    {"actSixthWnd", refillWall},
    {"actOutputChannelMode4", refillWall},
    {"actOutputChannelMode8", refillWall},
};

// What every user may use: what shows is decided by the edition and the devices only (the
// view, the zoom, window locks and fitting, device tools every user operates).
constexpr const char* kOpenItems[] = {
    // The program, the operation mode, the view and the zoom.
    "actFileExit", "actFileShow", "actSwitchUser", "actMSCControl", "actLocPlay", "beSkinCombo",
    "btnDispRate", "actFitAll", "actFitHeight", "actFitWidth", "actRate30", "actRate50",
    "actRate75", "actRate100", "btnRateDec", "btnRateInc", "actMap", "actAlarmMapGIS",
    // Windows: locks, window groups, aspect locks, fitting, crops and screen labels.
    "actLockWnd", "actWndLock", "actGroupNone", "actGroup1", "actGroup2", "actGroup3",
    "actGroup4", "actUnlockRatio", "act4Ratio3", "act16Ratio9", "act16Ratio10", "actCustomRatio",
    "actSetSubWin", "actMaxToSingleScreen", "actMaxToCurScreen", "actMaxToFullScreen",
    "actMaxAllToSingleScreen", "actVGAAutoWnd", "actCellTitle", "actCellTitleStayOnTop",
    "actCellValid", "actInGroud",
    // Scenes kept in files of the operator's, scene cycling, the display wall's adjustments,
    // the time-scheduled power, hot standby's switch, alarms.
    "actOpenScene", "actSaveScene", "actSceneCycle", "actScreenAdjust", "actScreenAutoColor",
    "actVeltrix", "actOpenDev1", "actCloseDev1", "actOpenDev2", "actCloseDev2",
    "actHotStandBySwitch", "actSetupAlarmChan", "ActCloseAlarmChan", "actAlarmHostClearAlarm",
    // Side panels: recalling a scene or running a plan (each scene's and plan's own user rule
    // is checked when it runs); the display wall's adjustments, readouts and channels of the
    // selected cells.
    "btnChangeToScene", "btnCallProject", "actScreenAdjustCell", "actScreenColorCell",
    "actScreenDebugCell", "actScreenLogCell", "channel",
    // Device tools every operator uses (their edition and devices decide whether they show).
    "actSetupJoystick", "dxBarLargeButton15", "btnNetworkServer", "actDeviceInfo",
    "BtnInOutSetRelation", "actInputStatusValid",
    "actDecoderDebugMode", "actShowBgDDR3", "actUseNet",
    // The input lists' context menu: the device and the selected input decide.
    "actAddSubWin", "actDelSubWin", "actEditSubWin", "actVGAAuto", "actEncoderNetSet",
    "actEncoderUserSet", "actEncoderVideoSet", "actEncoderOsdSet", "actShowFlagChl", "actChlFlag",
    "actInputPropCfg", "actInputInfo", "btnClearVideoSource", "btnDecodingCapability",
    "btnConnStatus", "btnPreLike", "btnDecoderSetup", "btnReadDDR3Status", "btnSetupInBackground",
    "btnEDIDModify", "bsiDecoderMode", "btnDecoderModeSingle", "btnDecoderModeDOne",
    "btnVGADVIModeCIF", "btnDecorderIIMode16",
};

}  // namespace

UserRightsFacts userRightsFacts(const OEMConfig& edition, int userMode) {
    UserRightsFacts f;
    f.userMode = userMode;
    f.orvaskUserPermit = edition.orvaskUserPermit;
    f.minUserPermit = edition.minUserPermit;
    f.channelVersion = edition.channelVersion;
    return f;
}

UserRightsFacts currentUserRights() {
    return userRightsFacts(getOEMConfig(), userMgr().CurrentUserMode);
}

bool mayRun(WallAction action, const UserRightsFacts& f) {
    switch (action) {
        case WallAction::CloseWindow:
        case WallAction::CloseAll:
            return !f.channelVersion && !f.permitNormalUser();
        case WallAction::NumberedWindow:
            return !f.channelVersion && !f.permitNormalUser();
        case WallAction::CreateWindow:
        case WallAction::ChangeLayer:
        case WallAction::EditProperties:
            return !f.permitNormalUser();
        case WallAction::SwitchWallPower:
            return !f.minPermitUser();
        case WallAction::PanelScene:
            return !f.restricted();
    }
    return false;
}

std::optional<bool> mayUse(const QString& item, const UserRightsFacts& facts) {
    for (const NamedItemRule& r : kItemRules) {
        if (item == QLatin1String(r.item))
            return r.rule(facts);
    }
    return std::nullopt;
}

QStringList userRightsItems() {
    QStringList out;
    for (const NamedItemRule& r : kItemRules)
        out << QString::fromLatin1(r.item);
    return out;
}

bool openToEveryUser(const QString& item) {
    for (const char* open : kOpenItems) {
        if (item == QLatin1String(open))
            return true;
    }
    return false;
}

QStringList openItems() {
    QStringList out;
    for (const char* open : kOpenItems)
        out << QString::fromLatin1(open);
    return out;
}

bool checkItemRight(const QString& item, QWidget* parent) {
    if (mayUse(item, currentUserRights()).value_or(true))
        return true;
    showError(rightsErrorText(), parent);
    return false;
}

}  // namespace vx

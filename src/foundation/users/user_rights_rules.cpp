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

// Ribbon twins and the display-wall panel's buttons share their rules.
constexpr NamedItemRule kItemRules[] = {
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
            return !f.channelVersion;
        case WallAction::CreateWindow:
        case WallAction::ChangeLayer:
        case WallAction::EditProperties:
            return !f.permitNormalUser();
        case WallAction::SwitchWallPower:
            return !f.minPermitUser();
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

bool checkItemRight(const QString& item, QWidget* parent) {
    if (mayUse(item, currentUserRights()).value_or(true))
        return true;
    showError(rightsErrorText(), parent);
    return false;
}

}  // namespace vx

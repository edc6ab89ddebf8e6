#pragma once
// The rights rules of the user's actions, one table for every way an action is reached: the
// main window's ribbon and hot keys, the side panels' buttons, the canvas, and the remote
// service acting as a user. The window hides what a rule refuses; the action checks the same
// rule again where it runs.
//
// Users: mode 0 administrator, 1 super user, 2 and above normal user. The edition's
// OrvaskUserPermit restricts super and normal users, its MinUserPermit normal users.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vx {

class OEMConfig;
class UserMgr;

// What the rules depend on, read when an action runs.
struct UserRightsFacts {
    int userMode = 0;
    bool orvaskUserPermit = false;
    bool minUserPermit = false;
    bool channelVersion = false;  // an edition without wall controller

    bool isAdmin() const { return userMode == 0; }
    bool isSuperUser() const { return userMode == 1; }
    bool isNormalUser() const { return userMode > 1; }
    bool minPermitUser() const { return minUserPermit && isNormalUser(); }
    bool permitNormalUser() const { return orvaskUserPermit && isNormalUser(); }
    bool permitSuperUser() const { return orvaskUserPermit && isSuperUser(); }
    // Restricted: the rules of either option apply to this user.
    bool restricted() const { return minPermitUser() || permitNormalUser(); }
};

// The facts of an edition for a user of that mode.
UserRightsFacts userRightsFacts(const OEMConfig& edition, int userMode);
// The facts of the process-wide edition and current user.
UserRightsFacts currentUserRights();

// Operations on the windows of a wall and on the wall's panels.
enum class WallAction {
    CreateWindow,    // the new-window action, drawing a window
    NumberedWindow,  // the numbered new-window actions (windows per input channel)
    CloseWindow,     // closing one window (action, Delete key, caption button)
    CloseAll,        // clearing a wall
    ChangeLayer,     // top, bottom, up, down
    EditProperties,
    SwitchWallPower,  // opening and closing the display wall's panels
    PanelScene,       // recalling a scene the display wall's panels keep
};

bool mayRun(WallAction action, const UserRightsFacts& facts);

// The rule of an action or widget by its object name (ribbon actions such as
// "actSetupLargeScr", side-panel widgets such as "btnSceneDel"): whether the user may use
// it; nullopt for a name no rule covers.
std::optional<bool> mayUse(const QString& item, const UserRightsFacts& facts);
// Every name the rules of mayUse() cover.
QStringList userRightsItems();
// Items no rule refuses to any user (the edition and the devices decide whether they show).
// Every entry point of the console is either covered by mayUse() or listed here.
bool openToEveryUser(const QString& item);
QStringList openItems();

// The check an action runs itself: true when the current user may use the item (or no rule
// covers it); otherwise the error box "你的权限不够，只有管理员才可以进行本项操作！" and false.
bool checkItemRight(const QString& item, QWidget* parent = nullptr);

}  // namespace vx

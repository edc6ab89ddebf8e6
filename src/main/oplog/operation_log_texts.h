#pragma once
// The operation log's vocabulary: the action tag of every record and the text of its
// content. The tags and formats are what the log database stores and the viewer filters on,
// so they are kept exactly (including the trailing blank of "WindowCloseAll" and the two
// blanks of the scene loads).

#include <QString>

namespace vx::oplog {

inline constexpr char kLogin[] = "Login";
inline constexpr char kSwitchUser[] = "SwitchUser";
inline constexpr char kLogout[] = "Logout";
inline constexpr char kWindowCreate[] = "WindowCreate";
inline constexpr char kWindowMove[] = "WindowMove";
inline constexpr char kWindowClose[] = "WindowClose";
inline constexpr char kWindowCloseAll[] = "WindowCloseAll";
inline constexpr char kSaveScene[] = "SaveScene";
inline constexpr char kCallScene[] = "CallScene";
inline constexpr char kLoadScene[] = "LoadScene";
inline constexpr char kLoadSceneFromDevice[] = "LoadSceneFromDevice";
// A plan notice: a refused plan, a skipped timed plan, a failed step.
inline constexpr char kPlan[] = "Plan";
// A matrix notice: a switch the matrix answered late.
inline constexpr char kMatrix[] = "Matrix";
// A display-panel notice: a command the panels answered late.
inline constexpr char kPanel[] = "Panel";
// A network notice: callers the remote control refused (summarised), a list of allowed
// senders with entries that admit nobody.
inline constexpr char kNetwork[] = "Network";

// What a window record carries of a wall window.
struct WindowLogValues {
    int group = 0;  // the device group number
    int wndId = 0;
    QString caption;
    int channel = 0;
    int subChannel = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// "User:%s login." (log-in and user switch).
QString userLoginText(const QString& user);
// "User:%s logout."
QString userLogoutText(const QString& user);
// "Group:%d WndId:%d Caption:%s Channel:%d SubChannel:%d Left:%d Top:%d Width:%d Height:%d"
// (window creation, move and resize).
QString windowText(const WindowLogValues& w);
// "Group:%d WndId:%d"
QString windowCloseText(int group, int wndId);
// "Group:%d " with the trailing blank.
QString windowCloseAllText(int group);
// "Group:%d SceneId:%d" (scene save and recall from a local scene file).
QString sceneText(int group, int sceneId);
// "Group:%d  SceneId:%d" with two blanks (scene loads, also from the controller).
QString sceneLoadText(int group, int sceneId);

}  // namespace vx::oplog

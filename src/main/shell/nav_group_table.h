#pragma once
// The navigation groups on the left of the main window, in index order, and the main
// window's timers, as data.

#include <QString>
#include <vector>

namespace vx {

struct NavGroupDef {
    QString name;     // "dxNavBarGroupControl"
    QString caption;  // "控制器输入"
    QString content;  // name of the content widget the group holds
    bool resizable = true;
    bool visibleAtStart = true;
    int smallImage = 0;
    int designHeight = 0;  // the height a group returns to when no size is stored
};

const std::vector<NavGroupDef>& navGroupTable();

// Group names used by the window's own rules.
namespace nav_group {
inline const QString kControl = QStringLiteral("dxNavBarGroupControl");
inline const QString kInputSrc = QStringLiteral("dxNavBarGroupInputSrc");
inline const QString kPTZ = QStringLiteral("dxNavBarGroupPTZ");
inline const QString kDVRPlay = QStringLiteral("dxNavBarGroupDVRPlay");
inline const QString kProject = QStringLiteral("dxNavBarGroupProject");
inline const QString kDec = QStringLiteral("dxNavBarGroupDec");
inline const QString kVNC = QStringLiteral("dxNavBarGroupVNC");
inline const QString kMatrixPan = QStringLiteral("dxNavBarGroupMatrixPan");
inline const QString kMatrixInput = QStringLiteral("dxNavBarGroupMatrixInput");
inline const QString kMatrixCtrl = QStringLiteral("dxNavBarGroupMatrixCtrl");
inline const QString kSceneList = QStringLiteral("dxNavBarGroupSceneList");
inline const QString kCustom = QStringLiteral("dxNavBarGroupCustom");
inline const QString kMeeting = QStringLiteral("dxNavBarGroupMeeting");
}  // namespace nav_group

struct TimerDef {
    QString name;
    int intervalMs = 0;
    bool running = false;  // enabled when the window is created
};

const std::vector<TimerDef>& mainTimerTable();

}  // namespace vx

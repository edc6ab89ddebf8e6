#include "main/connection/window_readback.h"

#include "foundation/app/debug_log.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "main/connection/connection_host.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "wall/read_back_windows.h"
#include "wall/wnd_mgr.h"

#include <QStringList>

namespace vx {
namespace {

// The scene number under which the controller lists the wall's current windows.
constexpr int kCurrentWall = 0;

}  // namespace

WindowReadback::WindowReadback(DeviceMagr& magr, ConnectionHost& host,
                               const ConnectionOptions& options, ControllerInfo& info)
    : magr_(magr), host_(host), options_(options), info_(info) {}

bool WindowReadback::readWallsFromDevice() {
    if (magr_.offlineMode())
        return false;
    HostBusyScope busy(host_);
    bool allRead = true;
    for (int g = 0; g < kWallGroupCount; ++g) {
        WndMgr* canvas = host_.canvas(g);
        if (!isGroupValid(g, info_, groupPermitFor(g, options_, host_.userGroupMask()))) {
            if (canvas) {
                canvas->setSelected(nullptr);
                canvas->clearWnds();
            }
            continue;
        }
        allRead = readWall(g) && allRead;
    }
    return allRead;
}

bool WindowReadback::readWall(int group) {
    WndMgr* canvas = host_.canvas(group);
    if (!canvas || magr_.offlineMode())
        return false;
    QStringList lines;
    if (readWallLines(deviceGroupNo(group, info_.hasGroups), lines) != 0 || lines.isEmpty()) {
        debugLog(QStringLiteral("ReadWalls"),
                 QStringLiteral("no window list from the controller for wall group %1").arg(group));
        return false;
    }
    lines.removeLast();  // the closing line
    fillCanvas(*canvas, lines);
    return true;
}

bool sceneFormat2Of(const ControllerInfo& info, DeviceMagr& magr) {
    // Generation 3 and developer mode have it without a probe.
    if (info.deviceKind == 3 || magr.isDevMode())
        return true;
    return SceneCommands(magr).hasSceneFormat2();
}

int WindowReadback::readWallLines(int deviceGroup, QStringList& lines) {
    SceneCommands scenes(magr_);
    if (!info_.sceneFormat2)
        info_.sceneFormat2 = sceneFormat2Of(info_, magr_);
    if (*info_.sceneFormat2) {
        int result = scenes.readSceneFromDevice2(deviceGroup, kCurrentWall, lines);
        if (result == -1) {
            lines.clear();
            result = scenes.readSceneFromDevice2(deviceGroup, kCurrentWall, lines);
        }
        if (result != -2)
            return result;
        lines.clear();
    }
    return scenes.readSceneFromDevice(deviceGroup, kCurrentWall, lines);
}

void WindowReadback::fillCanvas(WndMgr& canvas, const QStringList& lines) {
    canvas.setSelected(nullptr);
    canvas.clearWnds();
    addReadBackWindows(canvas, lines, host_.inputCheck(),
                       [](const QString& line, const QString& reason) {
                           debugLog(QStringLiteral("ReadWalls"),
                                    QStringLiteral("window line skipped (%1): %2").arg(reason, line));
                       });
    canvas.redraw();
}

}  // namespace vx

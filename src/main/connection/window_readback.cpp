/*
 * Reads the windows now on the walls from the controller and rebuilds the canvases from them.
 * readWallsFromDevice and readWall choose the walls; read() fetches their lines in one device job
 * and fills the canvases in its completion, holding a ConnectionBusy from start to end. The answer
 * about the scene format is kept in the controller info, so later reads need no new probe.
 */
#include "main/connection/window_readback.h"

#include "foundation/app/debug_log.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/scene_commands.h"
#include "main/connection/connection_host.h"
#include "main/connection/controller_connection.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "scenes/scene_operations.h"
#include "wall/read_back_windows.h"
#include "wall/wnd_mgr.h"

#include <memory>

namespace vx {
namespace {

// The scene number under which the controller lists the wall's current windows.
constexpr int kCurrentWallScene = 0;

// The lines of the wall's scene 0 in the reply format the controller knows.
int readCurrentWallLines(SceneCommands& scenes, bool format2, int deviceGroup,
                         QStringList& lines) {
    // A result of -1 is tried once more, and -2 falls back to the older format; other results are
    // final. For example, -1 followed by -2 ends in readSceneFromDevice. The lines are cleared
    // before each further try, so that leftovers of a failed one do not mix in.
    if (format2) {
        int result = scenes.readSceneFromDevice2(deviceGroup, kCurrentWallScene, lines);
        if (result == -1) {
            lines.clear();
            result = scenes.readSceneFromDevice2(deviceGroup, kCurrentWallScene, lines);
        }
        if (result != -2)
            return result;
        lines.clear();
    }
    return scenes.readSceneFromDevice(deviceGroup, kCurrentWallScene, lines);
}

void fillReadBackCanvas(WndMgr& canvas, const QStringList& lines, const ReadBackInputCheck& check) {
    // The selection is dropped before the windows are cleared, so that it does not refer to a
    // removed window.
    canvas.setSelected(nullptr);
    canvas.clearWnds();
    addReadBackWindows(canvas, lines, check, [](const QString& line, const QString& reason) {
        debugLog(QStringLiteral("ReadWalls"),
                 QStringLiteral("window line skipped (%1): %2").arg(reason, line));
    });
    canvas.redraw();
}

}  // namespace

bool sceneFormat2Of(int deviceKind, ControllerChannel& ch) {
    // Generation 3 and developer mode have it without a probe.
    if (deviceKind == 3 || ch.isDevMode())
        return true;
    return SceneCommands(ch).hasSceneFormat2();
}

WallWindowsRead readWallWindowLines(ControllerChannel& ch, int deviceKind,
                                    std::optional<bool> sceneFormat2,
                                    const std::vector<WallToRead>& walls) {
    WallWindowsRead out;
    out.sceneFormat2 = sceneFormat2;
    SceneCommands scenes(ch);
    for (const WallToRead& wall : walls) {
        // Probed at the first wall only when the caller brought no answer, then reused for the
        // rest. With no walls to read it stays unset.
        if (!out.sceneFormat2)
            out.sceneFormat2 = sceneFormat2Of(deviceKind, ch);
        WallWindowLines read;
        read.group = wall.group;
        read.result = readCurrentWallLines(scenes, *out.sceneFormat2, wall.deviceGroup, read.lines);
        out.walls.push_back(std::move(read));
    }
    return out;
}

WindowReadback::WindowReadback(ControllerConnection& connection) : connection_(connection) {}

void WindowReadback::readWallsFromDevice(std::function<void(bool)> done) {
    ControllerConnection& c = connection_;
    // Offline, done gets false before this call returns, and the canvases keep their windows.
    if (c.deviceMagr().offlineMode()) {
        if (done)
            done(false);
        return;
    }
    ConnectionHost& host = c.host();
    std::vector<WallToRead> walls;
    bool everyCanvas = true;  // a valid group without canvas counts as not read
    for (int g = 0; g < kWallGroupCount; ++g) {
        // The canvas of a group that is not valid is emptied right away, before the job runs, and
        // does not count against the result.
        if (!c.isGroupValid(g)) {
            if (WndMgr* canvas = host.canvas(g)) {
                canvas->setSelected(nullptr);
                canvas->clearWnds();
            }
            continue;
        }
        if (host.canvas(g))
            walls.push_back({g, c.getDeviceGroupNo(g)});
        else
            everyCanvas = false;
    }
    // With groups 0 and 1 valid but a canvas only for 0, wall 0 is still read and done gets false.
    read(std::move(walls), everyCanvas, std::move(done));
}

void WindowReadback::readWall(int group, std::function<void(bool)> done) {
    ControllerConnection& c = connection_;
    if (!c.host().canvas(group) || c.deviceMagr().offlineMode()) {
        if (done)
            done(false);
        return;
    }
    read({{group, c.getDeviceGroupNo(group)}}, true, std::move(done));
}

void WindowReadback::read(std::vector<WallToRead> walls, bool allRead,
                          std::function<void(bool)> done) {
    ControllerConnection* c = &connection_;
    // Shared with the completion, so the hold outlasts this call and lasts until the answer has
    // been applied.
    auto busy = std::make_shared<ConnectionBusy>(*c);
    // Kind and format are copied here so that the job does not reach into the controller info.
    const int kind = c->info().deviceKind;
    const std::optional<bool> format2 = c->info().sceneFormat2;
    c->deviceMagr().jobs().run(
        [kind, format2, walls = std::move(walls)](ControllerChannel& ch) {
            return readWallWindowLines(ch, kind, format2, walls);
        },
        [c, busy, allRead, done = std::move(done)](WallWindowsRead read) mutable {
            c->info().sceneFormat2 = read.sceneFormat2;
            ConnectionHost& host = c->host();
            for (WallWindowLines& wall : read.walls) {
                // Looked up again, since the canvas or the link state may have changed while the
                // job ran. A wall without a usable list keeps its present windows, and the other
                // walls are still filled.
                WndMgr* canvas = host.canvas(wall.group);
                if (!canvas || c->deviceMagr().offlineMode() || wall.result != 0 ||
                    wall.lines.isEmpty()) {
                    debugLog(QStringLiteral("ReadWalls"),
                             QStringLiteral("no window list from the controller for wall group %1")
                                 .arg(wall.group));
                    allRead = false;
                    continue;
                }
                // A list holding just the closing line becomes empty here and clears the canvas:
                // the wall has no windows. A list without any line was treated above as not read.
                wall.lines.removeLast();  // the closing line
                fillReadBackCanvas(*canvas, wall.lines, host.inputCheck());
                // Windows the controller shows where the wall, as set up now, has no room.
                if (const std::vector<int> off = wndIdsOffTheWall(*canvas); !off.empty())
                    host.tellNotice(sceneWindowsOffWallText(0, off));
            }
            // Released before done is called, so that done runs with this hold already ended.
            busy->release();
            if (done)
                done(allRead);
        },
        c);
}

}  // namespace vx

#include "main/connection/wall_readback.h"

#include "foundation/device/device_magr.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_options.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "main/connection/wall_setup_rules.h"
#include "wall/wnd_mgr.h"

namespace vx {

WallReadback::WallReadback(DeviceMagr& magr, ConnectionHost& host, const ConnectionOptions& options,
                           ControllerInfo& info)
    : magr_(magr), host_(host), options_(options), info_(info) {}

bool WallReadback::isGroupValid(int group) const {
    return vx::isGroupValid(group, info_, groupPermitFor(group, options_, host_.userGroupMask()));
}

int WallReadback::deviceGroupNo(int group) const {
    return vx::deviceGroupNo(group, info_.hasGroups);
}

bool WallReadback::applyDeviceConfig() {
    IniSetting& s = getIniSetting();
    s.readWallOptions(host_.mainConfig());
    host_.wallOptionsRead();
    info_.screenRotation = s.scrRotate;

    bool first = true;
    for (int g = 0; g < kWallGroupCount; ++g) {
        if (!isGroupValid(g))
            continue;
        const size_t i = size_t(g);
        WallGroupGeometry& geo = info_.groups[i];
        geo.rows = s.scrLine[i];
        geo.columns = s.scrColumn[i];
        geo.subRows = s.scrSubLine[i];
        geo.subColumns = s.scrSubColumn[i];
        geo.screenWidth = s.scrWidth[i];
        geo.screenHeight = s.scrHeight[i];
        geo.edgeX = s.scrEdgeX[i];
        geo.edgeY = s.scrEdgeY[i];

        WndMgr* canvas = host_.canvas(g);
        if (canvas) {
            canvas->setSmallScrVisible(s.smallScrVisible);
            if (EncryptIniFile* data = host_.deviceData())
                canvas->loadSmallScrs(data->ini());
        }

        if (!options_.channelVersion && !magr_.offlineMode()) {
            if (info_.yxMode) {
                if (!readLedWall(g, geo, canvas))
                    return false;
            } else {
                readGridCombination(g, geo, s);
            }
            if (first)
                readRotation(s);
        }

        if (canvas)
            setupCanvas(g, geo, *canvas, s);
        host_.loadCellTitles(g);
        if (canvas)
            canvas->fitAll();
        host_.setupLargeControls(g);
        if (first)
            host_.loadSceneList(g);
        first = false;
    }
    // The controller's geometry was stored above: the exported link takes it now.
    if (!options_.channelVersion && !magr_.offlineMode())
        host_.wallOptionsRead();
    host_.updateGroupTabs();
    return true;
}

bool WallReadback::readLedWall(int group, WallGroupGeometry& geo, WndMgr* canvas) {
    WallLayoutCommands commands(magr_);
    const int wall = deviceGroupNo(group);
    YxCombination yx = geo.yxCombination;
    if (commands.readYxCombination(wall, yx) < 0)
        return true;
    geo.yxCombination = yx;
    geo.subRows = yx.v1;
    geo.subColumns = yx.v2;
    geo.ledCount = yx.v3;
    if (geo.ledCount <= 0)
        return true;
    QStringList lines;
    if (commands.readYxScreens(wall, lines) != 0)
        return true;
    // Every screen line and the closing line: a shorter list leaves the walls as they are.
    if (lines.size() < geo.ledCount + 1)
        return false;
    if (!canvas)
        return true;
    canvas->clearLEDScreens();
    for (qsizetype n = 0; n + 1 < lines.size(); ++n) {
        const std::optional<LedScreenValues> v = ledScreenFromLine(lines[n]);
        if (!v)
            continue;
        LEDScreen* led = canvas->addLEDScreen();
        led->number = v->number;
        led->ownerValue1 = v->ownerValue1;
        led->ownerValue2 = v->ownerValue2;
        led->width = v->width;
        led->height = v->height;
        led->x = v->x;
        led->y = v->y;
    }
    canvas->sortLEDScreens();
    return true;
}

void WallReadback::readGridCombination(int group, WallGroupGeometry& geo, IniSetting& s) {
    WallLayoutCommands commands(magr_);
    Combination c = geo.combination;
    c.mode = info_.outputChannelMode;
    if (commands.readCombination(deviceGroupNo(group), c) < 0)
        return;
    geo.combination = c;
    info_.outputChannelMode = c.mode;
    if (c.scrLine <= 0 || c.scrColumn <= 0)
        return;  // the stored geometry stays
    const size_t i = size_t(group);
    geo.rows = c.scrLine;
    geo.columns = c.scrColumn;
    geo.subRows = c.scrSubLine;
    geo.subColumns = c.scrSubColumn;
    geo.screenWidth = c.timing.deLength;
    geo.screenHeight = c.timing.deHeight;
    geo.edgeX = c.timing.edgeX;
    geo.edgeY = c.timing.edgeY;
    s.scrLine[i] = quint8(geo.rows);
    s.scrColumn[i] = quint8(geo.columns);
    s.scrSubLine[i] = quint8(geo.subRows);
    s.scrSubColumn[i] = quint8(geo.subColumns);
    s.scrEdgeX[i] = geo.edgeX;
    s.scrEdgeY[i] = geo.edgeY;
    s.scrWidth[i] = geo.screenWidth;
    s.scrHeight[i] = geo.screenHeight;
    s.writeWallOptions(host_.mainConfig());
}

void WallReadback::readRotation(IniSetting& s) {
    WallAppearanceCommands commands(magr_);
    int value = s.scrRotate;
    const int result = commands.readRotation(value);
    if (result == 0) {
        s.scrRotate = quint8(value);
        info_.screenRotation = s.scrRotate;
    } else if (result == -2) {
        s.scrRotate = 0;
        info_.screenRotation = 0;
    }
    s.writeWallOptions(host_.mainConfig());
}

void WallReadback::setupCanvas(int group, const WallGroupGeometry& geo, WndMgr& canvas,
                               const IniSetting& s) {
    if (info_.yxMode) {
        canvas.setupLEDWall(geo.subRows, geo.subColumns);
        return;
    }
    const size_t i = size_t(group);
    WallDisplayOptions display;
    display.useLogicScreenSize = s.useLogicScreenSize[i];
    display.fullWidth = s.fullWidth[i];
    display.fullHeight = s.fullHeight[i];
    display.fullMode = s.fullMode[i];
    display.bottomMonitor = s.bottomMonitor;
    display.bottomMonitorCount = s.bottomMonitorCount;
    canvas.setupWall(wallSetupFor(geo, info_.screenRotation, display));
}

}  // namespace vx

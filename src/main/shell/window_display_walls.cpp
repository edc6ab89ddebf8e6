#include "main/shell/window_display_walls.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/wall_automation.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/ini_setting.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"

#include <QDateTime>
#include <QDockWidget>
#include <QTimer>

namespace vx {

WindowDisplayWalls::WindowDisplayWalls(MainWindow& window, WindowConnection& connection)
    : window_(window) {
    DisplayWalls::Environment env;
    env.groupValid = [](int group) {
        const IniSetting& s = getIniSetting();
        return group == 0 || (s.supportGroup && s.groupValid[static_cast<size_t>(group)]);
    };
    env.geometry = [](int kind, int group) {
        const IniSetting& s = getIniSetting();
        const auto g = static_cast<size_t>(group);
        DisplayWalls::Geometry geometry;
        if (kind == 0) {
            geometry.rows = s.scrLine[g];
            geometry.cols = s.scrColumn[g];
            geometry.cellWidth = s.scrWidth[g];
            geometry.cellHeight = s.scrHeight[g];
        } else {
            geometry.linkOn = false;  // side walls get their link with the monitor groups
        }
        return geometry;
    };
    env.repaint = [this](int) {
        if (panel_)
            panel_->refresh();
    };
    walls_ = std::make_unique<DisplayWalls>(std::move(env));

    panel_ = new DisplayWallPanel(*walls_);
    dock_ = new QDockWidget(QStringLiteral("大屏幕"), &window_);
    dock_->setObjectName(QStringLiteral("dockDisplayWall"));
    dock_->setWidget(panel_);
    window_.addDockWidget(Qt::RightDockWidgetArea, dock_);

    WallAutomation::Hooks hooks;
    hooks.openCloseAll = [this](int kind, int group, bool open) {
        return walls_->openCloseAll(kind, open, group, true);
    };
    hooks.control = [this](int kind, int group) { return walls_->control(kind, group); };
    hooks.repaint = [this](int) { panel_->refresh(); };
    automation_ = std::make_unique<WallAutomation>(std::move(hooks), QDateTime::currentDateTime());
    if (QTimer* t = window_.timer(QStringLiteral("tmrOpenClose")))
        connect(t, &QTimer::timeout, this,
                [this] { automation_->tick(QDateTime::currentDateTime()); });

    if (getOEMConfig().supportLargeScr) {
        createLargeControls();
        connect(&connection, &WindowConnection::wallWindowsRead, this,
                &WindowDisplayWalls::createLargeControls);
    }
    wireActions();
}

WindowDisplayWalls::~WindowDisplayWalls() {
    ActionSet& a = window_.actions();
    for (const char* name : {"actScrOpen", "actScrClose", "actModeScreen", "actModeWindow",
                             "actScreenAdjust", "btnLamp0", "btnLamp1", "btnLamp2", "btnLamp3"})
        a.setHandler(QString::fromLatin1(name), {});
}

void WindowDisplayWalls::createLargeControls() {
    walls_->createAll();
    panel_->setGroup(window_.context().currentGroup());
}

void WindowDisplayWalls::setupGroup(int group) {
    walls_->setupGroup(group);
    panel_->refresh();
}

void WindowDisplayWalls::wireActions() {
    ActionSet& a = window_.actions();
    auto group = [this] { return window_.context().currentGroup(); };
    a.setHandler(QStringLiteral("actScrOpen"), [this, group] {
        walls_->openCloseAll(0, true, group(), false);
        panel_->refresh();
    });
    a.setHandler(QStringLiteral("actScrClose"), [this, group] {
        walls_->openCloseAll(0, false, group(), false);
        panel_->refresh();
    });
    a.setHandler(QStringLiteral("actModeScreen"), [this, group] {
        walls_->setWallMode(true, !getOEMConfig().supportWndSwitchChl, group());
    });
    a.setHandler(QStringLiteral("actModeWindow"), [this, group] {
        walls_->setWallMode(false, !getOEMConfig().supportWndSwitchChl, group());
    });
    a.setHandler(QStringLiteral("actScreenAdjust"), [this, group] {
        if (LargeControl* c = walls_->control(0, group()))
            walls_->autoAdjustAll(*c, false);
    });
    for (int lamp = 0; lamp < 4; ++lamp)
        a.setHandler(QStringLiteral("btnLamp%1").arg(lamp), [this, group, lamp] {
            if (LargeControl* c = walls_->control(0, group()))
                walls_->switchAllLamps(*c, lamp);
        });
}

}  // namespace vx

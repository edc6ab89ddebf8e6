/*
 * Ties the panel control of the display walls to the main window: its canvases, ribbon actions,
 * status line and operation log. Kind 0 is a group's main wall and kinds 1 to 4 are the side
 * walls, which take their geometry from the canvas's monitor groups. DisplayWalls gets its
 * surroundings as callbacks; the dock panel, the cell menus and the timed automation are then
 * built on it. The controls come from createLargeControls, which runs again after wall windows are
 * read. Operator commands arrive through the action handlers of wireActions, which look up the
 * current group when they run.
 */
#include "main/shell/window_display_walls.h"

#include "backup/backup_texts.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/wall_link_dialog.h"
#include "drivers/panels/wall_automation.h"
#include "drivers/panels/wall_screen_menus.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/screen_fit.h"
#include "main/look/shell_texts.h"
#include "main/oplog/operation_log.h"
#include "main/oplog/operation_log_texts.h"
#include "foundation/users/user_rights_rules.h"
#include "main/services/controller_dialogs.h"
#include "main/services/main_services.h"
#include "main/services/matrix_panel_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/session_end_watcher.h"
#include "main/shell/window_connection.h"
#include "main/rights/ui_rules.h"
#include "main/shell/window_ui_state.h"
#include "main/wallops/monitor_matrix_inputs.h"
#include "main/wallops/wall_operations.h"
#include "settings/window_dialog_forms.h"
#include "wall/small_screen_store.h"
#include "wall/wnd_mgr.h"

#include <QStatusBar>
#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QAbstractButton>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QTabWidget>
#include <QPointer>
#include <QTimer>

namespace vx {
namespace {

// The selected cells of a canvas (1-based) when its cell range refers to cells of the kind
// (0 wall cells, 1 small screens of `smallGroup`).
std::optional<Rect> selectedCells(const WndMgr& c, int rangeKind, int smallGroup = -1) {
    // The canvas counts cells from 0 and the walls from 1, so all four edges move by one: left 0,
    // top 2 becomes left 1, top 3. A range of the other kind gives no result, so wall cells are
    // not mistaken for monitors.
    if (c.isCellRangeEmpty() || c.cellRangeKind() != rangeKind)
        return std::nullopt;
    // Only a range over small screens is compared with smallGroup, so callers asking for wall
    // cells can leave the default of -1.
    if (rangeKind == 1 && c.cellRangeGroup() != smallGroup)
        return std::nullopt;
    const Rect r = c.cellRange();
    return Rect(r.left + 1, r.top + 1, r.right + 1, r.bottom + 1);
}

}  // namespace

// The order of the steps matters: the environment is moved into walls_ when it is complete, and
// the panel and the menus are given a reference to that object, so walls_ has to exist first. The
// connection is used here only for its signals.
WindowDisplayWalls::WindowDisplayWalls(MainWindow& window, WindowConnection& connection,
                                       WallOperations& ops)
    : window_(window), ops_(ops) {
    DisplayWalls::Environment env;
    env.groupValid = [](int group) {
        // Group 0 is valid whatever the settings say. A further group needs both group support as
        // a whole and its own flag.
        const IniSetting& s = getIniSetting();
        return group == 0 || (s.supportGroup && s.groupValid[static_cast<size_t>(group)]);
    };
    env.geometry = [this](int kind, int group) {
        const IniSetting& s = getIniSetting();
        const auto g = static_cast<size_t>(group);
        DisplayWalls::Geometry geometry;
        if (kind == 0) {
            // The settings count the screens across (ScrLine) and down (ScrColumn).
            geometry.rows = s.scrColumn[g];
            geometry.cols = s.scrLine[g];
            geometry.cellWidth = s.scrWidth[g];
            geometry.cellHeight = s.scrHeight[g];
            return geometry;
        }
        // A side wall is the monitor group of its kind on the group's canvas; without the
        // group's link switched on it has no protocol.
        geometry.linkOn = false;
        // Kind 1 reads monitor group 0, kind 4 reads group 3. When the canvas or the monitor group
        // is missing, the link stays off and the sizes keep the values they were constructed with.
        if (WndMgr* c = window_.canvas(group))
            if (const SmallScrGroup* monitors = c->getSmallScrGroup(kind - 1)) {
                geometry.rows = monitors->rowCount;
                geometry.cols = monitors->colCount;
                geometry.cellWidth = monitors->cellWidth;
                geometry.cellHeight = monitors->cellHeight;
                geometry.linkOn = monitors->useConn;
            }
        return geometry;
    };
    env.progress = [this](int percent) { window_.setProgress(percent); };
    env.reopenComPorts = [] { getDeviceMagr().openComPorts(nullptr); };
    env.countdown = [this](bool open, int seconds) { showScrOpenDelay(open, seconds, &window_); };
    env.repaint = [this](int group) { repaint(group); };
    // A late answer comes from the network at any time: it goes to the status line (and the
    // operation log, through env.log), never into a box in the operator's way.
    env.notice = [this](const QString& text) {
        constexpr int kLateAnswerNoticeMs = 15000;
        window_.statusBar()->showMessage(text, kLateAnswerNoticeMs);
    };
    // What an operation's outcome told the operator is in the operation log too.
    env.log = [this](const QString& text) {
        window_.context().operationLog().addOperationLog(QString::fromLatin1(oplog::kPanel), text);
    };
    env.wallModeChanged = [this](int group, bool canvasChannelMode, bool directTicked) {
        // The canvas of the group follows the change even when it is not shown. The two mode
        // actions are shared by all groups, so their tick changes only for the group on display.
        // The canvas mode and the tick are separate flags and can differ.
        if (WndMgr* c = window_.canvas(group))
            c->setChannelMode(canvasChannelMode);
        if (group != window_.context().currentGroup())
            return;
        if (QAction* a = window_.action(directTicked ? QStringLiteral("actModeScreen")
                                                     : QStringLiteral("actModeWindow")))
            a->setChecked(true);
    };
    // A cell fed by a matrix names the matrix input it shows by the installer's port names.
    env.matrixPortName = [this](ComType kind, int port) {
        const QStringList names = window_.context().services().matrixPanels->matrixInputNames(kind);
        // Ports count from 1 and the list from 0: port 1 is names[0]. Port 0 or a port beyond the
        // list gives an empty name.
        return port >= 1 && port <= names.size() ? names[port - 1] : QString();
    };
    walls_ = std::make_unique<DisplayWalls>(std::move(env));

    panel_ = new DisplayWallPanel(*walls_);
    // The first function only answers whether the group is allowed; the second also tells the
    // operator about a refusal.
    panel_->setGroupRule([this](int group) { return ops_.groupAllowed(group); },
                         [this](int group) { ops_.groupAllowedOrTell(group); });
    dock_ = new QDockWidget(resText("SLargeScrName"), &window_);
    // Qt's saved main window state finds a dock by its object name, so a state stored under
    // another name would no longer place this dock.
    dock_->setObjectName(QStringLiteral("dockDisplayWall"));
    connect(&getLangManager(), &LangMgr::languageChanged, dock_,
            [this] { dock_->setWindowTitle(resText("SLargeScrName")); });
    dock_->setWidget(panel_);
    window_.addDockWidget(Qt::RightDockWidgetArea, dock_);
    // The title's float and close buttons show signs, no words: their tool tips say what they
    // do (the toolkit gives them none).
    followLanguage(dock_, [this] {
        // These are the names Qt itself gives the title bar buttons. They are searched for at run
        // time and may be absent, for instance under another title bar, hence the checks.
        if (auto* b = dock_->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_floatbutton")))
            b->setToolTip(shellText("SDockFloatHint"));
        if (auto* b = dock_->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton")))
            b->setToolTip(shellText("SDockCloseHint"));
    });

    menus_ = new WallScreenMenus(*walls_, &window_);
    auto* rename = new QAction(this);
    rename->setObjectName(QStringLiteral("btnSmallScrRename"));
    followLanguage(rename, [] { return resText("SRenameCap"); });
    connect(rename, &QAction::triggered, this, [this] { renameMonitor(); });
    menus_->setRenameAction(rename);
    connect(menus_, &WallScreenMenus::cellsChanged, this, [this](int group) { repaint(group); });
    for (int g = 0; g < DisplayWalls::kGroups; ++g) {
        WndMgr* c = window_.canvas(g);
        if (!c)
            continue;
        // A right click on a window is left alone here; only a click on a bare cell opens the cell
        // menu. The group is captured by value, so each canvas opens the menu of its own group.
        connect(c, &WndMgr::wndRightClick, this, [this, g](WndObj* wnd, WndHitType hit) {
            if (!wnd && hit == WndHitType::htCell)
                openCellMenu(g);
        });
        connect(c, &WndMgr::smallScrRightClick, this, [this](SmallScr* screen) {
            if (screen)
                openMonitorMenu(screen->scrGroup);
        });
    }
    // Undone in the destructor, which means that ops_ has to live longer than this object.
    ops_.addDelegateOwner(this);
    if (QTabWidget* tabs = window_.wallTabs())
        connect(tabs, &QTabWidget::currentChanged, this, [this](int group) {
            // The tab index is used as the group number. Qt reports -1 when no tab is left, and
            // that must not reach the panel.
            if (group >= 0 && group < DisplayWalls::kGroups)
                panel_->setGroup(group);
        });

    WallAutomation::Hooks hooks;
    hooks.openCloseAll = [this](int kind, int group, bool open) {
        return walls_->openCloseAll(kind, open, group, true);
    };
    hooks.control = [this](int kind, int group) { return walls_->control(kind, group); };
    hooks.repaint = [this](int group) { repaint(group); };
    hooks.deviceData = [this] { return window_.context().deviceData(); };
    // A timed command its busy wall kept from going out: told where nothing stops.
    hooks.notice = [this](const QString& text) {
        constexpr int kTimedNoticeMs = 60000;
        window_.statusBar()->showMessage(text, kTimedNoticeMs);
        window_.context().operationLog().addOperationLog(QString::fromLatin1(oplog::kPanel), text);
    };
    // The automation gets the present time here and again on each tick. If the window has no timer
    // of the name below, no ticks arrive.
    automation_ = std::make_unique<WallAutomation>(std::move(hooks), QDateTime::currentDateTime());
    if (QTimer* t = window_.timer(QStringLiteral("tmrOpenClose")))
        connect(t, &QTimer::timeout, this,
                [this] { automation_->tick(QDateTime::currentDateTime()); });

    // Walls configured for it are switched off when the machine shuts down.
    auto* sessionEnd = new SessionEndWatcher(this);
    connect(sessionEnd, &SessionEndWatcher::shuttingDown, this, [this, sessionEnd] {
        // The close commands go out after the call: the shutdown waits for them.
        sessionEnd->hold();
        // The hold is taken before this call, so that a callback running at once cannot release a
        // hold that does not exist yet. The watcher is a child of this object and may be gone when
        // the commands are out, so the callback keeps a guarded pointer.
        automation_->sessionEnding(true, [watcher = QPointer<SessionEndWatcher>(sessionEnd)] {
            if (watcher)
                watcher->release();
        });
    });

    if (getOEMConfig().supportLargeScr) {
        // The controls are created once now and again after every wallWindowsRead, so
        // createLargeControls must bear repeating. Without large screen support neither happens,
        // and code that asks for a control has to allow for none.
        createLargeControls();
        connect(&connection, &WindowConnection::wallWindowsRead, this,
                &WindowDisplayWalls::createLargeControls);
    }
    connect(&connection, &WindowConnection::wallOptionsWereRead, this,
            &WindowDisplayWalls::exportLink);
    // The groups the user may work on are known anew: what the panel offers follows.
    connect(&connection, &WindowConnection::groupTabsUpdated, this, [this] { panel_->refresh(); });
    wireActions();
}

// The handlers capture this object, and the action set can outlive it, so each one is replaced by
// an empty handler. That works only for names listed in wallActionNames: an action newly wired in
// wireActions must be added there too, or its handler would keep a dangling pointer.
WindowDisplayWalls::~WindowDisplayWalls() {
    ops_.removeDelegateOwner(this);
    ActionSet& a = window_.actions();
    for (const WallActionName& action : wallActionNames())
        a.setHandler(QString::fromLatin1(action.name), {});
}

// The flag is true for exactly those actions that wireActions installs through its guarded helper,
// so table and wiring have to change together. The array is static, which keeps the returned span
// valid after the call.
std::span<const WindowDisplayWalls::WallActionName> WindowDisplayWalls::wallActionNames() {
    static constexpr WallActionName kNames[] = {
        {"actScrOpen", true},        {"actScrClose", true},        {"actModeScreen", true},
        {"actModeWindow", true},     {"actScreenAdjust", true},    {"actScreenAutoColor", true},
        {"btnLamp0", true},          {"btnLamp1", true},           {"btnLamp2", true},
        {"btnLamp3", true},          {"actScrOpenLeft", true},     {"actScrCloseLeft", true},
        {"actScrOpenRight", true},   {"actScrCloseRight", true},   {"actScrOpenTop", true},
        {"actScrCloseTop", true},    {"actScrOpenBottom", true},   {"actScrCloseBottom", true},
        // The power sequencer is no wall's; the wall link set-up is the administrators'.
        {"actOpenDev1", false},      {"actCloseDev1", false},      {"actOpenDev2", false},
        {"actCloseDev2", false},     {"actSetupLargeScr", false},
    };
    return kNames;
}

// Protocol actions are rebuilt after the controls they are read from, and the interface rules are
// applied last, so that they see the new walls.
void WindowDisplayWalls::createLargeControls() {
    walls_->createAll();
    for (int g = 0; g < DisplayWalls::kGroups; ++g)
        rebuildProtocolActions(g);
    panel_->setGroup(window_.context().currentGroup());
    wallsChanged();
}

// The hook is added and ui_ set before applyAll, so the first pass over the rules already knows
// the walls. The hook is held by the other object and may be called after this one is gone; the
// guarded pointer then makes it do nothing.
void WindowDisplayWalls::followUserSwitches(WindowUiState& ui) {
    auto refresh = [this] {
        if (panel_)
            panel_->refresh();
    };
    connect(&ui, &WindowUiState::userLoggedIn, this, refresh);
    connect(&ui, &WindowUiState::userSwitched, this, refresh);
    ui_ = &ui;
    ui.addFactsHook([self = QPointer<WindowDisplayWalls>(this)](UiFacts& f) {
        if (!self)
            return;
        for (int kind = 0; kind < int(f.walls.size()); ++kind)
            f.walls[size_t(kind)] = wallControlFacts(self->walls_->control(kind, f.group));
    });
    ui.applyAll();
}

// The constructor can get here through createLargeControls before followUserSwitches has supplied
// ui_. Nothing is lost then, because followUserSwitches applies the rules itself.
void WindowDisplayWalls::wallsChanged() {
    if (ui_)
        ui_->applyAll();
}

void WindowDisplayWalls::setupGroup(int group) {
    walls_->setupGroup(group);
    rebuildProtocolActions(group);
    panel_->refresh();
    wallsChanged();
}

void WindowDisplayWalls::repaint(int group) {
    if (panel_)
        panel_->refresh();
    if (WndMgr* c = window_.canvas(group))
        c->redraw();
}

// Turns the sender of a canvas call into its group number, or -1 when it is none of the window's
// canvases.
int WindowDisplayWalls::groupOf(QObject* canvas) const {
    for (int g = 0; g < DisplayWalls::kGroups; ++g)
        if (window_.canvas(g) == canvas)
            return g;
    return -1;
}

// The canvas passes 0-based cells and the walls count from 1: row 0, column 2 is asked for as 1,
// 3. An unknown sender gives false before the walls are asked.
bool WindowDisplayWalls::getCellMode(QObject* sender, int row, int col) {
    const int g = groupOf(sender);
    return g >= 0 && getOEMConfig().supportWndSwitchChl &&
           walls_->cellShowsOwnInput(g, row + 1, col + 1);
}

void WindowDisplayWalls::cellPaint(QObject* sender, int row, int col, TColor& color, QString& text,
                                   BorderFlags& borders) {
    const int g = groupOf(sender);
    const WndMgr* canvas = g >= 0 ? window_.canvas(g) : nullptr;
    const LargeControl* c = walls_->control(0, g);
    if (!canvas || !c || !(getOEMConfig().supportWndSwitchChl || canvas->channelMode()))
        return;
    // In channel mode the look is the direct one; otherwise this point is reached only through the
    // OEM switch. Colour and borders keep the caller's values unless the look sets them, while the
    // text is replaced in every case, even by an empty one.
    const bool direct = canvas->channelMode();
    const DisplayWalls::CellLook look = walls_->cellLook(*c, row + 1, col + 1, direct);
    if (look.coloured)
        color = fromRrggbb(look.rgb);
    text = look.text;
    if (look.tiled)
        borders = BorderFlags{look.left, look.top, look.right, look.bottom};
}

void WindowDisplayWalls::smallScrPaint(QObject*, SmallScr& screen, QString& text, QString& chlName,
                                       BorderFlags& borders) {
    // Without a panel input of its own, a monitor names the matrix input it shows.
    const auto matrixInputText = [this, &screen] {
        const MatrixPanels* names = window_.context().services().matrixPanels.get();
        return monitorMatrixInputText(screen, [names](ComType kind) {
            return names ? names->matrixInputNames(kind) : QStringList();
        });
    };
    if (screen.scrGroup >= 4) {  // the freely placed groups are numbered by the canvas
        chlName = matrixInputText();
        return;
    }
    // Monitor groups 0 to 3 are wall kinds 1 to 4, and rows and columns move from 0-based to
    // 1-based as well.
    const DisplayWalls::MonitorLook look =
        walls_->monitorLook(screen.scrGroup + 1, screen.row + 1, screen.col + 1);
    // The label is the group's prefix and the number, then the trimmed title if there is one:
    // number 3 with the title " Door " gives the prefix followed by "3 Door". A title of blanks
    // adds nothing.
    text = QString::fromLatin1(smallScrGroupPrefixes[screen.scrGroup]) + QString::number(look.id);
    if (!screen.title.trimmed().isEmpty())
        text += u' ' + screen.title.trimmed();
    if (look.channelText.isEmpty()) {
        chlName = matrixInputText();
        return;
    }
    chlName = look.channelText;
    if (look.cell.tiled)
        borders = BorderFlags{look.cell.left, look.cell.top, look.cell.right, look.cell.bottom};
}

// Returns whether there is a menu for the selected cells. It needs the canvas in channel mode, a
// wall and a selection of wall cells. With popup false the menu is prepared but not shown, and the
// group's permission is not asked for.
bool WindowDisplayWalls::openCellMenu(int group, bool popup) {
    WndMgr* canvas = window_.canvas(group);
    const LargeControl* c = walls_->control(0, group);
    // A busy wall's menu opens too: its commands tell that the wall is busy.
    if (!canvas || !canvas->channelMode() || !c)
        return false;
    const std::optional<Rect> cells = selectedCells(*canvas, 0);
    if (!cells)
        return false;
    if (popup && !ops_.groupAllowedOrTell(group))
        return false;
    QMenu* menu = menus_->prepare(0, group, *cells);
    if (menu && popup)
        popupMenuOnScreen(menu, QCursor::pos());
    return menu != nullptr;
}

bool WindowDisplayWalls::openMonitorMenu(int monitorGroup, bool popup) {
    const int group = window_.context().currentGroup();
    WndMgr* canvas = window_.canvas(group);
    if (!canvas || monitorGroup < 0 || monitorGroup >= kSmallScrGroupCount)
        return false;
    // The rename menu is the fallback. It gives way to the wall menu only for the first four
    // monitor groups, and only when that side wall has a protocol and the selected cells belong to
    // the same monitor group.
    QMenu* menu = menus_->renameMenu();
    if (monitorGroup < 4) {
        const int kind = monitorGroup + 1;
        const std::optional<Rect> cells = selectedCells(*canvas, 1, monitorGroup);
        const LargeControl* c = walls_->control(kind, 0);
        if (c && c->protocol() && cells)
            menu = menus_->prepare(kind, 0, *cells);
    }
    if (menu && popup)
        popupMenuOnScreen(menu, QCursor::pos());
    return menu != nullptr;
}

// Works on the selected item of the current canvas and returns false if that is no monitor or the
// prompt is cancelled, leaving the title as it was. The title is stored as typed; smallScrPaint
// trims it for display.
bool WindowDisplayWalls::renameMonitor() {
    WndMgr* canvas = window_.canvas(window_.context().currentGroup());
    auto* screen = canvas ? dynamic_cast<SmallScr*>(canvas->selected()) : nullptr;
    if (!screen)
        return false;
    TextPromptRequest request;
    request.caption = resText("SRenameCap");
    request.label = resText("SRenamePrompt");
    request.text = screen->title;
    request.parent = &window_;
    const std::optional<QString> name = askText(request);
    if (!name)
        return false;
    screen->title = *name;
    // Without device data the new title still shows on the canvas but is not saved.
    if (EncryptIniFile* data = window_.context().deviceData())
        saveMonitors(*canvas, *data);
    canvas->redraw();
    return true;
}

void WindowDisplayWalls::rebuildProtocolActions(int group) {
    RibbonWidget* ribbon = window_.ribbon();
    for (auto it = protocolActions_.begin(); it != protocolActions_.end();) {
        // An action's data is group * 100 + index: action 5 of group 2 carries 205, and 205 / 100
        // gives group 2 again. The limit of 100 actions in the loop below keeps one group's
        // numbers from running into the next group's.
        if ((*it)->data().toInt() / 100 == group) {
            if (ribbon)
                ribbon->removeRuntimeAction(QStringLiteral("barScreen"), *it);
            (*it)->deleteLater();
            // The action goes from the ribbon and from this list at once, but is deleted only
            // later, so a rebuild started while it is still emitting its signal does not destroy
            // it in the middle.
            it = protocolActions_.erase(it);
        } else {
            ++it;
        }
    }
    const LargeControl* c = walls_->control(0, group);
    // A wall without a protocol ends here, after its former actions have been removed.
    if (!c || !c->protocol())
        return;
    for (int i = 0; i < c->protocol()->getActionCount() && i < 100; ++i) {
        const LargeScrAction info = c->protocol()->getActionInfo(i);
        auto* a = new QAction(info.caption, &window_);
        a->setObjectName(QStringLiteral("actLargeScrAction%1_%2").arg(group).arg(i));
        a->setToolTip(info.caption);
        a->setData(group * 100 + i);
        connect(a, &QAction::triggered, this, [this, group, i] {
            if (!ops_.groupAllowedOrTell(group))
                return;
            // Not queued, or queued and the link did not take it: told where it was asked.
            QPointer<WindowDisplayWalls> self(this);
            const auto notSent = [self] {
                if (!self)
                    return;
                const QString text = shellText("SWallCommandNotSent");
                self->window_.setStatusText(0, text);
                self->window_.context().operationLog().addOperationLog(
                    QString::fromLatin1(oplog::kPanel), text);
            };
            // A failure can show in two ways: the call returns false at once, or the callback
            // later reports false. Both lead to the same message, and the guarded pointer in
            // notSent covers an answer that comes after this object is gone.
            if (!walls_->runProtocolAction(group, i, [notSent](bool sent) {
                    if (!sent)
                        notSent();
                }))
                notSent();
        });
        protocolActions_.push_back(a);
        if (ribbon)
            ribbon->addRuntimeAction(QStringLiteral("barScreen"), a, i == 0);
    }
}

// The clicked cell is asked for each time the menu is about to show, so the channels belong to the
// cell and group of that moment. The point holds the column in x and the row in y: (2, 0) becomes
// row 1, column 3. Row and column 0 stand for no cell, which is also passed on in LED wall mode.
void WindowDisplayWalls::attachCellMenu(QMenu* menu, std::function<QPoint()> clickedCell) {
    if (!menu || !clickedCell)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu, clickedCell = std::move(clickedCell)] {
        const QPoint cell = clickedCell();
        const int group = window_.context().currentGroup();
        const WndMgr* canvas = window_.canvas(group);
        const bool onScreen = cell.x() >= 0 && cell.y() >= 0 && canvas && !canvas->ledWallMode();
        menus_->fillCellChannels(menu, group, onScreen ? cell.y() + 1 : 0,
                                 onScreen ? cell.x() + 1 : 0);
    });
}

void WindowDisplayWalls::exportLink() {
    const IniSetting& s = getIniSetting();
    LinkExportFacts facts;
    facts.screenRows = s.scrLine[0];
    facts.screenColumns = s.scrColumn[0];
    // The export gets the serial and the network settings whichever link is in use; this flag, the
    // reverse of netSelect, tells which one it is.
    facts.controllerOnSerial = !s.ctlSet.netSelect;
    facts.controllerComPort = s.ctlSet.comName;
    facts.controllerBaudRate = s.ctlSet.comBaund;
    facts.controllerTcp = s.ctlSet.netUsetcp;
    facts.controllerIP = s.ctlSet.netIP;
    facts.controllerPort = s.ctlSet.remotePort;
    exportLinkIni(facts);
}

// Returns true only when the dialog was accepted and the wall set up again. A missing right, a
// group without a main wall or a cancelled dialog gives false and leaves the wall as it is.
bool WindowDisplayWalls::setupMainWallLink() {
    if (!checkItemRight(QStringLiteral("actSetupLargeScr"), &window_))
        return false;
    const int group = window_.context().currentGroup();
    const LargeControl* c = walls_->control(0, group);
    LargeConfig* cfg = c ? getLargeConfig(0, group) : nullptr;
    if (!cfg) {
        // The group has no main wall to link (a group not in use).
        showInformation(shellText("SWallLinkNoWall"), &window_);
        return false;
    }
    if (!showLargeScrComCfg(*cfg, c->rows(), c->cols(), &window_))
        return false;
    exportLink();
    walls_->setup(0, group, true);
    // A wall that now offers no panel control leaves direct mode.
    const LargeControl* now = walls_->control(0, group);
    if (!getOEMConfig().channelVersion && now && !now->hasPanelCtrl())
        if (WndMgr* canvas = window_.canvas(group))
            canvas->setChannelMode(false);
    // The new link may bring another protocol, so the ribbon actions follow it before the panel
    // and the interface rules are refreshed.
    rebuildProtocolActions(group);
    panel_->refresh();
    wallsChanged();
    return true;
}

void WindowDisplayWalls::wireActions() {
    ActionSet& a = window_.actions();
    // Evaluated when an action runs, not when it is wired, so one handler serves whichever group
    // is shown at that time.
    auto group = [this] { return window_.context().currentGroup(); };
    a.setHandler(QStringLiteral("actSetupLargeScr"), [this] { setupMainWallLink(); });
    // Each handler checks the user's right itself: a hidden ribbon item can still be reached
    // by its hot key.
    // The wall acted on is the one shown; it may be a wall group the user may not work on
    // (shown while the controller has not said which groups it has): that is refused too.
    auto guarded = [this, &a, group](const QString& name, std::function<void()> run) {
        // The user's right is checked first, and the group only if that passed, so a refused
        // operator is not told twice. The name and the command are copied into the handler because
        // the helper itself ends with wireActions.
        a.setHandler(name, [this, name, group, run = std::move(run)] {
            if (checkItemRight(name, &window_) && ops_.groupAllowedOrTell(group()))
                run();
        });
    };
    // A wall that still carries out an operation takes no command: the operator is told so.
    auto busy = [this, group](int kind) { return tellIfWallBusy(walls_->control(kind, group())); };
    auto power = [this, group, busy](int kind, bool open) {
        if (busy(kind))
            return;
        walls_->openCloseAll(kind, open, group(), false);
        panel_->refresh();
    };
    // A mode refused keeps the wall's mode, and its ticks and canvas show it again.
    auto mode = [this, group, busy](bool channelMode) {
        // Example: actModeScreen chosen on a busy wall in window mode calls setWallMode with
        // false, the mode the wall already has. A refusal without a control does nothing.
        const bool refused = busy(0);
        const LargeControl* c = walls_->control(0, group());
        if (refused && c)
            walls_->setWallMode(c->isChannelMode(), false, group());
        else if (!refused)
            walls_->setWallMode(channelMode, !getOEMConfig().supportWndSwitchChl, group());
    };
    guarded(QStringLiteral("actScrOpen"), [power] { power(0, true); });
    guarded(QStringLiteral("actScrClose"), [power] { power(0, false); });
    const char* sides[][2] = {{"actScrOpenLeft", "actScrCloseLeft"},
                              {"actScrOpenRight", "actScrCloseRight"},
                              {"actScrOpenTop", "actScrCloseTop"},
                              {"actScrOpenBottom", "actScrCloseBottom"}};
    // Kind k uses row k - 1 of the table, so left, right, top and bottom are kinds 1 to 4 and the
    // rows must keep that order.
    for (int k = 1; k <= 4; ++k) {
        guarded(QString::fromLatin1(sides[k - 1][0]), [power, k] { power(k, true); });
        guarded(QString::fromLatin1(sides[k - 1][1]), [power, k] { power(k, false); });
    }
    guarded(QStringLiteral("actModeScreen"), [mode] { mode(true); });
    guarded(QStringLiteral("actModeWindow"), [mode] { mode(false); });
    guarded(QStringLiteral("actScreenAdjust"), [this, group, busy] {
        // The control is tested before busy is asked, so a group without a main wall gives no busy
        // message. The automatic colour command differs only in the flag passed to autoAdjustAll.
        if (LargeControl* c = walls_->control(0, group()); c && !busy(0))
            walls_->autoAdjustAll(*c, false);
    });
    guarded(QStringLiteral("actScreenAutoColor"), [this, group, busy] {
        if (LargeControl* c = walls_->control(0, group()); c && !busy(0))
            walls_->autoAdjustAll(*c, true);
    });
    for (int lamp = 0; lamp < 4; ++lamp)
        guarded(QStringLiteral("btnLamp%1").arg(lamp), [this, group, busy, lamp] {
            // The lamp number is the digit in the action's name, 0 to 3, and is captured by value
            // because the loop variable is gone when the handler runs.
            if (LargeControl* c = walls_->control(0, group()); c && !busy(0))
                walls_->switchAllLamps(*c, lamp);
        });
    // The sequential power controller.
    const char* sequencer[] = {"actOpenDev1", "actCloseDev1", "actOpenDev2", "actCloseDev2"};
    // The position in the array is the command number: actOpenDev2 sends tag 2. Reordering the
    // names would make the actions send each other's commands.
    for (int tag = 0; tag < 4; ++tag)
        a.setHandler(QString::fromLatin1(sequencer[tag]), [this, tag] {
            TimeSheduleConfig& schedule = getTimeSheduleConfig();
            // The configuration is loaded at each use, so settings changed since the last command
            // count. Only a failed command or a missing configuration brings up a box.
            schedule.loadConfig();
            const SequencerSend sent = sendSequencerCommand(tag, schedule, getDeviceMagr());
            if (sent == SequencerSend::Failed)
                showError(resText("SActFail"), &window_);
            else if (sent == SequencerSend::NothingConfigured)
                showInformation(backup::text("STsNoCommand"), &window_);
        });
}

}  // namespace vx

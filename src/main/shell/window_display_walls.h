#pragma once
// Composes the display walls into the main window: the runtimes of every wall kind and
// group, the display-wall panel beside the wall canvas, the screen menus of the canvases and
// monitors, the cells' panel state painted on the canvases, the ribbon's screen commands
// with the protocols' own action buttons, and the timed power and lamp changes, the
// sequential power controller and the link export. The work lives in the display-panel
// drivers.

#include "wall/wall_owner.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QAction;
class QDockWidget;
class QMenu;

namespace vx {

class DisplayWallPanel;
class DisplayWalls;
class MainWindow;
class WallAutomation;
class WallOperations;
class WallScreenMenus;
class WindowConnection;
class WindowUiState;

class WindowDisplayWalls : public QObject, public WallCanvasOwner {
    Q_OBJECT
public:
    // After every connection (the device folder may have changed) the walls are set up again.
    WindowDisplayWalls(MainWindow& window, WindowConnection& connection, WallOperations& ops);
    ~WindowDisplayWalls() override;

    // The window's actions whose handlers this object sets; `onWallShown`: it acts on the
    // wall of the group shown (the user must be one who may work on that group).
    struct WallActionName {
        const char* name;
        bool onWallShown;
    };
    static std::span<const WallActionName> wallActionNames();

    DisplayWalls& walls() { return *walls_; }
    DisplayWallPanel* panel() const { return panel_; }
    WallScreenMenus& menus() { return *menus_; }
    WallAutomation& automation() { return *automation_; }
    // Creates or sets up again every wall (after a connection or a user switch).
    void createLargeControls();
    // After each user switch of the window the display-wall panel shows the buttons of the
    // new user's rights (a switch without wall groups sets up no wall again).
    // The ribbon's wall buttons follow the walls: their facts go into the window's state,
    // which is set again whenever the walls are.
    void followUserSwitches(WindowUiState& ui);
    void setupGroup(int group);
    // The protocol action buttons of the screen bar for a group's main wall.
    void rebuildProtocolActions(int group);
    const std::vector<QAction*>& protocolActions() const { return protocolActions_; }
    // Rewrites Config/Config2.ini with the main wall's link.
    void exportLink();
    // Settings > display wall: the link dialog of the current group's main wall; on OK the
    // link export, the wall set up again and, when it now offers no panel control, window
    // mode on the group's canvas. True when the link was saved.
    bool setupMainWallLink();
    // The canvas right-click outside windows: the group's screen menu for a cell range in
    // direct mode; true when a menu was prepared (it pops up at the cursor unless
    // popup is false).
    bool openCellMenu(int group, bool popup = true);
    // A right-click on a monitor: side groups 0..3 (left, right, top, bottom) offer their
    // wall's screen menu, every group the rename.
    bool openMonitorMenu(int monitorGroup, bool popup = true);
    // Renames the selected monitor of the current canvas (asks for the name) and stores the
    // monitors in the device folder's data when it is open; true when it was renamed.
    bool renameMonitor();
    // The screen properties menu of the canvas (opened on a screen outside windows) gets
    // the input items of the clicked screen each time it opens; `clickedCell` gives that
    // screen's column and row (0-based; negative when none, as on an irregular layout).
    void attachCellMenu(QMenu* menu, std::function<QPoint()> clickedCell);

    // WallCanvasOwner
    bool getCellMode(QObject* sender, int row, int col) override;
    void cellPaint(QObject* sender, int row, int col, TColor& color, QString& text,
                   BorderFlags& borders) override;
    void smallScrPaint(QObject* sender, SmallScr& screen, QString& text, QString& chlName,
                       BorderFlags& borders) override;

private:
    // The window's state is set again after the walls were (re)made.
    void wallsChanged();
    void wireActions();
    void repaint(int group);
    int groupOf(QObject* canvas) const;

    MainWindow& window_;
    WallOperations& ops_;
    std::unique_ptr<DisplayWalls> walls_;
    std::unique_ptr<WallAutomation> automation_;
    QDockWidget* dock_ = nullptr;
    DisplayWallPanel* panel_ = nullptr;
    QPointer<WindowUiState> ui_;
    WallScreenMenus* menus_ = nullptr;
    std::vector<QAction*> protocolActions_;
};

}  // namespace vx

#pragma once
// Binds the main window to the wall window operations: the operations become the owner of
// the window's four canvases, and the window actions (new, numbered new, close, clear, lock,
// top, bottom, properties) run their handlers. Made after the controller connection (whose
// controller facts it reads) and freed before it.

#include "main/wallops/source_panels.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace vx {

class DeviceMagr;
class MainWindow;
class WallOperations;
class WindowConnection;
class WindowMenu;
struct ControllerInfo;

class WindowWallOps {
public:
    WindowWallOps(MainWindow& window, DeviceMagr& magr, const ControllerInfo& controllerInfo);
    ~WindowWallOps();
    WindowWallOps(const WindowWallOps&) = delete;
    WindowWallOps& operator=(const WindowWallOps&) = delete;

    WallOperations& operations() { return *ops_; }
    WindowMenu& windowMenu() { return *windowMenu_; }

    // The windows' captions follow the connection: windows read back, and input channels
    // built anew (names in the current language after a switch, renamed inputs).
    void followConnection(WindowConnection& connection);

private:
    void wireActions();
    void wire(const QString& name, std::function<void()> handler);

    MainWindow& window_;
    NoSourcePanels noPanels_;
    std::unique_ptr<WallOperations> ops_;
    std::unique_ptr<WindowMenu> windowMenu_;  // goes before the operations
    QStringList wired_;
};

}  // namespace vx

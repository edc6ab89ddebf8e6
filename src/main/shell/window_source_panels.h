#pragma once
// Binds the main window to its source panels: the controller-input and custom source groups
// of the navigation bar get their panels, the connection's steps and the wall window
// operations reach them, the window's timers, actions and canvases drive them, and a
// double-click on an input puts it on the wall. Made after the wall window operations and
// freed before them.

#include <memory>

namespace vx {

class DeviceMagr;
class InputPreview;
class InputSourcePanels;
class MainWindow;
class WindowConnection;
class WindowWallOps;

class WindowSourcePanels {
public:
    WindowSourcePanels(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                       WindowWallOps& wallOps);
    ~WindowSourcePanels();
    WindowSourcePanels(const WindowSourcePanels&) = delete;
    WindowSourcePanels& operator=(const WindowSourcePanels&) = delete;

    InputSourcePanels& panels() { return *panels_; }
    InputPreview& preview() { return *preview_; }

private:
    void wire();
    void startInputPreview();

    MainWindow& window_;
    DeviceMagr& magr_;
    WindowConnection& connection_;
    WindowWallOps& wallOps_;
    std::unique_ptr<InputSourcePanels> panels_;
    std::unique_ptr<InputPreview> preview_;
};

}  // namespace vx

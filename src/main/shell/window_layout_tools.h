#pragma once
// Binds the main window to its window layout tools (layout/layout_tools.h): the split
// layouts of the batch button, fitting, window groups and aspect locks (also in the window
// menu), pre-editing, the output channel mode, the test-pattern window, the monitor
// groups' visibility, the crops and VGA adjustment of the input menu.

#include "main/layout/layout_tools.h"

#include <QObject>
#include <memory>

namespace vx {

class DeviceMagr;
class InputSourcePanels;
class MainWindow;
class WindowConnection;
class WindowWallOps;

class WindowLayoutTools : public QObject {
    Q_OBJECT
public:
    WindowLayoutTools(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                      WindowWallOps& wallOps, InputSourcePanels* panels);
    ~WindowLayoutTools() override;

    LayoutTools& tools() { return *tools_; }

private:
    void wire(const QString& name, std::function<void()> handler);
    void extendWindowMenu(WindowWallOps& wallOps);

    MainWindow& window_;
    InputSourcePanels* panels_;
    std::unique_ptr<LayoutTools> tools_;
    QStringList wired_;
};

}  // namespace vx

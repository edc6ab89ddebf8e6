#pragma once
// Composes the display walls into the main window: the runtimes of every wall kind and
// group, the display-wall panel beside the wall canvas, the ribbon's screen commands and the
// timer of the timed power and lamp changes. The work lives in the display-panel drivers.

#include <QObject>
#include <memory>

class QDockWidget;

namespace vx {

class DisplayWallPanel;
class DisplayWalls;
class MainWindow;
class WindowConnection;
class WallAutomation;

class WindowDisplayWalls : public QObject {
    Q_OBJECT
public:
    // After every connection (the device folder may have changed) the walls are set up again.
    WindowDisplayWalls(MainWindow& window, WindowConnection& connection);
    ~WindowDisplayWalls() override;

    DisplayWalls& walls() { return *walls_; }
    DisplayWallPanel* panel() const { return panel_; }
    // Creates or sets up again every wall (after a connection or a user switch).
    void createLargeControls();
    void setupGroup(int group);

private:
    void wireActions();

    MainWindow& window_;
    std::unique_ptr<DisplayWalls> walls_;
    std::unique_ptr<WallAutomation> automation_;
    QDockWidget* dock_ = nullptr;
    DisplayWallPanel* panel_ = nullptr;
};

}  // namespace vx

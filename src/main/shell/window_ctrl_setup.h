#pragma once
// Binds the wall setup launchers of the main window: the controller settings ("拼接"), the
// output map ("输出"), the monitors beside the wall ("监视器") and the display control grid
// ("屏幕控制"). Each checks the window's busy state and the user's rights, opens
// its dialog through the controller dialog service and, after a combination change, empties
// the walls and reconnects so that they are rebuilt from what the controller now holds. In
// demo mode the changed layout is applied to the canvases instead, keeping their windows.

#include <QObject>
#include <QStringList>
#include <functional>

namespace vx {

class LargeControl;
class MainWindow;
struct ControllerInfo;

class WindowCtrlSetup : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int group)> closeAllWindows;
        std::function<void()> reconnect;  // connect again and read the walls back
        std::function<int()> currentGroup;
        // Applies the stored wall layout to the canvases (the edition without controller,
        // demo mode).
        std::function<void()> applyDeviceConfig;
        // The main display wall of a group (its runtime, with the displays' own link).
        std::function<LargeControl*(int group)> displayWall;
    };

    WindowCtrlSetup(MainWindow& window, const ControllerInfo& info, Hooks hooks);
    ~WindowCtrlSetup() override;

    void setupComb();
    void setupOutputChannels();
    // The monitors beside the first wall ("监视器"); stored in the device data after OK.
    void setupMonitors();
    // The display control grid of the current group ("屏幕控制").
    void displayControl();
    void setDisplayWalls(std::function<LargeControl*(int group)> walls) {
        hooks_.displayWall = std::move(walls);
    }

private:
    MainWindow& window_;
    const ControllerInfo& info_;
    Hooks hooks_;
    QStringList wired_;
};

// The output channels a grid wall may use: two per network decoder card, 144 when the
// controller reports none (offline, or no such cards) so that nothing is refused for it.
int availableWallChannels(const ControllerInfo& info, bool offline);

}  // namespace vx

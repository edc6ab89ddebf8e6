#pragma once
// Composes the matrix switchers into the main window: the driver objects of the configured
// matrices, the navigation groups "矩阵切换", "矩阵输入", "矩阵面板" and the custom command
// buttons of "屏幕控制", the matrix settings action, and the wall operations' matrix
// switching. The work lives in the matrix driver library.

#include "foundation/settings/com_type.h"
#include "foundation/ui/busy_cursor.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class ChannelData;
class DeviceMagr;
class InputSourcePanels;
class LargeControl;
class MainWindow;
class PanelMatrixSwitching;
class WindowConnection;
class WindowSourcePanels;
class WindowUiState;
class WindowWallOps;

namespace matrix {
class CustomCommandPanel;
class CustomCommandRunner;
class DeviceMagrMatrixPort;
class MatrixConsole;
class MatrixCtrlPanel;
class MatrixInputPanel;
class MatrixKeypadPanel;
class MatrixPort;
struct CustomPanelConfig;
}  // namespace matrix

class WindowMatrices : public QObject {
    Q_OBJECT
public:
    WindowMatrices(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                   WindowWallOps& wallOps, WindowSourcePanels* sources);
    ~WindowMatrices() override;

    matrix::MatrixConsole& console() { return *console_; }
    matrix::MatrixCtrlPanel* ctrlPanel() const { return ctrl_; }
    matrix::MatrixInputPanel* inputPanel() const { return input_; }
    matrix::MatrixKeypadPanel* keypadPanel() const { return keypad_; }
    // Runs the custom command whose name is `name` ("On", "Off"); false when none ran.
    // False when nothing was started; else `ended` gets later whether every line went out.
    bool runCustomCommand(const QString& name, std::function<void(bool allSent)> ended = {});
    // The display-wall runtimes by kind (0 main wall, 1..4 side walls) and wall group: matrix
    // inputs go onto their selected panels, and the custom commands use the main wall's
    // link of group 0 (none: the device manager's display-wall link).
    // `changed` runs after matrix inputs went onto panels.
    void setWalls(std::function<LargeControl*(int kind, int group)> walls,
                  std::function<void()> changed = {}) {
        walls_ = std::move(walls);
        wallsChanged_ = std::move(changed);
    }

    // After start-up, a connection, a user switch and the settings dialog: names, drivers,
    // and which matrix groups show.
    void reloadAll();
    void updatePanels();
    // Which of the matrix groups and the "屏幕控制" group show, for the user logged in now and
    // the wall groups he may work on: at every log-in and whenever the groups are known anew.
    void showGroupsForUser();
    void followUserSwitches(WindowUiState& ui);
    matrix::CustomCommandPanel* customPanel() const { return customPanel_; }
    // The matrix settings action.
    void setupMatrix();
    // A route a matrix now carries: front matrices keep the input each link carries, main
    // matrices tell the input channels they feed.
    void setMatrixStatus(ComType kind, int input, int output);
    // The signal-kind byte of a kind's switches.
    quint8 switchCode(ComType kind) const;

private:
    // A main matrix's route: the monitors showing that output and the inputs it feeds record
    // the input.
    void recordMainMatrixRoute(ComType kind, int input, int output);
    LargeControl* wall(int kind, int group) const;
    // The first main matrix in use that feeds the input selects the output wired to it, when
    // that matrix needs its output selected.
    void selectOutputForChannel(const ChannelData& e);
    void buildPanels(WindowSourcePanels* sources);
    void buildCustomButtons();

    MainWindow& window_;
    DeviceMagr& magr_;
    WindowWallOps& wallOps_;
    std::unique_ptr<matrix::DeviceMagrMatrixPort> port_;
    std::unique_ptr<matrix::MatrixConsole> console_;
    std::unique_ptr<matrix::MatrixPort> wallPort_;
    std::function<LargeControl*(int, int)> walls_;
    std::function<void()> wallsChanged_;
    std::unique_ptr<matrix::CustomCommandRunner> customRunner_;
    std::unique_ptr<matrix::CustomPanelConfig> custom_;
    PanelMatrixSwitching* switching_ = nullptr;  // owned by the services while installed
    matrix::MatrixCtrlPanel* ctrl_ = nullptr;
    matrix::MatrixInputPanel* input_ = nullptr;
    matrix::MatrixKeypadPanel* keypad_ = nullptr;
    bool keypadPresent_ = false;
    matrix::CustomCommandPanel* customPanel_ = nullptr;  // none without custom commands
    InputSourcePanels* sourcePanels_ = nullptr;  // outlives this object
    // The source panels' hooks as they were before (other lists' renames still go there).
    struct SavedHooks;
    std::unique_ptr<SavedHooks> savedHooks_;
    // Shown while switches wait for their commands.
    BusyCursor busyCursor_{Qt::BusyCursor};
};

}  // namespace vx

#pragma once
// The remote control in the main window: the web service and the web control page of the
// remote-control library, reached by the window as its RemoteControlService and
// WebControlServer, and the console they act on, which this file builds over the window's
// wall operations, input panels, decoder sources, scenes, plans, display walls and accounts.

#include "main/services/remote_control_services.h"
#include "remote/remote_console.h"

#include <cstdint>
#include <QObject>
#include <memory>

namespace vx {

class DeviceMagr;
class DisplayWalls;
class MainPlans;
class MainScenes;
class MainWindow;
class WallOperations;
class WindowConnection;
class WindowSourcePanels;
class WindowUiState;
struct MainServices;

namespace remote {
class RemoteControl;
}

// Sets the services' remote control and web control server to one remote control of the
// edition's page style, returned so that the console can be attached once it exists.
std::shared_ptr<remote::RemoteControl> addRemoteControl(MainServices& services);

// The console the remote calls act on. It attaches itself to the remote control while it
// lives; calls that arrive before or after are answered "not ready".
class MainRemoteConsole final : public remote::Console {
public:
    // The window, its wall operations and scenes are needed; the others may be missing (their
    // operations then answer false or nothing).
    struct Parts {
        MainWindow* window = nullptr;
        WallOperations* wallOps = nullptr;
        WindowSourcePanels* sources = nullptr;
        MainScenes* scenes = nullptr;
        MainPlans* plans = nullptr;
        DisplayWalls* displayWalls = nullptr;
        // The controller's device manager; none: window calls are answered at once.
        DeviceMagr* magr = nullptr;
        // The window's controller connection; none: the wall counts as reached.
        WindowConnection* connection = nullptr;
    };
    MainRemoteConsole(std::shared_ptr<remote::RemoteControl> control, Parts parts);
    ~MainRemoteConsole() override;

    remote::WallSize wallSize(int group) const override;
    int lineSpacing() const override;
    int colSpacing() const override;
    remote::LogicSize logicSize(int group) const override;
    int currentWallGroup() const override;
    void selectWallGroup(int group) override;
    bool isGroupValid(int group) const override;
    bool controllerHasGroups() const override;
    QString title() const override;
    QString wallControlCaption() const override;
    QString openWallCaption() const override;
    QString closeWallCaption() const override;

    std::vector<remote::InputEntry> remoteInputs() const override;
    int indexOfInput(int channel, int subChannel) const override;
    std::optional<std::vector<std::pair<int, int>>> inputChannels() const override;
    bool renameInput(int index, const QString& name) override;
    std::optional<QString> previewCardIP() const override;

    // Connected (no connection runs, the device manager was started) or working without a
    // controller.
    bool wallReady() const override;
    std::vector<remote::WindowEntry> windows() const override;
    int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                   int height) override;
    bool closeWindow(int wndId) override;
    void closeAllWindows(int group) override;
    bool setWindowInput(int wndId, int channel, int subChannel) override;
    bool setWindowRect(int wndId, int left, int top, int width, int height) override;
    bool setWindowLayer(int wndId, int layer) override;
    quint64 commandMark() const override;
    void whenCommandsEnd(quint64 mark, std::function<void(bool taken)> done) override;

    std::vector<remote::DecoderSourceEntry> decoderSources() const override;
    // Made again only when the catalogue's list changed; classes as the input search has them.
    std::shared_ptr<const remote::DecoderSourceList> decoderSourceList() const override;
    std::vector<QString> namedDecoderSources() const override;
    bool hasDecoderSource(const QString& id) const override;
    std::optional<std::pair<int, int>> inputForDecoderSource(const QString& id) const override;
    std::vector<remote::ShownInput> shownDecoderInputs(const QString& id) const override;
    bool decoderSourceMatchesInput(const QString& id, int channel, int subChannel) const override;
    std::optional<std::vector<std::pair<int, int>>> inputsTakingDecoderSource(
        const QString& id) const override;
    void switchDecoderSourceLater(const QString& id, int channel, int subChannel,
                                  std::function<void(bool)> done) override;

    std::vector<remote::SceneEntry> scenes() const override;
    void recallSceneLater(int id, int group, std::function<void(remote::RecallOutcome)> done) override;
    bool scenesBusy() const override;
    QString storedSceneName(const QString& name) const override;
    void saveSceneLater(int id, const QString& name, int group,
                        std::function<void(bool)> done) override;
    void recallWallSceneLater(int id, int group, std::function<void(bool)> done) override;
    bool plansAvailable() const override;
    std::vector<remote::PlanEntry> plans() const override;
    bool accountMayCallPlan(int index, const remote::Account& account) const override;
    remote::PlanRun runPlan(int index) override;
    remote::PlanRun runPlanLater(int index,
                                 std::function<void(bool ok, const QString& why)> ended) override;
    bool accountMayCallScene(int id, int group, const remote::Account& account) const override;

    bool wallPowerAvailable(int group) const override;
    void switchWallLater(bool on, int group,
                         std::function<void(remote::WallPowerOutcome, const QString&)> done) override;
    bool wallBusy(int group) const override;
    bool hasDisplayWall(int group) const override;
    bool wallScenesAvailable(int group) const override;

    std::optional<remote::Account> account(const QString& name) const override;
    remote::Account operatorAccount() const override;

    // After a user switch the remote calls act on the first group the new user may use.
    void followUserSwitch();
    // The wall tabs changed: the remote current group stays one the operator may use.
    void keepValidGroup();

private:
    QString actionText(const char* name, const char16_t* fallback) const;

    std::shared_ptr<remote::RemoteControl> control_;
    Parts p_;
    // Cleared when this console goes: a completion that comes later only answers its caller.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The source list last made, of which catalogue and at which of its revisions.
    mutable std::shared_ptr<const remote::DecoderSourceList> sourceList_;
    mutable const void* sourceListOwner_ = nullptr;
    mutable std::uint64_t sourceListRevision_ = 0;
    // A list being indexed on a worker: of which catalogue and revision (none: no list is).
    mutable const void* indexingOwner_ = nullptr;
    mutable std::uint64_t indexingRevision_ = 0;
    // The workers' answers come here while this console lives.
    std::unique_ptr<QObject> answers_ = std::make_unique<QObject>();
};

// After each user switch of the window, the window and the remote calls act on the first wall
// group the new user may use (the objects outlive the window's user switches).
void followUserSwitches(WindowUiState& ui, WindowConnection& connection, MainRemoteConsole& remote);

}  // namespace vx

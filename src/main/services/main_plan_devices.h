#pragma once
// The plan runner's devices in the main window: scene recalls through the scene operations,
// the controller's inputs from the window's input list, network sources through the source
// switching and the decoder feature, matrix routes through the matrix drivers, the device
// manager and the matrix layer's status, command lines through the display walls, and the
// plan line of the status bar. A part the window was composed without answers "not done".
// The same object is what the plan dialogs read: the edition, the input list with its names,
// the source catalogue, the capture clients, the links, the matrix names and the accounts.

#include "main/services/source_switch_queue.h"
#include "plans/plan_devices.h"
#include "plans/plan_edit_context.h"

#include <optional>
#include <utility>

namespace vx {

class CaptureClients;
class ChannelData;
class DeviceMagr;
class MainScenes;
class MainWindow;
class WallOperations;
class WindowDecoders;
class WindowDisplayWalls;
class WindowMatrices;

// The main window's parts the plans use; each may be missing.
struct PlanParts {
    MainScenes* scenes = nullptr;
    WallOperations* wallOps = nullptr;
    WindowMatrices* matrices = nullptr;
    WindowDisplayWalls* displayWalls = nullptr;
    WindowDecoders* decoders = nullptr;
    CaptureClients* captureClients = nullptr;
};

// The display wall a link drives: (wall kind, wall group); none for other links.
std::optional<std::pair<int, int>> displayWallOfLink(ComType link);

class MainPlanDevices final : public plans::PlanDevices, public plans::PlanEditContext {
public:
    MainPlanDevices(MainWindow& window, DeviceMagr& magr, PlanParts parts)
        : window_(window), magr_(magr), parts_(parts) {}

    const PlanParts& parts() const { return parts_; }
    // A link in use: the controller outside channel-only editions, a matrix whose settings
    // are valid (a front matrix with its partner), a display wall whose controller has a
    // protocol; the joystick and the power sequencer never.
    bool deviceEnabled(ComType kind) const;

    // The scene operations' recall: the controller is read on the device worker.
    void recallControllerScene(int sceneId, int group,
                               std::function<void(SceneRecall)> done) override;
    bool recallLargeScreenScene(int sceneId, int group,
                                std::function<void(bool sent)> sent) override;
    bool mayOperateGroup(int group) const override;
    int wallGroupsPresent() const override;

    std::optional<plans::PlanChannel> findChannel(int channel, int subChannel) const override;
    std::vector<plans::PlanChannel> channels() const override;
    std::vector<plans::PlanChannel> wallWindowInputs() const override;
    bool hasDecoderInputs() const override;
    bool hasVNCInputs() const override;

    bool decoderSourceExists(const QString& id) const override;
    bool setDecoderWorkMode(int channel, int mode) override;
    bool switchDecoderSource(const QString& id, int channel, int subChannel,
                             std::function<void(bool)> outcome) override;
    bool switchStreamServerSource(const QString& id, int channel, int windowIndex,
                                  std::function<void(bool)> outcome) override;
    bool setPreConnectSource(int channel, int subChannel, const QString& id) override;
    std::optional<QString> findVNCClient(const QString& name) const override;
    bool switchVNCSource(const QString& clientId, int channel, int subChannel,
                         std::function<void(bool)> outcome) override;

    bool isDeviceEnabled(ComType kind) const override { return deviceEnabled(kind); }
    matrix::MatrixDriver* matrixDriver(ComType kind) const override;
    MatrixSet matrixSettings(ComType kind) const override;
    // Through the device manager's queued exchanges (a matrix logged in first when needed);
    // the controller's lines see sendControllerLines.
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(DeviceSend)> done) override;
    void sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                            std::vector<std::pair<int, int>> routes, QObject* receiver,
                            std::function<void(DeviceSend)> done) override;
    void recordMatrixRoute(ComType kind, int input, int output) override;
    std::optional<bool> sendDisplayWallLines(ComType kind, const QStringList& lines,
                                             std::function<void(bool sent)> sent) override;

    void showStatusText(const QString& text) override;
    void logPlanNotice(const QString& text) override;
    void setBusy(bool busy) override;

    // What the plan dialogs read besides the above.
    bool channelVersion() const override;
    bool supportDecoder() const override;
    bool supportVNC() const override;
    std::vector<plans::PlanDecoderSource> decoderSources() const override;
    std::vector<plans::PlanCaptureClient> captureClients() const override;
    // A matrix link in use whose driver is there.
    bool isMatrixReady(ComType link) const override;
    QStringList matrixInputNames(ComType link) const override;
    bool canRecallPanelScenes() const override;
    const UserMgr& users() const override;
    QIcon inputImage(int index) const override;
    QIcon buttonImage(int index) const override;

private:
    plans::PlanChannel describe(const ChannelData& entry) const;
    // A step's lines for the controller, one after the other: a window line goes through the
    // device manager's queue as the operator's window commands do (its outcome is watched
    // and told, the window marked), any other line as a device command. Once the lines went,
    // the walls are read again when the controller confirmed any (the canvas shows what it
    // took); a line it did not answer leaves the walls to be read when it answers.
    void sendControllerLines(const QByteArrayList& lines, QObject* receiver,
                             std::function<void(bool)> done);

    MainWindow& window_;
    DeviceMagr& magr_;
    PlanParts parts_;
    int busyCursors_ = 0;
    // A step's network source switches, one after another in the step's order.
    SourceSwitchQueue switches_;
};

}  // namespace vx

#pragma once
// The matrices and network sources a scene stores and recalls, over the console's own
// pieces: the input channel list and the wall (which matrix inputs and sources feed windows
// now), the matrix panels (port names and cascade links), the matrix settings and driver
// objects (which build the switch commands), the device manager's link to each matrix, and
// the source switching of the decoder and screen-capture inputs.

#include "foundation/commands/cmd_list.h"
#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"
#include "main/services/source_switch_queue.h"
#include "scenes/scene_attrs.h"

#include <QByteArray>
#include <QObject>
#include <functional>

namespace vx {

class FreeInputSearch;
struct MatrixResult;
struct MainServices;

// The matrix kind a scene key names.
ComType sceneMatrixComType(SceneMatrixKind kind);

class MainSceneRoutes final : public SceneRouteDevices {
public:
    struct Links {
        // The channel list, the wall and the matrix panels as the input searches see them.
        std::function<FreeInputSearch()> search;
        std::function<bool()> useCustomInputSrc;
        // The settings of a matrix kind (Valid, DevAddr, PortStart).
        std::function<MatrixSet(ComType)> matrixSet;
        // Sends the commands to the matrix of that kind, one after another, without waiting
        // (the device manager's queued exchanges); `done(every command sent)` later, unless
        // `receiver` is gone first.
        std::function<void(const QByteArrayList&, ComType, QObject* receiver,
                           std::function<void(bool allSent)> done)>
            send;
        // The output's route as the matrix panels show it (optional).
        std::function<void(ComType, int input, int output)> setMatrixStatus;
        // The signal-kind byte of the switches (optional; default: the kind's own byte).
        std::function<quint8(ComType)> switchCode;
        // A network source of a recall went onto its input or not (optional).
        std::function<void(const SceneNetSource&, bool switched)> netSourceSwitched;
    };

    // `services` is read at each call: its members may be replaced while the console runs.
    MainSceneRoutes(const MainServices& services, Links links);

    // The matrix layer's status record and switch code (set once the matrices are composed).
    void setMatrixHooks(std::function<quint8(ComType)> switchCode,
                        std::function<void(ComType, int input, int output)> setMatrixStatus) {
        links_.switchCode = std::move(switchCode);
        links_.setMatrixStatus = std::move(setMatrixStatus);
    }

    bool useCustomInputSrc() const override;
    std::vector<SceneRoute> routesOnWall(SceneMatrixKind kind, int group) override;
    std::vector<SceneNetSource> netSourcesOnWall(int group) override;
    bool matrixReady(SceneMatrixKind kind) const override;
    int portStart(SceneMatrixKind kind) const override;
    int maxSwitchesPerCommand(SceneMatrixKind kind) const override;
    void switchRoute(SceneMatrixKind kind, const SceneRoute& route) override;
    void setMatrixStatus(SceneMatrixKind kind, const SceneRoute& route) override;
    void switchRoutes(SceneMatrixKind kind, const std::vector<SceneRoute>& routes, int first,
                      int last) override;
    // Hands the switch to the source switching without waiting (false when it is refused
    // before anything is sent); the switches run one after another in the order given, each
    // once the one before it answered, and Links::netSourceSwitched tells each outcome.
    bool switchNetSource(const SceneNetSource& source) override;

private:
    quint8 switchCode(ComType kind) const;
    // Sends every command of the list; `done(true)` later when all went out.
    void sendAll(const CmdList& list, ComType kind, std::function<void(bool)> done);
    // Sends the commands a scripted protocol built later, or notes why there were none.
    void sendLater(ComType kind, const MatrixResult& r, const CmdList& list, const QString& what);

    const MainServices& services_;
    Links links_;
    // Commands built later arrive while this object lives, never after.
    QObject answers_;
    // The recalls' network source switches, one after another (outcomes only while this lives).
    SourceSwitchQueue netSwitches_;
};

}  // namespace vx

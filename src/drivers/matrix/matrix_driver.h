#pragma once
// The full interface of a matrix switcher protocol. A driver only turns requests (switch
// input i to output o, recall scene n, log in, press keypad key k) into command byte strings;
// the device manager owns the links and sends them. Every request carries the device address
// and the signal kind code; every single-command operation answers an empty command when the
// protocol has none, and the list operations report that as "not available".

#include "drivers/matrix/matrix_common.h"
#include "drivers/matrix/remote_keys.h"

#include <QString>

class QObject;
class QWidget;
#include <functional>
#include <span>
#include <vector>

namespace vx::matrix {

// A link for the interactive operations (handshake, reply check, routing query).
class IMatrixLink {
public:
    virtual ~IMatrixLink() = default;
    // Settings of the next exchange: a reply wait in ms, whether to wait for a whole line, a
    // number of polls and whether earlier input is dropped first.
    virtual void prepare(int waitMs, bool wholeLine, int polls, bool dropPending) = 0;
    virtual bool send(const QByteArray& text) = 0;
    // One reply; empty when nothing came.
    virtual QByteArray receive() = 0;
};

// The commands a driver built for a request (or why it did not), handed over later.
using CmdsReady = std::function<void(const MatrixResult& result, const CmdList& commands)>;

class MatrixDriver : public BaseMatrix {
public:
    // --- Single commands (empty: the protocol has none) ---------------------------------
    virtual MatrixCmd getOutputOffCmd(quint8 addr, quint8 signalKind, int output) const;
    // One command switching inputs[k] to outputs[k] for k = first..last.
    virtual MatrixCmd getMultiSwitchCmd(quint8 addr, quint8 signalKind, std::span<const int> inputs,
                                        std::span<const int> outputs, int first, int last) const;
    virtual MatrixCmd getCallSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const;
    virtual MatrixCmd getCycleGroupCmd(quint8 addr, quint8 group, quint8 output,
                                       quint8 signalKind) const;
    virtual MatrixCmd getSaveSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const;

    // --- Capabilities --------------------------------------------------------------------
    virtual bool supportsScene() const { return false; }
    virtual bool supportsCycleGroup() const { return false; }
    // How many switches one multi-switch command may carry.
    virtual int getMaxSwitchsPerCmd() const { return 1; }
    virtual bool supportsRemoteKeys() const { return false; }
    virtual bool needSelectOutput() const { return false; }
    virtual bool supportsMute() const { return false; }
    virtual bool supportsVolume() const { return false; }
    virtual bool supportsAudioCtrl() const { return false; }
    virtual bool hasAdvancedSettings() const { return false; }
    // The driver's own settings dialog (only when hasAdvancedSettings()).
    virtual void showAdvancedSettings(int /*addr*/, int /*inputCount*/, QWidget* /*parent*/) {}
    virtual bool supportsHandshake() const { return false; }
    virtual bool supportsReplyCheck() const { return false; }
    virtual bool supportsRouteQuery() const { return false; }

    // --- Command lists -------------------------------------------------------------------
    virtual MatrixResult addMultiSwitchCmds(quint8 addr, quint8 signalKind,
                                            std::span<const int> inputs,
                                            std::span<const int> outputs, int first, int last,
                                            CmdList& list);
    virtual MatrixResult addCallSceneCmds(quint8 addr, quint8 scene, quint8 signalKind,
                                          CmdList& list);
    virtual MatrixResult addCycleGroupCmds(quint8 addr, quint8 group, quint8 output,
                                           quint8 signalKind, CmdList& list);
    virtual MatrixResult addSaveSceneCmds(quint8 addr, quint8 scene, quint8 signalKind,
                                          CmdList& list);
    virtual MatrixResult addOutputOffCmds(quint8 addr, quint8 signalKind, int output,
                                          CmdList& list);

    // --- Commands built later ------------------------------------------------------------
    // A driver whose commands take long to build (a user-written script runs for each) builds
    // them off the window's thread: it answers true, and callers on the window's thread ask it
    // through the operations below instead of the ones above. `ready` then gets the commands
    // on the caller's thread, after those of the requests made before, and not at all when
    // `context` is gone by then. Drivers that build at once call `ready` before returning.
    virtual bool buildsLater() const { return false; }
    virtual void addSwitchCmdsLater(quint8 addr, quint8 signalKind, const MatrixRoute& route,
                                    QObject* context, CmdsReady ready);
    virtual void addMultiSwitchCmdsLater(quint8 addr, quint8 signalKind,
                                         std::span<const int> inputs, std::span<const int> outputs,
                                         int first, int last, QObject* context, CmdsReady ready);
    virtual void addCallSceneCmdsLater(quint8 addr, quint8 scene, quint8 signalKind,
                                       QObject* context, CmdsReady ready);
    // `then` runs once the commands asked for before are handed over, so that bytes sent to
    // the matrix past the driver (typed command lines) keep their place after them; at once
    // for drivers that build at once.
    virtual void afterCommandsBuilt(QObject* context, std::function<void()> then);

    // --- Keypad ---------------------------------------------------------------------------
    virtual void buildRemoteKeys(RemoteCtrl& /*keypad*/) const {}
    // state 0: key pressed, 1: key released.
    virtual MatrixResult addRemoteKeyCmds(quint8 addr, quint8 signalKind, const RemoteCtrl& keypad,
                                          const RemoteKey& key, quint8 state, CmdList& list);
    virtual MatrixResult addSelectOutputCmds(quint8 addr, quint8 signalKind, int output,
                                             CmdList& list);

    // --- Audio ----------------------------------------------------------------------------
    virtual MatrixResult addMuteCmds(quint8 addr, quint8 port, bool mute, CmdList& list);
    virtual MatrixResult addVolumeCmds(quint8 addr, quint8 port, int level, CmdList& list);

    // --- Interactive operations on a link ------------------------------------------------
    virtual bool handshake(quint8 /*addr*/, IMatrixLink& /*link*/) const { return true; }
    virtual bool checkReply(quint8 /*addr*/, IMatrixLink& /*link*/) const { return true; }
    // Fills input and inputSub of every route from its output; false (routes untouched
    // where not answered) when the matrix cannot tell.
    virtual bool queryRoutes(quint8 /*addr*/, std::vector<MatrixRoute>& /*routes*/,
                             IMatrixLink& /*link*/) const {
        return false;
    }
};

// The driver object of a matrix kind when it is one of this family.
MatrixDriver* matrixDriver(ComType kind);

}  // namespace vx::matrix

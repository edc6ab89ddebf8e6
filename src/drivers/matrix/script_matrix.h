#pragma once
// The driver of a user-written matrix protocol: every command comes from a run of its script
// (see script_runner.h). A run that fails refuses the request with the reason, so nothing
// is sent. The driver keeps its own copy of the script record.
//
// Its commands are built later (buildsLater): on the window's thread they are asked for
// through the *Later operations, whose runs go through the driver's own run queue, one after
// the other in the order asked. The other operations wait for their run.

#include "drivers/matrix/matrix_driver.h"
#include "drivers/matrix/script_runner.h"

#include <memory>

namespace vx::matrix {

class ScriptMatrix final : public MatrixDriver {
public:
    explicit ScriptMatrix(const MatrixScript& script,
                          int timeLimitMs = MatrixScriptRunner::kDefaultTimeLimitMs);
    ScriptMatrix(const MatrixScript& script, const ScriptLimits& limits);
    ~ScriptMatrix() override;

    const MatrixScript& script() const { return *script_; }

    int getReplyTimeout() const override { return script_->defaultDelay; }
    MatrixCmd getSwitchCmd(quint8 addr, quint8 signalKind, const MatrixRoute& route) const override;
    MatrixCmd getMultiSwitchCmd(quint8 addr, quint8 signalKind, std::span<const int> inputs,
                                std::span<const int> outputs, int first, int last) const override;
    MatrixCmd getCallSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const override;
    MatrixCmd getSaveSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const override;
    bool supportsScene() const override { return script_->maxSceneCount > 0; }
    int getMaxSwitchsPerCmd() const override { return script_->maxSwitchsPerCmd; }

    bool buildsLater() const override { return true; }
    void addSwitchCmdsLater(quint8 addr, quint8 signalKind, const MatrixRoute& route,
                            QObject* context, CmdsReady ready) override;
    void addMultiSwitchCmdsLater(quint8 addr, quint8 signalKind, std::span<const int> inputs,
                                 std::span<const int> outputs, int first, int last,
                                 QObject* context, CmdsReady ready) override;
    void addCallSceneCmdsLater(quint8 addr, quint8 scene, quint8 signalKind, QObject* context,
                               CmdsReady ready) override;
    void afterCommandsBuilt(QObject* context, std::function<void()> then) override;

private:
    static MatrixCmd toCmd(const ScriptRunResult& r);
    void submit(const ScriptRequest& request, QObject* context, CmdsReady ready);
    ScriptRunQueue& queue();

    std::shared_ptr<MatrixScript> script_;
    MatrixScriptRunner runner_;
    // Made at the first run that answers later, on the thread that asked.
    std::unique_ptr<ScriptRunQueue> queue_;
};

}  // namespace vx::matrix

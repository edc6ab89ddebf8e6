#pragma once
// The driver of a user-written matrix protocol: every command comes from a run of its script
// (see script_runner.h). A run that fails refuses the request with the reason, so nothing
// is sent. The driver keeps its own copy of the script record.

#include "drivers/matrix/matrix_driver.h"
#include "drivers/matrix/script_runner.h"

#include <memory>

namespace vx::matrix {

class ScriptMatrix final : public MatrixDriver {
public:
    explicit ScriptMatrix(const MatrixScript& script,
                          int timeLimitMs = MatrixScriptRunner::kDefaultTimeLimitMs);

    const MatrixScript& script() const { return *script_; }

    int getReplyTimeout() const override { return script_->defaultDelay; }
    MatrixCmd getSwitchCmd(quint8 addr, quint8 signalKind, const MatrixRoute& route) const override;
    MatrixCmd getMultiSwitchCmd(quint8 addr, quint8 signalKind, std::span<const int> inputs,
                                std::span<const int> outputs, int first, int last) const override;
    MatrixCmd getCallSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const override;
    MatrixCmd getSaveSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const override;
    bool supportsScene() const override { return script_->maxSceneCount > 0; }
    int getMaxSwitchsPerCmd() const override { return script_->maxSwitchsPerCmd; }

private:
    static MatrixCmd toCmd(const ScriptRunResult& r);

    std::shared_ptr<MatrixScript> script_;
    MatrixScriptRunner runner_;
};

}  // namespace vx::matrix

#pragma once
// A protocol given as a row of rules: the builders of its commands and its capabilities.
// Most protocols of the catalogue are one such row; a family with rules of its own (state,
// files, interactive operations) is a small class instead.

#include "drivers/matrix/matrix_driver.h"
#include "drivers/matrix/matrix_registry.h"

#include <functional>
#include <memory>
#include <vector>

namespace vx::matrix {

using SwitchRule = std::function<MatrixCmd(quint8 addr, quint8 kind, const MatrixRoute& r)>;
using SwitchListRule =
    std::function<std::vector<MatrixCmd>(quint8 addr, quint8 kind, const MatrixRoute& r)>;
using MultiRule = std::function<MatrixCmd(quint8 addr, quint8 kind, std::span<const int> in,
                                          std::span<const int> out, int first, int last)>;
using SceneRule = std::function<MatrixCmd(quint8 addr, quint8 scene, quint8 kind)>;
using OutputOffRule = std::function<MatrixCmd(quint8 addr, quint8 kind, int output)>;
using MuteRule = std::function<MatrixCmd(quint8 addr, quint8 port, bool mute)>;
using VolumeRule = std::function<MatrixCmd(quint8 addr, quint8 port, int level)>;

struct MatrixRules {
    SwitchRule switchCmd;       // none: the multi-switch with the route alone
    SwitchListRule switchCmds;  // a switch of several commands (no single command)
    MultiRule multiSwitch;
    int maxSwitchesPerCmd = 1;
    bool scenes = false;  // the protocol recalls (and maybe saves) scenes
    SceneRule callScene;
    SceneRule saveScene;  // none: saving scenes is not available
    OutputOffRule outputOff;
    MuteRule mute;
    VolumeRule volume;
    int replyTimeoutMs = 100;
    bool answersEveryCommand = false;  // an OK or an error word for each command
};

class RuleMatrix : public MatrixDriver {
public:
    explicit RuleMatrix(std::shared_ptr<const MatrixRules> rules) : rules_(std::move(rules)) {}

    MatrixCmd getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const override;
    MatrixCmd getMultiSwitchCmd(quint8 addr, quint8 kind, std::span<const int> inputs,
                                std::span<const int> outputs, int first, int last) const override;
    MatrixCmd getCallSceneCmd(quint8 addr, quint8 scene, quint8 kind) const override;
    MatrixCmd getSaveSceneCmd(quint8 addr, quint8 scene, quint8 kind) const override;
    MatrixCmd getOutputOffCmd(quint8 addr, quint8 kind, int output) const override;
    MatrixResult addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                               CmdList& list) override;
    MatrixResult addMuteCmds(quint8 addr, quint8 port, bool mute, CmdList& list) override;
    MatrixResult addVolumeCmds(quint8 addr, quint8 port, int level, CmdList& list) override;

    bool supportsScene() const override { return rules_->scenes; }
    int getMaxSwitchsPerCmd() const override { return rules_->maxSwitchesPerCmd; }
    bool supportsMute() const override { return bool(rules_->mute); }
    bool supportsVolume() const override { return bool(rules_->volume); }
    bool supportsAudioCtrl() const override { return bool(rules_->mute); }
    int getReplyTimeout() const override { return rules_->replyTimeoutMs; }
    bool answersEveryCommand() const override { return rules_->answersEveryCommand; }

private:
    std::shared_ptr<const MatrixRules> rules_;
};

// A registry row of a rule protocol.
MatrixClass ruleRow(const char* className, const QString& name, const QString& remark,
                    MatrixRules rules, const QString& id = {});
// A row that builds the commands of another row (a name-only row).
MatrixClass aliasRow(const char* className, const QString& name, const QString& remark,
                     const MatrixClass& of, const QString& id = {});

// The multi-switch with one entry: inputs = {route.input}, outputs = {route.output}.
MatrixCmd singleOfMulti(const MultiRule& multi, quint8 addr, quint8 kind, const MatrixRoute& route);

}  // namespace vx::matrix

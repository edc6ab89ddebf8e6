/*
 * Runs a protocol from its MatrixRules: a command getter calls the matching rule or returns an
 * empty MatrixCmd when there is none, while the add methods fall back to MatrixDriver. ruleRow
 * moves the rules into one shared const object, which the drivers of that row and of its aliases
 * read.
 */
#include "drivers/matrix/rule_matrix.h"

namespace vx::matrix {

MatrixCmd singleOfMulti(const MultiRule& multi, quint8 addr, quint8 kind,
                        const MatrixRoute& route) {
    // The arrays live only for this call, so a multi rule must not keep the spans. The range 0 to
    // 0 is inclusive and means one entry.
    const int in[1] = {route.input};
    const int out[1] = {route.output};
    return multi(addr, kind, in, out, 0, 0);
}

MatrixCmd RuleMatrix::getSwitchCmd(quint8 addr, quint8 kind, const MatrixRoute& route) const {
    // The single rule wins when both are set; the multi rule is the fallback.
    if (rules_->switchCmd)
        return rules_->switchCmd(addr, kind, route);
    if (rules_->multiSwitch)
        return singleOfMulti(rules_->multiSwitch, addr, kind, route);
    return {};
}

MatrixCmd RuleMatrix::getMultiSwitchCmd(quint8 addr, quint8 kind, std::span<const int> inputs,
                                        std::span<const int> outputs, int first, int last) const {
    if (!rules_->multiSwitch)
        return {};
    // An empty range passes and is left to the rule. Testing first before last keeps the size_t
    // casts from seeing a negative number.
    if (first < 0 ||
        (last >= first && (size_t(last) >= inputs.size() || size_t(last) >= outputs.size())))
        return MatrixCmd::refused(matrixSwitchRangeOutside(first, last));
    return rules_->multiSwitch(addr, kind, inputs, outputs, first, last);
}

MatrixCmd RuleMatrix::getCallSceneCmd(quint8 addr, quint8 scene, quint8 kind) const {
    return rules_->callScene ? rules_->callScene(addr, scene, kind) : MatrixCmd();
}

MatrixCmd RuleMatrix::getSaveSceneCmd(quint8 addr, quint8 scene, quint8 kind) const {
    return rules_->saveScene ? rules_->saveScene(addr, scene, kind) : MatrixCmd();
}

MatrixCmd RuleMatrix::getOutputOffCmd(quint8 addr, quint8 kind, int output) const {
    return rules_->outputOff ? rules_->outputOff(addr, kind, output) : MatrixCmd();
}

MatrixResult RuleMatrix::addSwitchCmds(quint8 addr, quint8 kind, const MatrixRoute& route,
                                       CmdList& list) {
    if (!rules_->switchCmds)
        return MatrixDriver::addSwitchCmds(addr, kind, route, list);
    const std::vector<MatrixCmd> cmds = rules_->switchCmds(addr, kind, route);
    // All commands are checked before the first is added, so a refusal leaves the list untouched
    // rather than holding half a switch. An empty vector adds nothing and counts as done.
    for (const MatrixCmd& c : cmds) {
        if (!c.ok())
            return MatrixResult::refused(c.error);  // nothing appended
    }
    for (const MatrixCmd& c : cmds)
        list.add(c.bytes);
    return MatrixResult::done();
}

MatrixResult RuleMatrix::addMuteCmds(quint8 addr, quint8 port, bool mute, CmdList& list) {
    if (!rules_->mute)
        return MatrixDriver::addMuteCmds(addr, port, mute, list);
    return appendCmd(rules_->mute(addr, port, mute), list, true);
}

MatrixResult RuleMatrix::addVolumeCmds(quint8 addr, quint8 port, int level, CmdList& list) {
    if (!rules_->volume)
        return MatrixDriver::addVolumeCmds(addr, port, level, list);
    return appendCmd(rules_->volume(addr, port, level), list, true);
}

MatrixClass ruleRow(const char* className, const QString& name, const QString& remark,
                    MatrixRules rules, const QString& id) {
    auto shared = std::make_shared<const MatrixRules>(std::move(rules));
    // The factory holds a shared_ptr, so the rules live as long as the row, a copy of it or a
    // driver made from it.
    return matrixRow(
        className, name, remark, [shared] { return std::make_unique<RuleMatrix>(shared); }, id);
}

MatrixClass aliasRow(const char* className, const QString& name, const QString& remark,
                     const MatrixClass& of, const QString& id) {
    // Reuses the factory of the other row, and with it the same rules object; only the names and
    // the id differ.
    return matrixRow(className, name, remark, of.create, id);
}

}  // namespace vx::matrix

#include "drivers/matrix/script_matrix.h"

namespace vx::matrix {

ScriptMatrix::ScriptMatrix(const MatrixScript& script, int timeLimitMs)
    : script_(std::make_shared<MatrixScript>()), runner_(timeLimitMs) {
    script_->assign(script);
}

MatrixCmd ScriptMatrix::toCmd(const ScriptRunResult& r) {
    if (!r.ok())
        return MatrixCmd::refused(r.error);
    return MatrixCmd(r.bytes);
}

MatrixCmd ScriptMatrix::getSwitchCmd(quint8 addr, quint8 signalKind,
                                     const MatrixRoute& route) const {
    return toCmd(runner_.runSwitch(*script_, scriptKindName(signalKind), addr, {route.input},
                                   {route.output}, route.enabled != 0));
}

MatrixCmd ScriptMatrix::getMultiSwitchCmd(quint8 addr, quint8 signalKind,
                                          std::span<const int> inputs, std::span<const int> outputs,
                                          int first, int last) const {
    std::vector<int> in;
    std::vector<int> out;
    for (int k = qMax(0, first); k <= last; ++k) {
        if (k >= int(inputs.size()) || k >= int(outputs.size()))
            break;
        in.push_back(inputs[size_t(k)]);
        out.push_back(outputs[size_t(k)]);
    }
    return toCmd(runner_.runSwitch(*script_, scriptKindName(signalKind), addr, std::move(in),
                                   std::move(out), true));
}

MatrixCmd ScriptMatrix::getCallSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const {
    return toCmd(runner_.runCall(*script_, scriptKindName(signalKind), addr, scene));
}

MatrixCmd ScriptMatrix::getSaveSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const {
    return toCmd(runner_.runSave(*script_, scriptKindName(signalKind), addr, scene));
}

}  // namespace vx::matrix

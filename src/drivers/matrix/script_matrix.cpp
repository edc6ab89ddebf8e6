/*
 * Turns matrix operations into runs of the driver's script, and the outcome of each run into
 * commands or a refusal. The get operations call runner_ and block until the run has ended. The
 * Later operations build a ScriptRequest and hand it to the run queue through submit, which
 * delivers the commands to a callback. Both ways use the same script_ and the same limits, take
 * several routes from routesOf and convert results with toCmd.
 */
#include "drivers/matrix/script_matrix.h"

namespace vx::matrix {

namespace {

// The routes of elements first..last of both arrays, as far as both reach.
std::pair<std::vector<int>, std::vector<int>> routesOf(std::span<const int> inputs,
                                                       std::span<const int> outputs, int first,
                                                       int last) {
    std::vector<int> in;
    std::vector<int> out;
    // With inputs {5, 6, 7}, outputs {1, 2}, first -1 and last 5, k starts at 0 and stops at 2,
    // giving {5, 6} and {1, 2}. A first beyond last gives two empty lists.
    for (int k = qMax(0, first); k <= last; ++k) {
        if (k >= int(inputs.size()) || k >= int(outputs.size()))
            break;
        in.push_back(inputs[size_t(k)]);
        out.push_back(outputs[size_t(k)]);
    }
    return {std::move(in), std::move(out)};
}

// The optional is dereferenced unchecked, so a caller must pass lists of equal length;
// switchRequest returns nothing otherwise.
ScriptRequest switchOf(quint8 addr, quint8 signalKind, std::vector<int> inputs,
                       std::vector<int> outputs, bool enabled) {
    // Both arrays come from routes here: they have the same length.
    return *switchRequest(scriptKindName(signalKind), addr, std::move(inputs), std::move(outputs),
                          enabled, nullptr);
}

}  // namespace

ScriptMatrix::ScriptMatrix(const MatrixScript& script, int timeLimitMs)
    : ScriptMatrix(script, ScriptLimits{timeLimitMs, ScriptLimits::kDefaultMemoryBytes}) {}

ScriptMatrix::ScriptMatrix(const MatrixScript& script, const ScriptLimits& limits)
    : script_(std::make_shared<MatrixScript>()), runner_(limits) {
    script_->assign(script);
}

// queue_ goes with the driver: its destructor ends the host program and answers runs still waiting
// as cancelled, as long as their context exists.
ScriptMatrix::~ScriptMatrix() = default;

// A run that went through without writing bytes gives an empty command, not a refusal.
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
    // When the range holds no route the script still runs, and sees a Count() of 0.
    auto [in, out] = routesOf(inputs, outputs, first, last);
    return toCmd(runner_.runSwitch(*script_, scriptKindName(signalKind), addr, std::move(in),
                                   std::move(out), true));
}

MatrixCmd ScriptMatrix::getCallSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const {
    return toCmd(runner_.runCall(*script_, scriptKindName(signalKind), addr, scene));
}

MatrixCmd ScriptMatrix::getSaveSceneCmd(quint8 addr, quint8 scene, quint8 signalKind) const {
    return toCmd(runner_.runSave(*script_, scriptKindName(signalKind), addr, scene));
}

// A driver used only through the operations that wait never makes a queue.
ScriptRunQueue& ScriptMatrix::queue() {
    if (!queue_)
        queue_ = std::make_unique<ScriptRunQueue>(runner_.limits());
    return *queue_;
}

void ScriptMatrix::submit(const ScriptRequest& request, QObject* context, CmdsReady ready) {
    // The callback captures only ready, not the driver, and toCmd is static. This matters because
    // answers are posted to the context's event queue and can arrive after the driver is gone, as
    // those of cancelled runs do.
    queue().submit(*script_, request, context,
                   [ready = std::move(ready)](const ScriptRunResult& r) {
                       // As the operations that wait append it: an empty command is no switch.
                       CmdList list;
                       const MatrixResult result = appendCmd(toCmd(r), list, true);
                       ready(result, list);
                   });
}

void ScriptMatrix::addSwitchCmdsLater(quint8 addr, quint8 signalKind, const MatrixRoute& route,
                                      QObject* context, CmdsReady ready) {
    submit(switchOf(addr, signalKind, {route.input}, {route.output}, route.enabled != 0), context,
           std::move(ready));
}

void ScriptMatrix::addMultiSwitchCmdsLater(quint8 addr, quint8 signalKind,
                                           std::span<const int> inputs,
                                           std::span<const int> outputs, int first, int last,
                                           QObject* context, CmdsReady ready) {
    auto [in, out] = routesOf(inputs, outputs, first, last);
    submit(switchOf(addr, signalKind, std::move(in), std::move(out), true), context,
           std::move(ready));
}

void ScriptMatrix::addCallSceneCmdsLater(quint8 addr, quint8 scene, quint8 signalKind,
                                         QObject* context, CmdsReady ready) {
    // The values fill ScriptRequest by position, so a change in the order of its fields must be
    // followed here.
    submit(
        ScriptRequest{
            scriptKindName(signalKind), QStringLiteral("call"), addr, scene, {}, {}, false},
        context, std::move(ready));
}

void ScriptMatrix::afterCommandsBuilt(QObject* context, std::function<void()> then) {
    // Enters the queue as a job without a run, so it comes after the answers to everything asked
    // before. Even on an idle queue, then is posted and does not run inside this call.
    queue().after(context, std::move(then));
}

}  // namespace vx::matrix

/*
 * Gives every matrix protocol its default behaviour, so that a driver overrides just what its
 * device can do. The getters answer an empty command, and the list operations wrap one getter each
 * and pass its answer to appendCmd. The "later" operations run the matching list operation at once
 * and hand its result and commands to the callback before they return. Keypad, output selection,
 * mute and volume are refused until a driver overrides them.
 */
#include "drivers/matrix/matrix_driver.h"

namespace vx::matrix {

MatrixCmd MatrixDriver::getOutputOffCmd(quint8, quint8, int) const {
    return {};
}

MatrixCmd MatrixDriver::getMultiSwitchCmd(quint8, quint8, std::span<const int>,
                                          std::span<const int>, int, int) const {
    return {};
}

MatrixCmd MatrixDriver::getCallSceneCmd(quint8, quint8, quint8) const {
    return {};
}

MatrixCmd MatrixDriver::getCycleGroupCmd(quint8, quint8, quint8, quint8) const {
    return {};
}

MatrixCmd MatrixDriver::getSaveSceneCmd(quint8, quint8, quint8) const {
    return {};
}

MatrixResult MatrixDriver::addMultiSwitchCmds(quint8 addr, quint8 signalKind,
                                              std::span<const int> inputs,
                                              std::span<const int> outputs, int first, int last,
                                              CmdList& list) {
    // The getter is virtual, so a driver that overrides only getMultiSwitchCmd gets this list
    // operation, and its "later" form, with no further code.
    return appendCmd(getMultiSwitchCmd(addr, signalKind, inputs, outputs, first, last), list, true);
}

MatrixResult MatrixDriver::addCallSceneCmds(quint8 addr, quint8 scene, quint8 signalKind,
                                            CmdList& list) {
    return appendCmd(getCallSceneCmd(addr, scene, signalKind), list, true);
}

MatrixResult MatrixDriver::addCycleGroupCmds(quint8 addr, quint8 group, quint8 output,
                                             quint8 signalKind, CmdList& list) {
    return appendCmd(getCycleGroupCmd(addr, group, output, signalKind), list, true);
}

MatrixResult MatrixDriver::addSaveSceneCmds(quint8 addr, quint8 scene, quint8 signalKind,
                                            CmdList& list) {
    return appendCmd(getSaveSceneCmd(addr, scene, signalKind), list, true);
}

MatrixResult MatrixDriver::addOutputOffCmds(quint8 addr, quint8 signalKind, int output,
                                            CmdList& list) {
    return appendCmd(getOutputOffCmd(addr, signalKind, output), list, true);
}

// `ready` is called on a refusal too, so it has to look at the result before it uses the commands.
// The context is not needed here, as the caller is still inside this call when `ready` runs.
void MatrixDriver::addSwitchCmdsLater(quint8 addr, quint8 signalKind, const MatrixRoute& route,
                                      QObject*, CmdsReady ready) {
    CmdList list;
    const MatrixResult r = addSwitchCmds(addr, signalKind, route, list);
    // The list is local to this call: a receiver that wants the commands afterwards has to copy
    // them.
    ready(r, list);
}

void MatrixDriver::addMultiSwitchCmdsLater(quint8 addr, quint8 signalKind,
                                           std::span<const int> inputs,
                                           std::span<const int> outputs, int first, int last,
                                           QObject*, CmdsReady ready) {
    CmdList list;
    const MatrixResult r = addMultiSwitchCmds(addr, signalKind, inputs, outputs, first, last, list);
    ready(r, list);
}

void MatrixDriver::addCallSceneCmdsLater(quint8 addr, quint8 scene, quint8 signalKind, QObject*,
                                         CmdsReady ready) {
    CmdList list;
    const MatrixResult r = addCallSceneCmds(addr, scene, signalKind, list);
    ready(r, list);
}

// Nothing can be pending when commands are built at once. A driver that queues its building must
// override this along with the "later" operations, or `then` would overtake the queued commands.
void MatrixDriver::afterCommandsBuilt(QObject*, std::function<void()> then) {
    then();
}

// A refusal leaves the list as it was, so commands gathered in it earlier stay.
MatrixResult MatrixDriver::addRemoteKeyCmds(quint8, quint8, const RemoteCtrl&, const RemoteKey&,
                                            quint8, CmdList&) {
    return MatrixResult::refused(matrixCommandNotAvailable());
}

MatrixResult MatrixDriver::addSelectOutputCmds(quint8, quint8, int, CmdList&) {
    return MatrixResult::refused(matrixCommandNotAvailable());
}

MatrixResult MatrixDriver::addMuteCmds(quint8, quint8, bool, CmdList&) {
    return MatrixResult::refused(matrixCommandNotAvailable());
}

MatrixResult MatrixDriver::addVolumeCmds(quint8, quint8, int, CmdList&) {
    return MatrixResult::refused(matrixCommandNotAvailable());
}

MatrixDriver* matrixDriver(ComType kind) {
    // The cast also turns a null object into a null result, so callers have one case to test.
    return dynamic_cast<MatrixDriver*>(matrixObj(kind));
}

}  // namespace vx::matrix

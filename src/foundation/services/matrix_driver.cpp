#include "foundation/services/matrix_driver.h"

#include <array>

namespace vx {

namespace {

constexpr int kFirst = toIndex(ComType::ctMatrixVga);
constexpr int kLast = toIndex(ComType::ctMatrixAudio);

std::array<std::unique_ptr<BaseMatrix>, kLast - kFirst + 1>& table() {
    static std::array<std::unique_ptr<BaseMatrix>, kLast - kFirst + 1> driverSlots;
    return driverSlots;
}

bool isMatrixKind(ComType kind) {
    return toIndex(kind) >= kFirst && toIndex(kind) <= kLast;
}

}  // namespace

void BaseMatrix::addSwitchCmds(quint8 devAddr, quint8 signalKind, const MatrixRoute& route,
                               CmdList& list) const {
    const QByteArray cmd = switchCommand(devAddr, signalKind, route);
    if (!cmd.isEmpty())
        list.add(cmd);
}

void BaseMatrix::addLoginCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                              const QString& pass, CmdList& list) const {
    const QByteArray cmd = loginCommand(devAddr, signalKind, user, pass);
    if (!cmd.isEmpty())
        list.add(cmd);
}

BaseMatrix* matrixObj(ComType kind) {
    return isMatrixKind(kind) ? table()[size_t(toIndex(kind) - kFirst)].get() : nullptr;
}

void setMatrixObj(ComType kind, std::unique_ptr<BaseMatrix> driver) {
    if (isMatrixKind(kind))
        table()[size_t(toIndex(kind) - kFirst)] = std::move(driver);
}

void clearMatrixObjs() {
    for (auto& slot : table())
        slot.reset();
}

}  // namespace vx

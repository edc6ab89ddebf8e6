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

QString matrixCommandNotAvailable() {
    return QStringLiteral("not available: the matrix protocol has no command for this request");
}

MatrixResult BaseMatrix::appendCmd(const MatrixCmd& cmd, CmdList& list, bool required) {
    if (!cmd.ok())
        return MatrixResult::refused(cmd.error);
    if (cmd.bytes.isEmpty())
        return required ? MatrixResult::refused(matrixCommandNotAvailable()) : MatrixResult::done();
    list.add(cmd.bytes);
    return MatrixResult::done();
}

MatrixResult BaseMatrix::addSwitchCmds(quint8 devAddr, quint8 signalKind, const MatrixRoute& route,
                                       CmdList& list) {
    return appendCmd(getSwitchCmd(devAddr, signalKind, route), list, true);
}

MatrixResult BaseMatrix::addLoginCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                      const QString& pass, CmdList& list) {
    return appendCmd(getLoginCmd(devAddr, signalKind, user, pass), list, false);
}

MatrixResult BaseMatrix::addLogoutCmds(quint8 devAddr, quint8 signalKind, const QString& user,
                                       const QString& pass, CmdList& list) {
    return appendCmd(getLogoutCmd(devAddr, signalKind, user, pass), list, false);
}

quint8 matrixSignalKind(ComType kind) {
    static constexpr quint8 kinds[] = {0,    0xA0, 0xA0, 0xA1, 0xA1, 0xA5,
                                       0xA5, 0xB0, 0xB0, 0xB2, 0xB2, 0xA2};
    const int i = toIndex(kind);
    return i >= 0 && i < int(std::size(kinds)) ? kinds[i] : 0;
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

#pragma once
// The matrix switcher kinds as cascade pairs: a first-level matrix of each signal type and
// the second-level matrix that feeds it through cascade links.

#include "foundation/settings/com_type.h"
#include "wall/signal_type.h"

#include <array>

namespace vx {

inline constexpr std::array<ComType, 5> kPrimaryMatrices{
    ComType::ctMatrixVga, ComType::ctMatrixVideo, ComType::ctMatrixDVI, ComType::ctMatrixHDMI,
    ComType::ctMatrixSDI};
inline constexpr std::array<ComType, 5> kSecondMatrices{
    ComType::ctMatrixVga2, ComType::ctMatrixVideo2, ComType::ctMatrixDVI2, ComType::ctMatrixHDMI2,
    ComType::ctMatrixSDI2};

bool isPrimaryMatrix(ComType kind);
bool isSecondMatrix(ComType kind);
// The other kind of a cascade pair; the time scheduler is its own partner; ctCtrl for the
// other kinds.
ComType matrixPartner(ComType kind);
// The signal type a matrix kind switches; NoType for kinds that are no video matrix.
SignalType matrixSignalType(ComType kind);
// Whether a matrix of that kind can feed an input of that signal type (a video matrix also
// feeds the multi-input video cards).
bool matchMatrixType(ComType kind, SignalType type);

}  // namespace vx

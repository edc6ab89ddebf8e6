// The tests run user-written matrix protocols in the host program built with them.

#include "drivers/matrix/script_runner.h"

namespace {

const bool matrixScriptHostForTests = [] {
    vx::matrix::setMatrixScriptHostPath(QStringLiteral(VX_MATRIX_SCRIPT_HOST));
    return true;
}();

}  // namespace

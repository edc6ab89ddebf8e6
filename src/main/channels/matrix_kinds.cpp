/*
 * Sorts the matrix kinds into first-level and second-level ones and relates them to each other and
 * to signal types. The searches and pick lists use these functions to get from a matrix to its
 * cascade partner and to the inputs it can feed. They keep no state, and a kind that is no matrix
 * gets a neutral answer instead of an error.
 */
#include "main/channels/matrix_kinds.h"

#include <algorithm>

namespace vx {

bool isPrimaryMatrix(ComType kind) {
    return std::find(kPrimaryMatrices.begin(), kPrimaryMatrices.end(), kind) !=
           kPrimaryMatrices.end();
}

bool isSecondMatrix(ComType kind) {
    return std::find(kSecondMatrices.begin(), kSecondMatrices.end(), kind) != kSecondMatrices.end();
}

ComType matrixPartner(ComType kind) {
    const int k = toIndex(kind);
    // Pairs are neighbours in the enum, the odd value first: 3 gives 4 and 4 gives 3. Asking twice
    // leads back to the start, so the order of these values must not change.
    if (k >= 1 && k <= 10)
        return static_cast<ComType>(k % 2 == 1 ? k + 1 : k - 1);
    if (kind == ComType::ctTimeScheduler)
        return kind;
    // Any other kind has no partner and gets ctCtrl.
    return ComType::ctCtrl;
}

SignalType matrixSignalType(ComType kind) {
    switch (kind) {
        case ComType::ctMatrixVga:
        case ComType::ctMatrixVga2:
            // Both kinds of a pair give the same type, so the type alone does not tell the level
            // of the matrix.
            return SignalType::VGA;
        case ComType::ctMatrixVideo:
        case ComType::ctMatrixVideo2:
            return SignalType::VIDEO;
        case ComType::ctMatrixDVI:
        case ComType::ctMatrixDVI2:
            return SignalType::DVI;
        case ComType::ctMatrixHDMI:
        case ComType::ctMatrixHDMI2:
            return SignalType::HDMI;
        case ComType::ctMatrixSDI:
        case ComType::ctMatrixSDI2:
            return SignalType::SDI;
        default:
            return SignalType::NoType;
    }
}

bool matchMatrixType(ComType kind, SignalType type) {
    switch (kind) {
        case ComType::ctMatrixVga:
        case ComType::ctMatrixVga2:
            return type == SignalType::VGA;
        case ComType::ctMatrixDVI:
        case ComType::ctMatrixDVI2:
            return type == SignalType::DVI;
        case ComType::ctMatrixVideo:
        case ComType::ctMatrixVideo2:
            // Wider than matrixSignalType(), which names VIDEO alone: a video matrix also feeds
            // the four-way and eight-way types. Comparing with that function's result instead
            // would lose those entries.
            return type == SignalType::VIDEO || type == SignalType::sVideo4 ||
                   type == SignalType::sVideo8 || type == SignalType::VIDEO8;
        case ComType::ctMatrixHDMI:
        case ComType::ctMatrixHDMI2:
            return type == SignalType::HDMI;
        case ComType::ctMatrixSDI:
        case ComType::ctMatrixSDI2:
            return type == SignalType::SDI;
        default:
            return false;
    }
}

}  // namespace vx

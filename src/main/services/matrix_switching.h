#pragma once
// The wall operations' matrix switching over the console's matrix layer: a matrix input goes
// to an output port of its matrix, or to whatever is selected on the wall (a monitor
// beside it, the selected wall window, or the selected controller input). Every other switch
// goes to the switching it wraps.

#include "main/services/source_switching.h"

namespace vx::matrix {
class MatrixConsole;
}

namespace vx {

class WallOperations;

class MatrixSwitching final : public ForwardingSourceSwitching {
public:
    MatrixSwitching(std::unique_ptr<SourceSwitching> inner, matrix::MatrixConsole& console,
                    WallOperations& ops);

    void doSwitchMatrixInput(ComType kind, int input) override;
    bool routeMatrixInput(ComType kind, int input, int outputPort) override;

private:
    void switchMonitors(ComType kind, int input);
    void switchSelectedInput(ComType kind, int input);

    matrix::MatrixConsole& console_;
    WallOperations& ops_;
};

}  // namespace vx

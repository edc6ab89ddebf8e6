/*
 * Holds the process-wide factory in a function-local static and builds wall runtimes through it,
 * falling back to NullLargeControl while the factory is empty.
 */
#include "foundation/services/large_control.h"

namespace vx {
namespace {

LargeControlFactory& factorySlot() {
    static LargeControlFactory factory;
    return factory;
}

}  // namespace

LargeCellInfo NullLargeControl::readCellInfo(int row, int col) const {
    LargeCellInfo info;
    // The region covers just this cell: row 2, column 3 gives (3, 2, 3, 2).
    info.r = Rect(col, row, col, row);
    return info;
}

void setLargeControlFactory(LargeControlFactory factory) {
    factorySlot() = std::move(factory);
}

std::unique_ptr<LargeControl> createLargeControl(int kind, int group) {
    if (const LargeControlFactory& f = factorySlot())
        return f(kind, group);
    return std::make_unique<NullLargeControl>(kind, group);
}

}  // namespace vx

#pragma once
// What the wall combination and output map dialogs hand on once the controller accepted
// their frames, so that the controller snapshot beside the device data follows (the backup
// library keeps that file). A hook answers whether it stored the values; the dialog says so
// when it did not.

#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"

#include <QList>
#include <functional>

namespace vx {

struct SnapshotHooks {
    // The combination of every group written, in group order; `singleGroup`: the controller
    // numbers its walls from 0 (no wall groups).
    std::function<bool(bool singleGroup, const QList<Combination>& groups)> combinations;
    std::function<bool(const OutputMap& map)> outputMap;
};

}  // namespace vx

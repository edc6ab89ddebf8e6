#pragma once
// The plan file "VXProject.dat" in a controller's device folder: a data component file (the
// 4-byte signature, then the component stream) whose root component is the root group.

#include "plans/plan_items.h"

#include <QString>

namespace vx::plans {

inline constexpr const char* kPlanFileName = "VXProject.dat";

// The plan file of a device folder (the name found without regard to case).
QString planFilePath(const QString& deviceFolder);
// The plan file of the current device folder.
QString currentPlanFilePath();

enum class PlanFileStatus {
    Loaded,
    Missing,     // no file: nothing read
    Damaged,     // read whole, but not a plan file or broken: a copy kept, nothing read
    Unreadable,  // there, but it could not be opened or read: nothing read, nothing moved
    Busy,        // (the runner) a plan runs: nothing was read
};

// A plan file holds a few megabytes at most; a larger one is damaged.
inline constexpr qint64 kMaxPlanFileBytes = qint64{64} * 1024 * 1024;

// Reads the file into `root` (its properties and the whole tree below it are replaced), then
// runs checkData(). A missing, unreadable or damaged file leaves `root` as it was. Only a
// file read whole that is no plan tree is damaged: a copy of it is kept beside it
// ("<name>.damaged-<time>"), and the file stays until a save replaces it. Steps whose scene
// or monitor numbers are out of range are kept as stored and named in the debug log (the
// runner skips them); steps of unknown classes are named there and kept (unknownItemNames).
PlanFileStatus loadPlanFile(ProjectGroup& root, const QString& path);
// Runs checkData(), then writes the file (creating its folder) atomically; false, writing
// nothing, for a tree the reader would refuse.
bool savePlanFile(ProjectGroup& root, const QString& path);

// The items below `root` whose scene or monitor numbers are out of their ranges.
std::vector<const ProjectItem*> itemsOutOfRange(const Project& root);

}  // namespace vx::plans

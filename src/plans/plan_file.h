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
    Missing,  // no file: nothing read
    Damaged,  // not a plan file, or broken: moved aside, nothing read
    Busy,     // (the runner) a plan runs: nothing was read
};

// Reads the file into `root` (its properties and the whole tree below it are replaced), then
// runs checkData(). A missing or damaged file leaves `root` as it was; a damaged file is
// moved aside ("<name>.damaged-<time>") so that the next save does not overwrite it. Steps
// whose scene or monitor numbers are out of range are kept as stored and named in the debug
// log (the runner skips them).
PlanFileStatus loadPlanFile(ProjectGroup& root, const QString& path);
// Runs checkData(), then writes the file (creating its folder) atomically.
bool savePlanFile(ProjectGroup& root, const QString& path);

// The items below `root` whose scene or monitor numbers are out of their ranges.
std::vector<const ProjectItem*> itemsOutOfRange(const Project& root);

}  // namespace vx::plans

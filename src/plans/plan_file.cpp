#include "plans/plan_file.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/settings/device_paths.h"

#include <QFileInfo>

namespace vx::plans {
namespace {

void collectOutOfRange(const Project& plan, std::vector<const ProjectItem*>& out) {
    for (const auto& item : plan.items()) {
        if (!item->numbersInRange())
            out.push_back(item.get());
        if (item->isPlan())
            collectOutOfRange(static_cast<const Project&>(*item), out);
    }
}

}  // namespace

QString planFilePath(const QString& deviceFolder) {
    return resolveCaseInsensitive(deviceFolder, QLatin1String(kPlanFileName));
}

QString currentPlanFilePath() {
    return planFilePath(getDeviceConfigPath());
}

PlanFileStatus loadPlanFile(ProjectGroup& root, const QString& path) {
    if (!QFileInfo::exists(path))
        return PlanFileStatus::Missing;
    // Read into a fresh tree first: a broken file must not leave half a tree behind.
    ProjectGroup loaded;
    if (!loaded.loadFromFile(path)) {
        const QString aside = keepDamagedFileAside(path);
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1 is damaged; moved aside as %2").arg(path, aside));
        return PlanFileStatus::Damaged;
    }
    root.copyFrom(loaded);
    root.checkData();
    for (const ProjectItem* item : itemsOutOfRange(root)) {
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("step %1 (%2) has scene %3 and monitor %4 out of range")
                     .arg(item->caption(), item->guid())
                     .arg(item->sceneId())
                     .arg(item->monId()));
    }
    return PlanFileStatus::Loaded;
}

bool savePlanFile(ProjectGroup& root, const QString& path) {
    root.checkData();
    return root.saveToFile(path);
}

std::vector<const ProjectItem*> itemsOutOfRange(const Project& root) {
    std::vector<const ProjectItem*> out;
    collectOutOfRange(root, out);
    return out;
}

}  // namespace vx::plans

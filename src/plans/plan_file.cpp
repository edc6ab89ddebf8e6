/*
 * Loads and saves the plan tree as one file and reports items with unusable numbers. Loading goes
 * from raw bytes into a fresh group and from there through copyFrom into the caller's root, so the
 * root is touched only once the bytes have been accepted; checkData and the range report then run
 * on the result. Saving runs checkData first, serialises the tree, reads the bytes back into a
 * probe and only then writes.
 */
#include "plans/plan_file.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/stored_file.h"
#include "foundation/settings/device_paths.h"

#include <QFileInfo>

namespace vx::plans {
namespace {

// Depth first, each item ahead of what lies below it. The plan passed in is not tested itself, so
// the root's own numbers go unreported. The pointers belong to the tree and last only as long as
// their items.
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
    const StoredFileRead file = readStoredFile(path, kMaxPlanFileBytes);
    if (file.status == StoredFileRead::Status::Missing)
        return PlanFileStatus::Missing;
    if (file.status == StoredFileRead::Status::Unreadable) {
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1 cannot be read; it stays as it is").arg(path));
        return PlanFileStatus::Unreadable;
    }
    // Read into a fresh tree first: a broken file must not leave half a tree behind.
    ProjectGroup loaded;
    // The order of the tests matters: the bytes are parsed only if the file was read, and the
    // depth is measured only on a tree that parsed.
    if (file.status != StoredFileRead::Status::Read || !loaded.loadFromStream(file.bytes) ||
        !loaded.withinPlanLevels()) {
        // Read whole (or larger than any plan file) and not a plan tree: damaged. A copy is
        // kept beside it; the file stays until a save replaces it.
        const QString kept = keepCopyOfDamagedFile(path);
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1 is damaged; a copy is kept as %2").arg(path, kept));
        return PlanFileStatus::Damaged;
    }
    for (const QString& name : unknownItemNames(loaded)) {
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1: step of unknown class %2 kept as read").arg(path, name));
    }
    if (!root.copyFrom(loaded))
        return PlanFileStatus::Damaged;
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
    const QByteArray bytes = root.saveToStream();
    // Never a file the reader would refuse at the next start.
    ProjectGroup probe;
    // The depth is measured on the live tree, the bytes are parsed into a probe that is then
    // thrown away; if either fails, the file on disk is not touched.
    if (!root.withinPlanLevels() || !probe.loadFromStream(bytes)) {
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1 not written: the plan tree would not read back").arg(path));
        return false;
    }
    return writeFileAtomic(path, bytes, FileAccess::OwnerOnly);
}

std::vector<const ProjectItem*> itemsOutOfRange(const Project& root) {
    std::vector<const ProjectItem*> out;
    collectOutOfRange(root, out);
    return out;
}

}  // namespace vx::plans

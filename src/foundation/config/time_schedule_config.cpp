/*
 * Binds the controller's button texts to stream records, loads them from the current device's
 * folder and hands out one shared instance, created on demand. The mutex guards the creation and
 * release of that instance, not the access to its fields.
 */
#include "foundation/config/time_schedule_config.h"

#include "foundation/config/property_table.h"
#include "foundation/settings/device_paths.h"

#include <QDir>
#include <QMutex>
#include <memory>

namespace vx {
namespace {

QMutex gScheduleMutex;
std::unique_ptr<TimeSheduleConfig> gScheduleInstance;

}  // namespace

// The names are part of the file format: a renamed record is no longer found in existing files,
// and its value is skipped.
void TimeSheduleConfig::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("ShowScheduler"), showScheduler);
    t.add(QStringLiteral("OpenDev1Cap"), openDev1Cap);
    t.add(QStringLiteral("OpenDev2Cap"), openDev2Cap);
    t.add(QStringLiteral("CloseDev1Cap"), closeDev1Cap);
    t.add(QStringLiteral("CloseDev2Cap"), closeDev2Cap);
    t.add(QStringLiteral("OpenDev1Cmds"), openDev1Cmds);
    t.add(QStringLiteral("OpenDev2Cmds"), openDev2Cmds);
    t.add(QStringLiteral("CloseDev1Cmds"), closeDev1Cmds);
    t.add(QStringLiteral("CloseDev2Cmds"), closeDev2Cmds);
}

QString TimeSheduleConfig::command(int button) const {
    // On and off alternate here, unlike the declaration order above: button 1 is closeDev1Cmds and
    // button 2 is openDev2Cmds.
    const QString* texts[] = {&openDev1Cmds, &closeDev1Cmds, &openDev2Cmds, &closeDev2Cmds};
    return button >= 0 && button < 4 ? *texts[button] : QString();
}

QString TimeSheduleConfig::getFileName() {
    return QDir(getDeviceConfigPath()).filePath(QStringLiteral("TSCtr.ldt"));
}

bool TimeSheduleConfig::loadConfig() {
    // Another device's settings must not stay behind when this device has no file.
    showScheduler = false;
    // Empty texts are not stored, so a file alone could not blank a text left from the previous
    // device.
    for (QString* text : {&openDev1Cap, &closeDev1Cap, &openDev2Cap, &closeDev2Cap, &openDev1Cmds,
                          &closeDev1Cmds, &openDev2Cmds, &closeDev2Cmds})
        text->clear();
    return loadFileOrKeepDamaged(getFileName()) == FileLoad::Loaded;
}

TimeSheduleConfig& getTimeSheduleConfig() {
    QMutexLocker lock(&gScheduleMutex);
    if (!gScheduleInstance)
        gScheduleInstance = std::make_unique<TimeSheduleConfig>();
    return *gScheduleInstance;
}

// References handed out earlier must not be used after this. The next getTimeSheduleConfig()
// creates an empty instance that has to be loaded again.
void freeTimeSheduleConfig() {
    QMutexLocker lock(&gScheduleMutex);
    gScheduleInstance.reset();
}

}  // namespace vx

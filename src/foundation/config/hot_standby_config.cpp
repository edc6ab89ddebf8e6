/*
 * Registers the standby settings under their file keys, checks what a file delivered and owns the
 * one process-wide instance. The first getHotStandbyConfig() creates the object with its defaults
 * and loads it. Later calls return that same object until freeHotStandbyConfig() destroys it,
 * which ends every reference handed out before.
 */
#include "foundation/config/hot_standby_config.h"

#include "foundation/app/data_root.h"
#include "foundation/config/property_table.h"

#include <QMutex>
#include <memory>

namespace vx {
namespace {

QMutex gStandbyMutex;
std::unique_ptr<HotStandbyConfig> gStandbyInstance;

}  // namespace

void HotStandbyConfig::declareProperties(PropertyTable& t) {
    DataComponent::declareProperties(t);
    t.add(QStringLiteral("Enabled"), enabled);
    t.add(QStringLiteral("MasterIP"), masterIP);
    t.add(QStringLiteral("SlaveIP"), slaveIP);
    t.add(QStringLiteral("RelayIP"), relayIP);
    t.add(QStringLiteral("RelayPort"), relayPort);
    t.add(QStringLiteral("MasterLinkNo"), masterLinkNo);
    t.add(QStringLiteral("SlaveLinkNo"), slaveLinkNo);
    t.add(QStringLiteral("RunDeviceNo"), runDeviceNo);
    t.add(QStringLiteral("MasterState"), masterState);
    t.add(QStringLiteral("SlaveState"), slaveState);
}

// One value out of range rejects the whole file: runDeviceNo 3 or relay link 9 fails, while the
// defaults (device 1, port 5000, links 1 and 2) pass.
bool HotStandbyConfig::holdsUsableValues() const {
    const auto isRelayLink = [](int link) { return link >= 1 && link <= kRelayPortCount; };
    return (runDeviceNo == 1 || runDeviceNo == 2) && relayPort >= 1 && relayPort <= 65535 &&
           isRelayLink(masterLinkNo) && isRelayLink(slaveLinkNo);
}

QString HotStandbyConfig::getFileName() {
    return appFile(QStringLiteral("Config/HSCtr.ldt"));
}

HotStandbyConfig& getHotStandbyConfig() {
    QMutexLocker lock(&gStandbyMutex);
    if (!gStandbyInstance) {
        gStandbyInstance = std::make_unique<HotStandbyConfig>();
        // The result is not needed: without a usable file the new object simply stays at its
        // defaults.
        gStandbyInstance->load();
    }
    return *gStandbyInstance;
}

void freeHotStandbyConfig() {
    QMutexLocker lock(&gStandbyMutex);
    gStandbyInstance.reset();
}

}  // namespace vx

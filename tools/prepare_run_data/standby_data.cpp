/*
 * Rewrites two settings stores for a rehearsal, first the hot-standby configuration and then the
 * sync secret in the settings file. The returned value reflects the hot-standby save alone.
 */
#include "standby_data.h"

#include "foundation/app/data_root.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/ini/encrypt_ini_file.h"

namespace vx::run {

bool writeStandbyAndSync(int relayPort) {
    HotStandbyConfig& standby = getHotStandbyConfig();
    standby.relayIP = QStringLiteral("127.0.0.1");
    standby.relayPort = relayPort;
    // Addresses already entered stay; only an empty one falls back to loopback.
    if (standby.masterIP.isEmpty())
        standby.masterIP = QStringLiteral("127.0.0.1");
    if (standby.slaveIP.isEmpty())
        standby.slaveIP = QStringLiteral("127.0.0.1");
    // The result is taken before the shared object behind `standby` is freed; the reference must
    // not be used after that.
    const bool saved = standby.save();
    freeHotStandbyConfig();
    EncryptIniFile settings(configFile(QStringLiteral("Setting.ini")), false);
    const QString section = QStringLiteral("Security");
    if (settings.readString(section, QStringLiteral("SyncSecret")).isEmpty())
        settings.writeString(section, QStringLiteral("SyncSecret"), QStringLiteral("rehearsal-sync"));
    settings.updateFile();
    return saved;
}

}  // namespace vx::run

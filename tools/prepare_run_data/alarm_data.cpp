/*
 * Changes single flags of the edition file and fills an alarm database that has no host with one
 * host, one linked item and, given an SMTP port, mail settings. Both local playback functions go
 * through setEditionSwitch with a pointer to the flag. writeAlarmData loads the configuration,
 * extends it in memory and saves it as its last step.
 */
#include "alarm_data.h"

#include "alarms/alarm_database.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <QDir>

namespace vx::run {

// A flag that already has the wanted value counts as success and nothing is written. After a
// change the shared edition is released whether or not the save succeeded, so references from
// getOEMConfig() must not be kept across this call.
bool setEditionSwitch(bool OEMConfig::*field, bool on) {
    OEMConfig& edition = getOEMConfig();
    if (edition.*field == on)
        return true;
    edition.*field = on;
    const bool saved = edition.saveToFile(appFile(QStringLiteral("Config/Version.edt")));
    freeOEMConfig();
    return saved;
}

bool enableLocalPlayback() {
    return setEditionSwitch(&OEMConfig::supportLocPlay, true);
}

bool disableLocalPlayback() {
    return setEditionSwitch(&OEMConfig::supportLocPlay, false);
}

bool writeAlarmData(const AlarmRun& run) {
    alarms::AlarmDatabase db;
    alarms::AlarmConfig config;
    if (!db.load(config))
        return false;
    // One existing host is enough to leave everything alone, the mail settings included.
    if (!config.hosts.empty())
        return true;
    alarms::HostInfo host;
    host.hostName = QStringLiteral("Rehearsal host");
    host.host = run.hostAddress;
    host.port = run.hostPort;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("rehearsal");
    host.alarmInPortNum = 16;
    config.hosts.push_back(host);
    alarms::AlarmCfgItem item;
    // The item refers to its host by name, so both must carry the same text.
    item.alarmHostName = host.hostName;
    item.alarmInPortNum = 0;
    item.sourceType = QStringLiteral("IPC");
    item.deviceIP = run.cameraAddress;
    item.devicePort = run.cameraPort;
    item.deviceUserName = QStringLiteral("camera");
    item.devicePassword = QStringLiteral("rehearsal");
    item.deviceChannel = 1;
    item.sdkName = QStringLiteral("HKNetSDK");
    item.sceneId = 9;
    // Port 0, the default, means no mail: the flag stays 0 and the block below is skipped.
    item.sendEmail = run.smtpPort > 0 ? 1 : 0;
    config.items.push_back(item);
    // Silent snapshots (alarm pictures, the local view's "静默抓图") go into the data root.
    config.localSavePath = appFile(QStringLiteral("Snapshots"));
    QDir().mkpath(config.localSavePath);
    if (run.smtpPort > 0) {
        config.smtp = run.smtpAddress;
        config.port = run.smtpPort;
        config.userName = QStringLiteral("console");
        config.password = QStringLiteral("rehearsal");
        config.sFrom = QStringLiteral("console@rehearsal.test");
        config.setRecipientsText(QStringLiteral("operator@rehearsal.test"));
        EncryptIniFile settings(configFile(QStringLiteral("Setting.ini")), false);
        settings.writeBool(QStringLiteral("Security"), QStringLiteral("MailAllowPlainAuth"), true);
        settings.writeInteger(QStringLiteral("Security"), QStringLiteral("MailTimeoutMs"), 5000);
        settings.updateFile();
    }
    return db.save(config);
}

}  // namespace vx::run

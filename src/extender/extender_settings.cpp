/*
 * Loads and stores the extender section of the encrypted settings file. Loading starts from the
 * struct's default values and lets usable entries replace them, so a missing or damaged file still
 * gives a complete set, with a text in unreadSettings if the file was damaged. There are two ways
 * to write: saveExtenderSettings opens the file itself and writes the whole section, while
 * storeBoxAccount changes two entries in the settings object shared with the console. The exchange
 * timings are neither read nor written here.
 */
#include "extender/extender_settings.h"

#include "foundation/app/data_root.h"
#include "foundation/app/refused_files.h"
#include "foundation/app/unread_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/ini_setting.h"

#include <QFile>

namespace vx::extender {
namespace {

const QString kSection = QStringLiteral("Extender");

// Valid ports are 1 to 65535: a BoxPort of 0 or 70000 gives 64999, while 65535 is kept.
int portOr(int value, int fallback) {
    return value >= 1 && value <= 65535 ? value : fallback;
}

}  // namespace

// The default is worked out at the call and firmwareFolder stays empty, so a later save does not
// pin the folder to one absolute path.
QString ExtenderSettings::firmwareDir() const {
    return firmwareFolder.isEmpty() ? appFile(QStringLiteral("data")) : firmwareFolder;
}

ExtenderSettings loadExtenderSettings() {
    ExtenderSettings s;
    const QString path = configFile(QStringLiteral("Setting.ini"));
    // A damaged file is moved aside by whichever reader meets it first (the console's own
    // settings at start, or this one): either way it is told as damaged, not as empty.
    const auto damaged = [&s, &path] {
        if (const std::optional<UnreadReason> why = unreadFileHeld(path))
            s.unreadSettings = unreadFileText(path, *why);
        else if (const std::optional<RefusedFile> refused = refusedFileNotices().refusedThisRun(path))
            s.unreadSettings = refusedFilesText({*refused});
    };
    // A file moved aside no longer exists under its name, so the reason is looked up here too
    // before the defaults are returned.
    if (!QFile::exists(path)) {
        damaged();
        return s;
    }
    // The reading comes before the second damaged() call, because this reader may be the one that
    // meets the damage.
    const EncryptIniFile ini(path, false);
    damaged();
    s.boxUser = ini.readString(kSection, QStringLiteral("BoxUser")).trimmed();
    // The password and the salt are taken with their blanks, unlike the user name.
    s.boxPassword = ini.readString(kSection, QStringLiteral("BoxPassword"));
    s.upgradeSalt = ini.readString(kSection, QStringLiteral("UpgradeSalt"));
    s.boxPort = portOr(ini.readInteger(kSection, QStringLiteral("BoxPort"), s.boxPort), 64999);
    s.localPortBase =
        portOr(ini.readInteger(kSection, QStringLiteral("LocalPortBase"), s.localPortBase), 65001);
    s.tftpPort = portOr(ini.readInteger(kSection, QStringLiteral("TftpPort"), s.tftpPort), 69);
    s.tftpAddress = ini.readString(kSection, QStringLiteral("TftpAddress")).trimmed();
    // "a, ,b" gives two entries: the blank part survives SkipEmptyParts and is dropped by the
    // trimmed test.
    for (const QString& a :
         ini.readString(kSection, QStringLiteral("BroadcastAddresses")).split(u',', Qt::SkipEmptyParts)) {
        if (!a.trimmed().isEmpty())
            s.broadcastAddresses.append(a.trimmed());
    }
    const int interval = ini.readInteger(kSection, QStringLiteral("DiscoveryIntervalMs"),
                                         s.discoveryIntervalMs);
    // Below one second the value is ignored: 500 leaves the default 30000.
    if (interval >= 1000)
        s.discoveryIntervalMs = interval;
    s.firmwareFolder = ini.readString(kSection, QStringLiteral("FirmwareFolder")).trimmed();
    return s;
}

bool saveExtenderSettings(const ExtenderSettings& s) {
    EncryptIniFile ini(configFile(QStringLiteral("Setting.ini")), false);
    ini.writeString(kSection, QStringLiteral("BoxUser"), s.boxUser);
    ini.writeString(kSection, QStringLiteral("BoxPassword"), s.boxPassword);
    ini.writeString(kSection, QStringLiteral("UpgradeSalt"), s.upgradeSalt);
    ini.writeInteger(kSection, QStringLiteral("BoxPort"), s.boxPort);
    ini.writeInteger(kSection, QStringLiteral("LocalPortBase"), s.localPortBase);
    ini.writeInteger(kSection, QStringLiteral("TftpPort"), s.tftpPort);
    ini.writeString(kSection, QStringLiteral("TftpAddress"), s.tftpAddress);
    ini.writeString(kSection, QStringLiteral("BroadcastAddresses"), s.broadcastAddresses.join(u','));
    ini.writeInteger(kSection, QStringLiteral("DiscoveryIntervalMs"), s.discoveryIntervalMs);
    ini.writeString(kSection, QStringLiteral("FirmwareFolder"), s.firmwareFolder);
    // Stays false unless fileUpdated reports success during updateFile().
    bool written = false;
    QObject::connect(&ini, &EncryptIniFile::fileUpdated, [&written](bool ok) { written = ok; });
    ini.updateFile();
    return written;
}

bool storeBoxAccount(const QString& user, const QString& password) {
    EncryptIniFile& ini = getIniSetting().settingFile();
    // The text is taken before the two writes, so it holds the previous account.
    const QString before = ini.ini().text();
    ini.writeString(kSection, QStringLiteral("BoxUser"), user);
    ini.writeString(kSection, QStringLiteral("BoxPassword"), password);
    // Not written: the shared settings hold the previous account again, so another dialog's
    // save does not store the one the operator was told was not stored.
    return ini.updateFileOrRestore(before);
}

}  // namespace vx::extender

/*
 * Starts from the defaults of SecuritySettings and lays over them what the ini section holds.
 * Nothing is cached, so each call looks at the file again. Values that would be unusable are put
 * back to their defaults before the result is returned.
 */
#include "foundation/app/security_settings.h"

#include "foundation/app/data_root.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <QFile>

namespace vx {

SecuritySettings loadSecuritySettings() {
    SecuritySettings s;
    const QString path = configFile(QStringLiteral("Setting.ini"));
    if (!QFile::exists(path))
        return s;
    const EncryptIniFile ini(path, false);
    const QString section = QStringLiteral("Security");
    // The field's present value goes in as the fallback, so the default is stated only in the
    // struct.
    s.defaultAdminPassword =
        ini.readString(section, QStringLiteral("DefaultAdminPassword"), s.defaultAdminPassword);
    s.logDatabaseKey = ini.readString(section, QStringLiteral("LogDatabaseKey"));
    s.mailAllowPlainAuth =
        ini.readBool(section, QStringLiteral("MailAllowPlainAuth"), s.mailAllowPlainAuth);
    s.mailTimeoutMs = ini.readInteger(section, QStringLiteral("MailTimeoutMs"), s.mailTimeoutMs);
    s.autoLoginUser = ini.readString(section, QStringLiteral("AutoLoginUser")).trimmed();
    // An empty account would be no account: the defaults stay then.
    const SecuritySettings defaults;
    s.encDecDefaultUser = ini.readString(section, QStringLiteral("EncDecDefaultUser"));
    s.encDecDefaultPassword = ini.readString(section, QStringLiteral("EncDecDefaultPassword"));
    // User and password count as a pair: with only EncDecDefaultUser set, both return to the
    // defaults, so a configured user is not joined to the default password.
    if (s.encDecDefaultUser.isEmpty() || s.encDecDefaultPassword.isEmpty()) {
        s.encDecDefaultUser = defaults.encDecDefaultUser;
        s.encDecDefaultPassword = defaults.encDecDefaultPassword;
    }
    s.syncSecret = ini.readString(section, QStringLiteral("SyncSecret"));
    // A timeout of 0 or -5 becomes 30000.
    if (s.mailTimeoutMs <= 0)
        s.mailTimeoutMs = SecuritySettings{}.mailTimeoutMs;
    return s;
}

}  // namespace vx

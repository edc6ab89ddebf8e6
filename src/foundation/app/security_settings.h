#pragma once
// Settings that stand in for values that must not be fixed in the program: the built-in
// administrator password of new account files, the key of the operation-log database,
// whether mail may send a password without TLS, the account that the "NLOGIN" switch logs
// in without the login form, and the default account for network encoders and decoders.
// They live in section [Security] of "Config/Setting.ini"; each has a default used when the
// key is missing.
//
//   DefaultAdminPassword   "qorvu"
//   LogDatabaseKey         the built-in log key
//   MailAllowPlainAuth     0
//   MailTimeoutMs          30000
//   AutoLoginUser          empty: "NLOGIN" shows the login form anyway
//   EncDecDefaultUser      "Rk7mWq2TbXe9LsPa"
//   EncDecDefaultPassword  "Hv4NcJ8yDu3GfZo6"
//   SyncSecret             empty: data sync between consoles is refused (both consoles
//                          need the same secret)

#include <QString>

namespace vx {

struct SecuritySettings {
    QString defaultAdminPassword = QStringLiteral("qorvu");
    QString logDatabaseKey;  // empty: the built-in key
    bool mailAllowPlainAuth = false;
    int mailTimeoutMs = 30000;
    QString autoLoginUser;
    QString encDecDefaultUser = QStringLiteral("Rk7mWq2TbXe9LsPa");
    QString encDecDefaultPassword = QStringLiteral("Hv4NcJ8yDu3GfZo6");
    QString syncSecret;
};

// Reads the settings from "Config/Setting.ini" below the data root (defaults for what is
// missing). Reads only; the file is never written from here.
SecuritySettings loadSecuritySettings();

}  // namespace vx

#include "main/shell/enc_dec_account.h"

#include "foundation/app/security_settings.h"
#include "foundation/ini/encrypt_ini_file.h"

namespace vx {
namespace {

const QString kSection = QStringLiteral("ENCDECUSER");
const QString kUser = QStringLiteral("USER");
const QString kPassword = QStringLiteral("PASSWORD");

}  // namespace

EncDecAccount loadEncDecAccount(const EncryptIniFile& config) {
    return {config.readString(kSection, kUser), config.readString(kSection, kPassword)};
}

EncDecAccount writeDefaultEncDecAccount(EncryptIniFile& config) {
    const SecuritySettings security = loadSecuritySettings();
    const EncDecAccount account{security.encDecDefaultUser, security.encDecDefaultPassword};
    config.writeString(kSection, kUser, account.user);
    config.writeString(kSection, kPassword, account.password);
    return account;
}

EncDecAccount ensureEncDecAccount(EncryptIniFile& config) {
    const EncDecAccount stored = loadEncDecAccount(config);
    return stored.isComplete() ? stored : writeDefaultEncDecAccount(config);
}

}  // namespace vx

/*
 * Reads the encoder and decoder account from the config and fills it from the security settings
 * when it is incomplete. The loader only reads; the ensuring function may write, so it needs a
 * writable config.
 */
#include "main/shell/enc_dec_account.h"

#include "foundation/app/security_settings.h"
#include "foundation/ini/encrypt_ini_file.h"

namespace vx {
namespace {

const QString kAccountSection = QStringLiteral("ENCDECUSER");
const QString kUser = QStringLiteral("USER");
const QString kPassword = QStringLiteral("PASSWORD");

}  // namespace

EncDecAccount loadEncDecAccount(const EncryptIniFile& config) {
    return {config.readString(kAccountSection, kUser), config.readString(kAccountSection, kPassword)};
}

EncDecAccount writeDefaultEncDecAccount(EncryptIniFile& config) {
    const SecuritySettings security = loadSecuritySettings();
    const EncDecAccount account{security.encDecDefaultUser, security.encDecDefaultPassword};
    config.writeString(kAccountSection, kUser, account.user);
    config.writeString(kAccountSection, kPassword, account.password);
    return account;
}

EncDecAccount ensureEncDecAccount(EncryptIniFile& config) {
    const EncDecAccount stored = loadEncDecAccount(config);
    // One missing text replaces both: a stored user without a password is overwritten by the
    // default user too, so the pair always comes from one source.
    return stored.isComplete() ? stored : writeDefaultEncDecAccount(config);
}

}  // namespace vx

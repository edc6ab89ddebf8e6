/*
 * Loads the extender settings, makes up the account and salt values that are still empty, and
 * replaces the address and both ports on every run before saving.
 */
#include "extender_data.h"

#include "extender/extender_settings.h"

#include <QRandomGenerator>

namespace vx::run {
namespace {

QString randomWord(int length) {
    static const char kLetters[] = "abcdefghijkmnopqrstuvwxyz";
    QString out;
    // sizeof also counts the terminating zero; less one, the bound is 25 and the index runs from 0
    // to 24.
    for (int i = 0; i < length; ++i)
        out.append(QChar(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)]));
    return out;
}

}  // namespace

bool writeExtenderSettings(const QString& hubAddress, int boxPort, int tftpPort,
                           QString* account) {
    extender::ExtenderSettings s = extender::loadExtenderSettings();
    if (s.boxUser.isEmpty())
        s.boxUser = QStringLiteral("super");
    if (s.boxPassword.isEmpty())
        s.boxPassword = randomWord(12);
    if (s.upgradeSalt.isEmpty())
        s.upgradeSalt = randomWord(8);
    s.broadcastAddresses = {hubAddress};
    s.boxPort = boxPort;
    s.tftpPort = tftpPort;
    // Filled before the save, so the caller gets the account even when false is returned.
    if (account)
        *account = s.boxUser + u':' + s.boxPassword;
    return extender::saveExtenderSettings(s);
}

}  // namespace vx::run

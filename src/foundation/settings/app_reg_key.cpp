/*
 * Works out which QSettings store holds the per-user settings. The first call of initAppRegKey()
 * derives the key from the edition configuration and fixes it for the life of the process;
 * appRegKey() and openAppSettings() make that call themselves, then read the shared key under its
 * mutex. openProductSettings() bypasses all of this.
 */
#include "foundation/settings/app_reg_key.h"

#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"

#include <QMutex>
#include <QSettings>

namespace vx {
namespace {

constexpr const char* kDefaultOrganization = "Korvane";
constexpr const char* kProductName = "Veltrix";

struct Identity {
    QMutex mutex;
    bool keyDone = false;
    AppKey key{QString::fromLatin1(kDefaultOrganization), QString::fromLatin1(kProductName)};
};

Identity& identity() {
    static Identity id;
    return id;
}

// A settings store name: path separators, drive colons and control characters become "_".
QString storeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const bool bad =
            c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c.unicode() == 0x7F;
        out.append(bad ? QChar(u'_') : c);
    }
    return out;
}

}  // namespace

QString AppKey::regKey() const {
    // The two-argument arg() fills both places in one pass, so a "%2" inside the organization is
    // not replaced in turn.
    return QStringLiteral("Software\\%1\\%2").arg(organization, application);
}

AppKey appKeyFor(const OEMConfig& edition) {
    if (edition.valid && !edition.appName.trimmed().isEmpty()) {
        // An AppName of " A/B " that translates to itself gives "A_B"; a name that still fails
        // isBareName() falls through to the default pair.
        const QString name =
            storeName(edition.translateText(QStringLiteral("2052"), edition.appName.trimmed()));
        if (isBareName(name))
            return {QString::fromLatin1(kProductName), name};
    }
    return {QString::fromLatin1(kDefaultOrganization), QString::fromLatin1(kProductName)};
}

void initAppRegKey() {
    Identity& id = identity();
    {
        QMutexLocker lock(&id.mutex);
        if (id.keyDone)
            return;
    }
    // Computed without the mutex held, so reading the configuration blocks no other caller. If two
    // threads get here, the second test of keyDone keeps the key stored first.
    const AppKey key = appKeyFor(getOEMConfig());
    QMutexLocker lock(&id.mutex);
    if (!id.keyDone) {
        id.keyDone = true;
        id.key = key;
    }
}

QString appRegKey() {
    initAppRegKey();
    Identity& id = identity();
    QMutexLocker lock(&id.mutex);
    return id.key.regKey();
}

std::unique_ptr<QSettings> openAppSettings() {
    initAppRegKey();
    Identity& id = identity();
    QMutexLocker lock(&id.mutex);
    return std::make_unique<QSettings>(id.key.organization, id.key.application);
}

std::unique_ptr<QSettings> openProductSettings() {
    return std::make_unique<QSettings>(QString::fromLatin1(kDefaultOrganization),
                                       QString::fromLatin1(kProductName));
}

}  // namespace vx

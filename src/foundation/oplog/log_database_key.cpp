/*
 * Chooses the log database's key: an override kept for the process under a mutex wins, otherwise
 * the settings are asked on each call, after the lock is released.
 */
#include "foundation/oplog/log_database_key.h"

#include "foundation/app/security_settings.h"

#include <QMutex>

namespace vx {
namespace {

QMutex gLogKeyMutex;
QString gKey;

}  // namespace

void setLogDatabaseKey(const QString& key) {
    QMutexLocker lock(&gLogKeyMutex);
    gKey = key;
}

QByteArray logDatabaseKey() {
    {
        QMutexLocker lock(&gLogKeyMutex);
        if (!gKey.isEmpty())
            return gKey.toUtf8();
    }
    const QString configured = loadSecuritySettings().logDatabaseKey;
    return configured.isEmpty() ? QByteArray(kDefaultLogDatabaseKey) : configured.toUtf8();
}

}  // namespace vx

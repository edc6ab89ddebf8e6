#include "foundation/oplog/log_database_key.h"

#include "foundation/app/security_settings.h"

#include <QMutex>

namespace vx {
namespace {

QMutex gMutex;
QString gKey;

}  // namespace

void setLogDatabaseKey(const QString& key) {
    QMutexLocker lock(&gMutex);
    gKey = key;
}

QByteArray logDatabaseKey() {
    {
        QMutexLocker lock(&gMutex);
        if (!gKey.isEmpty())
            return gKey.toUtf8();
    }
    const QString configured = loadSecuritySettings().logDatabaseKey;
    return configured.isEmpty() ? QByteArray(kDefaultLogDatabaseKey) : configured.toUtf8();
}

}  // namespace vx

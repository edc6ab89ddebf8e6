#include "foundation/oplog/log_database_key.h"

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
    QMutexLocker lock(&gMutex);
    return gKey.isEmpty() ? QByteArray(kDefaultLogDatabaseKey) : gKey.toUtf8();
}

}  // namespace vx

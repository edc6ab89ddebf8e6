#include "foundation/app/debug_log.h"

#include "foundation/monitor/secret_masking.h"

#include <QDateTime>
#include <QtDebug>

namespace vx {

void debugLog(const QString& tag, const QString& text) {
    qDebug().noquote() << u'[' + tag + u"] " +
                              QDateTime::currentDateTime().toString(
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              u' ' + maskSecrets(text);
}

}  // namespace vx

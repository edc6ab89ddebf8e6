#include "foundation/settings/device_paths.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/util/file_helpers.h"

#include <QMutex>
#include <QRegularExpression>

namespace vx {
namespace {

QMutex gDevicePathsMutex;
QString gDeviceId;

QString deviceFolderName() {
    const QString id = currentDeviceId();
    if (id.isEmpty())
        return QString::fromLatin1(kNoDeviceFolder);
    if (getHotStandbyConfig().enabled)
        return QString::fromLatin1(kHotStandbyFolder);
    if (!isDeviceIdText(id))
        return QString::fromLatin1(kNoDeviceFolder);
    return id;
}

QString forced(const QString& path) {
    forceDirectoriesEx(path);
    return path;
}

}  // namespace

QString currentDeviceId() {
    QMutexLocker lock(&gDevicePathsMutex);
    return gDeviceId;
}

void setCurrentDeviceId(const QString& id) {
    if (!id.isEmpty() && !isDeviceIdText(id)) {
        // The id comes from the controller: show it without line breaks or other controls.
        QString shown = id.left(64);
        for (QChar& c : shown) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = u'?';
        }
        debugLog(
            QStringLiteral("Device"),
            QStringLiteral("controller id \"%1\" is not of the form n-n-n-n; its data goes to %2")
                .arg(shown, QString::fromLatin1(kNoDeviceFolder)));
    }
    QMutexLocker lock(&gDevicePathsMutex);
    gDeviceId = id;
}

bool isDeviceIdText(const QString& id) {
    static const QRegularExpression re(
        QStringLiteral("\\A[0-9]{1,10}-[0-9]{1,10}-[0-9]{1,10}-[0-9]{1,10}\\z"));
    return re.match(id).hasMatch();
}

QString getDeviceConfigPath() {
    return forced(configFile(deviceFolderName()));
}

QString getDeviceBackupPath() {
    return forced(resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("backup")) + u'/');
}

QString getDeviceRestorePath() {
    return forced(resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("restore")) + u'/');
}

QString getSyncPath() {
    return forced(configFile(QStringLiteral("sync")) + u'/');
}

}  // namespace vx

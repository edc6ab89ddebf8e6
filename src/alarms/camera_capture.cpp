#include "alarms/camera_capture.h"

#include "foundation/plugins/plugin_interfaces.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace vx::alarms {

QString captureCameraByIp(IxPluginsSrv* plugins, const QString& cameraIp, const QString& folder,
                          int mode) {
    if (!plugins || cameraIp.isEmpty())
        return {};
    for (int p = 0; p < plugins->count(); ++p) {
        IxPlugin* plugin = plugins->getPlugin(p);
        if (!plugin)
            continue;
        for (int i = 0; i < plugin->playerCount(); ++i) {
            IxDevice* player = plugin->getPlayer(i);
            if (!player || player->getLoginHandle() < 0 || !player->getIP() ||
                QString::fromUtf16(player->getIP()) != cameraIp)
                continue;
            QString safeIp = cameraIp;
            safeIp.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z.]")), QStringLiteral("_"));
            const QString file = QDir(folder).filePath(
                safeIp + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                (mode == 0 ? QStringLiteral(".bmp") : QStringLiteral(".jpg")));
            player->setCaptureMode(mode == 0 ? 0 : 1);
            return player->capture(file.toStdU16String().c_str()) ? file : QString();
        }
    }
    return {};
}

}  // namespace vx::alarms

/*
 * Lays out what the web map needs on disk: the scrambled page template, the marker picture,
 * optionally the geocoder address, and last the camera table. The steps run in that order and the
 * first failure ends the work with false, leaving what was already written.
 */
#include "web_map_data.h"

#include "foundation/app/data_root.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/scrambled_stream.h"
#include "maps/web/camera_placements.h"
#include "maps/web/map_page.h"
#include "maps/web/stub_map_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::run {

bool writeWebMapData(const QString& cameraAddress, int cameraPort, const QString& geocoderUrl) {
    const QString page = appFile(QLatin1String(maps::kMapTemplateFile));
    // The template's folder may not exist yet, and opening a file for writing does not create its
    // folder.
    QDir().mkpath(QFileInfo(page).absolutePath());
    if (!encryptStreamToFile(maps::stubMapPageTemplate(), page))
        return false;
    const QString images = appFile(QLatin1String(maps::kMapImagesFolder));
    QDir().mkpath(images);
    QFile marker(images + QStringLiteral("/marker.png"));
    if (!marker.open(QIODevice::WriteOnly) || marker.write(maps::stubMarkerPicture()) < 0)
        return false;
    marker.close();
    const QString port = QString::number(cameraPort);
    const QList<maps::CameraPlacement> rows = {
        {cameraAddress, QStringLiteral("东门摄像机"), QStringLiteral("121.4770"),
         QStringLiteral("31.2372"), QLatin1String(maps::kHkSdkName), port,
         QStringLiteral("camera"), QStringLiteral("rehearsal"), QStringLiteral("百度"),
         QStringLiteral("上海")},
    };
    if (!geocoderUrl.isEmpty()) {
        EncryptIniFile settings(configFile(QStringLiteral("Setting.ini")), false);
        // The outcome of updateFile() arrives through the fileUpdated signal, not as a return
        // value. The flag starts false, so a save that emits nothing before updateFile() returns
        // counts as failed.
        bool written = false;
        QObject::connect(&settings, &EncryptIniFile::fileUpdated, [&](bool ok) { written = ok; });
        settings.writeString(QStringLiteral("WebMap"), QStringLiteral("GeocoderUrl"), geocoderUrl);
        settings.updateFile();
        if (!written)
            return false;
    }
    return maps::writeCameraPlacements(rows);
}

}  // namespace vx::run

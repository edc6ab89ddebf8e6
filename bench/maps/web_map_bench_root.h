#pragma once
// The data root the web map benchmarks open their map window in: the stub map page and one
// camera without a city, so the map opens on the default centre with no look-up.

#include "maps/web/camera_placements.h"
#include "maps/web/stub_map_page.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace vx::bench {

inline bool prepareWebMapRoot(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/WebGIS/images"));
    QFile page(root + QStringLiteral("/WebGIS/baiduMap.dat"));
    if (!page.open(QIODevice::WriteOnly) || page.write(maps::stubMapPageTemplate()) < 0)
        return false;
    page.close();
    // Written into the current data root, which `root` must be.
    return maps::writeCameraPlacements({{QStringLiteral("127.0.0.1"), QStringLiteral("gate"),
                                         QStringLiteral("116.3921"), QStringLiteral("39.9313"),
                                         QStringLiteral("HKNetSDK"), QStringLiteral("8554"), {},
                                         {}, {}, {}}});
}

}  // namespace vx::bench

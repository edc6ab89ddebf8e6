#pragma once
// The files the web map windows read when they open (the page template and the camera
// placement file), read on a worker: the window's thread never waits for the disk or for
// decoding a large file. A window opens at once in a busy state and fills when the files
// are read.

#include "maps/web/camera_placements.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

namespace vx::maps {

struct WebMapFileWants {
    bool pageTemplate = true;
    bool refreshTemplate = false;  // as readMapTemplate's `refresh`
    bool placements = true;
};

struct WebMapFiles {
    std::optional<QByteArray> pageTemplate;  // readMapTemplate; nullopt when not asked for
    PlacementsRead placements;               // readCameraPlacements; empty when not asked for
};

// Reads what `wants` names (blocking; on a worker).
WebMapFiles readWebMapFiles(const WebMapFileWants& wants);
// Reads the files; tests pass one that waits.
using WebMapFilesLoader = std::function<WebMapFiles(const WebMapFileWants&)>;

// Runs `loader` (readWebMapFiles when empty) on a thread of the application's pool; `done`
// gets the files later on `receiver`'s thread. Nothing runs when `receiver` is destroyed
// first.
void loadWebMapFiles(QObject* receiver, WebMapFilesLoader loader, WebMapFileWants wants,
                     std::function<void(WebMapFiles)> done);

}  // namespace vx::maps

/*
 * Reads the page template and the camera placements on request, and hands that read, or a caller's
 * substitute for it, to a worker together with the callback that takes the result.
 */
#include "maps/web/web_map_files.h"

#include "foundation/util/off_window.h"
#include "maps/web/map_page.h"


namespace vx::maps {

WebMapFiles readWebMapFiles(const WebMapFileWants& wants) {
    WebMapFiles files;
    // refreshTemplate counts only when pageTemplate is set too.
    if (wants.pageTemplate)
        files.pageTemplate = readMapTemplate(wants.refreshTemplate);
    if (wants.placements)
        files.placements = readCameraPlacements(cameraPlacementPath());
    return files;
}

void loadWebMapFiles(QObject* receiver, WebMapFilesLoader loader, WebMapFileWants wants,
                     std::function<void(WebMapFiles)> done) {
    if (!loader)
        loader = readWebMapFiles;
    runOffWindow<WebMapFiles>(
        receiver, [loader = std::move(loader), wants] { return loader(wants); }, std::move(done));
}

}  // namespace vx::maps

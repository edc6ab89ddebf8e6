#include "maps/web/web_map_files.h"

#include "maps/web/map_page.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <memory>

namespace vx::maps {

WebMapFiles readWebMapFiles(const WebMapFileWants& wants) {
    WebMapFiles files;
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
    // The watcher belongs to the receiver: when the receiver goes first, so does the watcher,
    // and the result finds nobody to tell.
    auto promise = std::make_shared<QPromise<WebMapFiles>>();
    auto* watcher = new QFutureWatcher<WebMapFiles>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         if (watcher->future().resultCount() > 0)
                             done(watcher->future().takeResult());
                     });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, loader = std::move(loader), wants] {
        promise->addResult(loader(wants));
        promise->finish();
    });
}

}  // namespace vx::maps

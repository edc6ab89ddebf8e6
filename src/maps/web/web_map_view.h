#pragma once
// The browser of the web map windows: a Qt WebEngine view with a profile of its own that
// keeps nothing on disk. The page comes from the "vxmap" scheme (map_scheme.h), never from a
// file or the network; the page's pictures come from "WebGIS/images".
//
// The page's event elements are connected after every load from a script world of the
// console's own, which the page's scripts cannot reach: a click on one calls one of the four
// callbacks of MapBridge through a web channel, and nothing else of the console is exposed.

#include "maps/web/map_page_host.h"

#include <QPointer>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace vx::maps {

class MapBridge;
class MapSchemeHandler;

class WebMapView final : public MapPageHost {
    Q_OBJECT
public:
    explicit WebMapView(QWidget* parent);
    ~WebMapView() override;

    QWidget* widget() override;
    void loadPage(const QByteArray& page) override;
    void readElements(const QStringList& ids,
                      std::function<void(const QHash<QString, QString>&)> done) override;
    void pointToPixel(double lng, double lat,
                      std::function<void(const QString& text, const QString& error)> done) override;

    // The object the web channel exposes (tests look at what it offers).
    MapBridge* bridge() const { return bridge_; }
    QWebEnginePage* page() const;

private:
    void hookEvents();

    QWebEngineProfile* profile_ = nullptr;
    MapSchemeHandler* scheme_ = nullptr;
    QPointer<QWebEngineView> view_;
    QWebChannel* channel_ = nullptr;
    MapBridge* bridge_ = nullptr;
    int loads_ = 0;
};

// The default factory: a WebMapView.
MapPageHost* makeWebMapView(QWidget* parent);

}  // namespace vx::maps

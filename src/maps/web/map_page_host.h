#pragma once
// What the web map windows need of the browser that shows the map page: load prepared page
// bytes, read the page's hidden elements, call PointToPixel, and hear the page's four
// events. WebMapView is the browser; tests give the windows a stand-in.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace vx::maps {

class MapPageHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MapPageHost() override = default;

    // The widget that shows the page.
    virtual QWidget* widget() = 0;
    // Shows these page bytes (as prepareMapPage made them) in place of the current page.
    virtual void loadPage(const QByteArray& page) = 0;
    // The texts of those of `ids` the page has; `done` is called from the event loop.
    virtual void readElements(const QStringList& ids,
                              std::function<void(const QHash<QString, QString>&)> done) = 0;
    // The page's PointToPixel of the point: its text, or the error of the call (no such
    // function, or it threw) in `error` with an empty text.
    virtual void pointToPixel(double lng, double lat,
                              std::function<void(const QString& text, const QString& error)> done) = 0;

Q_SIGNALS:
    void loadStarted();
    // The page finished loading; `hookedIds` are the event elements found and connected.
    void loadFinished(bool ok, const QStringList& hookedIds);
    // The page's events: a marker was clicked (its name), the map is dragged.
    void markerClicked(const QString& name);
    void dragStarted();
    void dragging();
    void dragEnded();
    // The page reported a script error or did not load.
    void pageError(const QString& message);
};

using MapPageFactory = std::function<MapPageHost*(QWidget* parent)>;

// The event elements the page clicks.
QStringList mapEventElementIds();

}  // namespace vx::maps

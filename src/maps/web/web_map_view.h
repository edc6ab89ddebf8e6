#pragma once
// The browser of the web map windows: a Qt WebEngine view with a profile of its own that
// keeps nothing on disk. The page comes from the "vxmap" scheme (map_scheme.h), never from a
// file or the network; the page's pictures come from "WebGIS/images".
//
// The page's event elements are connected after every load from a script world of the
// console's own, which the page's scripts cannot reach: a click on one calls one of the four
// callbacks of MapBridge through a web channel, and nothing else of the console is exposed.
//
// The browser's engine starts on the window's thread and the first start of it takes long, and
// so does the creation of a page's contents (its first document) in the browser: the view
// shows a busy line at once and makes the browser in steps from the event loop once that line
// has been drawn (the engine, the profile, the page, the page's contents, its view shown), each
// step a turn of its own; a page given before the browser is made loads when it is.
// warmUpMapEngine makes a whole browser ahead, when the console is idle after its start and the
// operator leaves the mouse and keyboard alone; the next view takes it and only shows it. A
// closed view's browser waits, frozen, for the next view in the same way.

#include "maps/web/map_page_host.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QWebEnginePage;

namespace vx::maps {

class MapBridge;
struct MapBrowser;

class WebMapView final : public MapPageHost {
    Q_OBJECT
public:
    explicit WebMapView(QWidget* parent);
    ~WebMapView() override;

    // The holder of the view: the busy line until the browser is made, then the view.
    QWidget* widget() override;
    void loadPage(const QByteArray& page) override;
    void readElements(const QStringList& ids,
                      std::function<void(const QHash<QString, QString>&)> done) override;
    void pointToPixel(double lng, double lat,
                      std::function<void(const QString& text, const QString& error)> done) override;

    // The object the web channel exposes (tests look at what it offers); null until the browser
    // is made.
    MapBridge* bridge() const;
    // The browser's page; null until it is made.
    QWebEnginePage* page() const;
    // The browser is made and shown (the busy line is gone).
    bool browserReady() const { return ready_; }
    // The browser shown is one made ahead (warmUpMapEngine).
    bool tookBrowserMadeAhead() const { return madeAhead_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct MapBrowser;
    void startSteps();
    void runStep();
    void showView();
    void hookEvents();

    QPointer<QWidget> holder_;
    QLabel* busy_ = nullptr;
    std::unique_ptr<MapBrowser> browser_;
    std::optional<QByteArray> pending_;  // a page given before the browser was made
    bool started_ = false;
    bool ready_ = false;
    bool madeAhead_ = false;
};

// The default factory: a WebMapView.
MapPageHost* makeWebMapView(QWidget* parent);

// Starts the browser's engine (its first profile) and makes a whole browser for the next map
// view, from the event loop in steps, so that the first map window waits for neither; `done`
// is called when that browser is ready. A step waits while the operator has used the mouse or
// keyboard in the last seconds. Calling it again while a browser waits calls `done` from the
// event loop.
void warmUpMapEngine(std::function<void()> done = {});
// Whether the engine has started.
bool mapEngineStarted();
// Whether a browser made ahead waits for the next map view.
bool mapBrowserWaiting();

}  // namespace vx::maps

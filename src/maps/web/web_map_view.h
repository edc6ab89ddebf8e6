#pragma once
// The browser of the web map windows: a Qt WebEngine view with a profile of its own that
// keeps nothing on disk. The page comes from the "vxmap" scheme (map_scheme.h), never from a
// file or the network; the page's pictures come from "WebGIS/images".
//
// The page's event elements are connected after every load from a script world of the
// console's own, which the page's scripts cannot reach: a click on one calls one of the four
// callbacks of MapBridge through a web channel, and nothing else of the console is exposed.
//
// The browser's engine starts on the window's thread and the first start of it takes long:
// the view shows a busy line at once and makes the browser in steps from the event loop
// once that line has been drawn (the engine, the profile, the page, the view, showing it),
// each step a turn of its own; a page given before the browser is made loads when it is.
// warmUpMapEngine starts the engine ahead, when the console is idle after its start.

#include "maps/web/map_page_host.h"

#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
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

    // The holder of the view: the busy line until the browser is made, then the view.
    QWidget* widget() override;
    void loadPage(const QByteArray& page) override;
    void readElements(const QStringList& ids,
                      std::function<void(const QHash<QString, QString>&)> done) override;
    void pointToPixel(double lng, double lat,
                      std::function<void(const QString& text, const QString& error)> done) override;

    // The object the web channel exposes (tests look at what it offers).
    MapBridge* bridge() const { return bridge_; }
    // The browser's page; null until it is made.
    QWebEnginePage* page() const;
    // The browser is made and shown (the busy line is gone).
    bool browserReady() const { return ready_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startSteps();
    void runStep();
    void makeProfile();
    void makePage();
    void makeView();
    void showView();
    void hookEvents();

    QPointer<QWidget> holder_;
    QLabel* busy_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    MapSchemeHandler* scheme_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    QWebChannel* channel_ = nullptr;
    MapBridge* bridge_ = nullptr;
    std::optional<QByteArray> pending_;  // a page given before the browser was made
    int loads_ = 0;
    int step_ = 0;
    bool started_ = false;
    bool ready_ = false;
};

// The default factory: a WebMapView.
MapPageHost* makeWebMapView(QWidget* parent);

// Starts the browser's engine (its first profile) from the event loop, once for the process,
// so that the first map window does not wait for it; `done` is called when it has started.
// Calling it again, or after the engine started, calls `done` from the event loop.
void warmUpMapEngine(std::function<void()> done = {});
// Whether the engine has started.
bool mapEngineStarted();

}  // namespace vx::maps

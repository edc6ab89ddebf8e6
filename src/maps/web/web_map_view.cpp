#include "maps/web/web_map_view.h"

#include "foundation/app/data_root.h"
#include "maps/web/map_bridge.h"
#include "maps/web/map_page.h"
#include "maps/web/map_scheme.h"
#include "maps/web/web_map_texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <utility>
#include <vector>

namespace vx::maps {
namespace {

// The console's own script world: the page's scripts cannot reach what runs there.
constexpr quint32 kConsoleWorld = QWebEngineScript::ApplicationWorld;

// A page that reports its script errors instead of showing them.
class MapEnginePage final : public QWebEnginePage {
public:
    MapEnginePage(QWebEngineProfile* profile, std::function<void(const QString&)> onError,
                  QObject* parent)
        : QWebEnginePage(profile, parent), onError_(std::move(onError)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (level == ErrorMessageLevel && onError_)
            onError_(QStringLiteral("%1 (%2:%3)").arg(message, source).arg(line));
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // The page stays the console's page: no link leads the map window elsewhere.
        return !isMainFrame || url.scheme() == QLatin1String(kMapScheme);
    }

private:
    std::function<void(const QString&)> onError_;
};

QString channelScript() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (f.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(f.readAll());
    source += QStringLiteral(
        "\nnew QWebChannel(qt.webChannelTransport, function(c){window.__vxMapBridge=c.objects.bridge;});\n");
    return source;
}

// Connects the event elements the page has (once per document) and answers their ids.
QString hookScript() {
    return QStringLiteral(
        "(function(){var found=[];var b=function(){return window.__vxMapBridge;};"
        "var hook=function(id,call){var e=document.getElementById(id);if(!e)return;found.push(id);"
        "if(e.__vxHooked)return;e.__vxHooked=true;e.addEventListener('click',function(){"
        "var o=b();if(o)call(o,e);});};"
        "hook('clickedmarkName',function(o,e){o.markerClicked(String(e.innerText||e.textContent||''));});"
        "hook('ondragstart',function(o){o.dragStart();});"
        "hook('ondragging',function(o){o.dragging();});"
        "hook('ondragend',function(o){o.dragEnd();});"
        "return found;})()");
}

// How long a view shown but not drawn waits before it makes the browser.
constexpr int kUndrawnStartMs = 300;

// How long the operator leaves the mouse and keyboard alone before a step of a browser made
// ahead runs, and how often that is looked at again while the operator works.
constexpr int kAheadQuietMs = 3000;
constexpr int kAheadRetryMs = 1000;

// The profile that started the engine; it lives until the application's end.
QPointer<QWebEngineProfile>& enginePrimer() {
    static QPointer<QWebEngineProfile> primer;
    return primer;
}

// Starts the engine when it has not: its first profile is what starts it.
void startMapEngineNow() {
    if (enginePrimer() || !qApp)
        return;
    enginePrimer() = new QWebEngineProfile(qApp);
    // Gone before the engine's own clean-up at the application's end (clean-up routines run
    // last registered first, and the engine registered its own when it started).
    qAddPostRoutine([] { delete enginePrimer().data(); });
}

// When the operator last used the mouse or the keyboard anywhere in the console.
class OperatorInputClock final : public QObject {
public:
    explicit OperatorInputClock(QObject* parent) : QObject(parent) {}

    bool quietFor(int ms) const { return !seen_ || sinceInput_.elapsed() >= ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                seen_ = true;
                sinceInput_.start();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer sinceInput_;
    bool seen_ = false;
};

}  // namespace

// A browser: a profile of its own with the map scheme and the page with the console's channel
// and script, its contents created, and the browser view that shows the page (made by the first
// window that shows it, kept with the page when that window goes). The page's events go to the
// window that shows it (nowhere while it waits for one).
struct MapBrowser {
    MapBrowser() = default;
    MapBrowser(const MapBrowser&) = delete;
    MapBrowser& operator=(const MapBrowser&) = delete;
    ~MapBrowser();

    // Makes the next part; true once the browser is whole (then it does nothing).
    bool makeStep();
    bool whole() const { return made_ >= kParts; }
    // Shown by no view now: the page it showed is frozen (its scripts and timers do not run)
    // until a view shows it again.
    void release();

    QObject home;  // holds the profile, the page's channel and bridge
    QWebEngineProfile* profile = nullptr;
    MapSchemeHandler* scheme = nullptr;
    QWebEnginePage* page = nullptr;
    QPointer<QWebEngineView> view;
    QWebChannel* channel = nullptr;
    MapBridge* bridge = nullptr;
    QPointer<WebMapView> owner;
    int loads = 0;
    bool broken = false;  // its page's process ended

private:
    static constexpr int kParts = 4;
    void makeProfile();
    void makePage();
    void makeContents();

    int made_ = 0;
};

namespace {

// The browser made ahead for the next view, whole or being made.
struct MapBrowserAhead {
    std::unique_ptr<MapBrowser> browser;
    std::vector<std::function<void()>> told;  // told when it is whole
    OperatorInputClock* clock = nullptr;
    int round = 0;  // the making under way; a step of an earlier one does nothing
    bool cleanUpSet = false;
};

MapBrowserAhead& browserAhead() {
    static MapBrowserAhead ahead;
    return ahead;
}

// The browser waiting at the application's end goes before the engine's profile and the engine:
// clean-up routines run last registered first, and theirs were registered when it started.
void cleanUpBrowserAheadOnce() {
    MapBrowserAhead& a = browserAhead();
    if (a.cleanUpSet || !mapEngineStarted())
        return;
    a.cleanUpSet = true;
    qAddPostRoutine([] { browserAhead().browser.reset(); });
}

void makeBrowserAheadStep(int round) {
    MapBrowserAhead& a = browserAhead();
    if (round != a.round || !a.browser || a.browser->whole())
        return;
    if (a.clock && !a.clock->quietFor(kAheadQuietMs)) {
        QTimer::singleShot(kAheadRetryMs, qApp, [round] { makeBrowserAheadStep(round); });
        return;
    }
    a.browser->makeStep();
    cleanUpBrowserAheadOnce();
    if (!a.browser->whole()) {
        QTimer::singleShot(0, qApp, [round] { makeBrowserAheadStep(round); });
        return;
    }
    const std::vector<std::function<void()>> told = std::exchange(a.told, {});
    for (const std::function<void()>& f : told) {
        if (f)
            f();
    }
}

// Starts making a browser ahead, when none is made or waits.
void startBrowserAhead() {
    MapBrowserAhead& a = browserAhead();
    if (a.browser)
        return;
    a.browser = std::make_unique<MapBrowser>();
    const int round = ++a.round;
    QTimer::singleShot(0, qApp, [round] { makeBrowserAheadStep(round); });
}

// The browser made ahead, whole or in part, for a view to show; none when there is none.
std::unique_ptr<MapBrowser> takeBrowserAhead() {
    MapBrowserAhead& a = browserAhead();
    ++a.round;  // its steps still under way are the view's now
    std::unique_ptr<MapBrowser> taken = std::move(a.browser);
    // Those waiting for one made ahead still get one.
    if (!a.told.empty())
        startBrowserAhead();
    return taken;
}

// A browser no view shows any more waits for the next view, when none waits already.
void keepBrowserForNextView(std::unique_ptr<MapBrowser> browser) {
    MapBrowserAhead& a = browserAhead();
    if (!browser || !browser->whole() || browser->broken || a.browser || !qApp ||
        QCoreApplication::closingDown())
        return;
    browser->release();
    a.browser = std::move(browser);
    cleanUpBrowserAheadOnce();
}

}  // namespace

QStringList mapEventElementIds() {
    return {QStringLiteral("clickedmarkName"), QStringLiteral("ondragstart"),
            QStringLiteral("ondragging"), QStringLiteral("ondragend")};
}

WebMapView::WebMapView(QWidget* parent) : MapPageHost(parent) {
    holder_ = new QWidget(parent);
    holder_->setObjectName(QStringLiteral("vxMapHolder"));
    auto* layout = new QVBoxLayout(holder_);
    layout->setContentsMargins(0, 0, 0, 0);
    busy_ = new QLabel(webText("SWebMapStarting"), holder_);
    busy_->setObjectName(QStringLiteral("lblMapStarting"));
    busy_->setAlignment(Qt::AlignCenter);
    layout->addWidget(busy_);
    // The steps start once the busy line has been drawn.
    busy_->installEventFilter(this);
}

bool WebMapView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == busy_) {
        if (event->type() == QEvent::Paint) {
            startSteps();
        } else if (event->type() == QEvent::Show) {
            // Shown but never drawn (covered, minimised): the browser is made all the same.
            QTimer::singleShot(kUndrawnStartMs, this, [this] { startSteps(); });
        }
    }
    return MapPageHost::eventFilter(watched, event);
}

void WebMapView::startSteps() {
    if (started_)
        return;
    started_ = true;
    QTimer::singleShot(0, this, [this] { runStep(); });
}

// One step per turn of the event loop: the browser made ahead is taken (whole, or its making
// goes on here), else one is made here; then it is shown.
void WebMapView::runStep() {
    if (!browser_) {
        browser_ = takeBrowserAhead();
        if (browser_) {
            madeAhead_ = browser_->whole();
        } else {
            browser_ = std::make_unique<MapBrowser>();
            browser_->makeStep();
        }
        browser_->owner = this;
    } else if (!browser_->whole()) {
        browser_->makeStep();
    } else {
        showView();
        return;
    }
    QTimer::singleShot(0, this, [this] { runStep(); });
}

MapBrowser::~MapBrowser() {
    // The view goes before its page (its parts of the page's contents go with it), and the
    // page before its profile.
    delete view.data();
    delete page;
}

bool MapBrowser::makeStep() {
    switch (made_) {
        case 0:
            startMapEngineNow();
            break;
        case 1:
            makeProfile();
            break;
        case 2:
            makePage();
            break;
        case 3:
            makeContents();
            break;
        default:
            return true;
    }
    ++made_;
    return whole();
}

void MapBrowser::makeProfile() {
    profile = new QWebEngineProfile(&home);  // off the record: nothing on disk
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    scheme = new MapSchemeHandler(mapImagesPath(dataRoot()), &home);
    profile->installUrlSchemeHandler(kMapScheme, scheme);
}

void MapBrowser::makePage() {
    auto* enginePage = new MapEnginePage(
        profile,
        [this](const QString& m) {
            if (owner)
                Q_EMIT owner->pageError(m);
        },
        nullptr);
    page = enginePage;
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    bridge = new MapBridge(
        [this](MapPageEvent e, const QString& name) {
            if (!owner)
                return;
            switch (e) {
                case MapPageEvent::MarkerClicked:
                    Q_EMIT owner->markerClicked(name);
                    break;
                case MapPageEvent::DragStart:
                    Q_EMIT owner->dragStarted();
                    break;
                case MapPageEvent::Dragging:
                    Q_EMIT owner->dragging();
                    break;
                case MapPageEvent::DragEnd:
                    Q_EMIT owner->dragEnded();
                    break;
            }
        },
        &home);
    channel = new QWebChannel(&home);
    channel->registerObject(QStringLiteral("bridge"), bridge);
    page->setWebChannel(channel, kConsoleWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("vxMapChannel"));
    script.setSourceCode(channelScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kConsoleWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    QObject::connect(page, &QWebEnginePage::loadStarted, &home, [this] {
        if (owner)
            Q_EMIT owner->loadStarted();
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, &home, [this](bool ok) {
        if (!owner)
            return;
        if (!ok) {
            Q_EMIT owner->pageError(QStringLiteral("load failed"));
            Q_EMIT owner->loadFinished(false, {});
            return;
        }
        owner->hookEvents();
    });
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, &home,
                     [this] { broken = true; });
}

// The page's contents (its first, empty document) are created in the browser: the longest
// single call of a browser's making, which the first load would otherwise make. Reading the
// page's history creates them.
void MapBrowser::makeContents() {
    page->history()->count();
}

void MapBrowser::release() {
    owner = nullptr;
    // The page's view goes with the page, not with the window that showed it: the page's
    // accessible contents name their view as their parent, and the accessibility bridge (a
    // screen reader) walks up to it at any time. The view waits, hidden and without a
    // window, for the next window.
    if (view) {
        view->hide();
        view->setParent(nullptr);
    }
    if (page && loads > 0) {
        page->setVisible(false);
        page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    }
}

void WebMapView::showView() {
    MapBrowser& b = *browser_;
    // The pictures of the data root in use now, whenever the browser was made.
    b.scheme->setImagesFolder(mapImagesPath(dataRoot()));
    if (b.page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
        b.page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (b.view) {
        b.view->setParent(holder_);  // the view that showed the page before
    } else {
        b.view = new QWebEngineView(holder_);
        b.view->setContextMenuPolicy(Qt::NoContextMenu);
        b.view->setPage(b.page);
    }
    busy_->removeEventFilter(this);
    delete holder_->layout()->replaceWidget(busy_, b.view);  // the busy line's item is ours
    busy_->hide();
    busy_->deleteLater();
    busy_ = nullptr;
    b.view->show();
    ready_ = true;
    if (pending_) {
        const QByteArray page = *std::move(pending_);
        pending_.reset();
        loadPage(page);
    }
}

WebMapView::~WebMapView() {
    if (browser_ && browser_->view && holder_)
        holder_->layout()->removeWidget(browser_->view);
    keepBrowserForNextView(std::move(browser_));
    browser_.reset();  // not kept: it goes now
    if (holder_ && !holder_->parent())
        delete holder_.data();  // made without a window to hold it
}

QWidget* WebMapView::widget() {
    return holder_;
}

QWebEnginePage* WebMapView::page() const {
    return browser_ ? browser_->page : nullptr;
}

MapBridge* WebMapView::bridge() const {
    return browser_ ? browser_->bridge : nullptr;
}

void WebMapView::loadPage(const QByteArray& page) {
    if (!ready_) {
        pending_ = page;
        // Nobody sees a busy line on a hidden view: the browser is made now.
        if (!holder_->isVisible())
            startSteps();
        return;
    }
    MapBrowser& b = *browser_;
    b.scheme->setPage(page);
    ++b.loads;
    // A query of its own per load, so that the browser never shows an earlier page again.
    QUrl url = mapPageUrl();
    url.setQuery(QStringLiteral("n=%1").arg(b.loads));
    b.page->load(url);
}

void WebMapView::hookEvents() {
    QWebEnginePage* p = page();
    if (!p)
        return;
    const int load = browser_->loads;
    QPointer<WebMapView> self(this);
    p->runJavaScript(hookScript(), kConsoleWorld, [self, load](const QVariant& result) {
        if (!self || !self->browser_ || load != self->browser_->loads)
            return;
        Q_EMIT self->loadFinished(true, result.toStringList());
    });
}

void WebMapView::readElements(const QStringList& ids,
                              std::function<void(const QHash<QString, QString>&)> done) {
    QWebEnginePage* p = page();
    if (!p)
        return;
    QPointer<WebMapView> self(this);
    p->runJavaScript(readElementsScript(ids), kConsoleWorld,
                     [self, done = std::move(done)](const QVariant& result) {
                         if (!self)
                             return;
                         QHash<QString, QString> values;
                         const QVariantMap map = result.toMap();
                         for (auto it = map.begin(); it != map.end(); ++it)
                             values.insert(it.key(), it.value().toString());
                         done(values);
                     });
}

void WebMapView::pointToPixel(double lng, double lat,
                              std::function<void(const QString&, const QString&)> done) {
    QWebEnginePage* p = page();
    if (!p)
        return;
    QPointer<WebMapView> self(this);
    // PointToPixel is the page's own function: it runs in the page's world.
    p->runJavaScript(pointToPixelScript(lng, lat), QWebEngineScript::MainWorld,
                     [self, done = std::move(done)](const QVariant& result) {
                         if (!self)
                             return;
                         if (result.typeId() == QMetaType::QVariantMap)
                             done({}, result.toMap().value(QStringLiteral("error")).toString());
                         else
                             done(result.toString(), {});
                     });
}

MapPageHost* makeWebMapView(QWidget* parent) {
    return new WebMapView(parent);
}

bool mapEngineStarted() {
    return enginePrimer() != nullptr;
}

bool mapBrowserWaiting() {
    const MapBrowserAhead& a = browserAhead();
    return a.browser && a.browser->whole();
}

void warmUpMapEngine(std::function<void()> done) {
    MapBrowserAhead& a = browserAhead();
    if (!qApp)
        return;
    if (!a.clock) {
        a.clock = new OperatorInputClock(qApp);
        qApp->installEventFilter(a.clock);
    }
    if (a.browser && a.browser->whole()) {
        QTimer::singleShot(0, qApp, [done = std::move(done)] {
            if (done)
                done();
        });
        return;
    }
    a.told.push_back(std::move(done));
    startBrowserAhead();
}

}  // namespace vx::maps

#include "maps/web/web_map_view.h"

#include "foundation/app/data_root.h"
#include "maps/web/map_bridge.h"
#include "maps/web/map_page.h"
#include "maps/web/map_scheme.h"
#include "maps/web/web_map_texts.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// One step per turn of the event loop.
void WebMapView::runStep() {
    switch (step_++) {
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
            makeView();
            break;
        case 4:
            showView();
            return;
        default:
            return;
    }
    QTimer::singleShot(0, this, [this] { runStep(); });
}

void WebMapView::makeProfile() {
    profile_ = new QWebEngineProfile(this);  // off the record: nothing on disk
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    scheme_ = new MapSchemeHandler(mapImagesPath(dataRoot()), this);
    profile_->installUrlSchemeHandler(kMapScheme, scheme_);
}

void WebMapView::makePage() {
    auto* page = new MapEnginePage(
        profile_, [this](const QString& m) { Q_EMIT pageError(m); }, this);
    page_ = page;
    page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    bridge_ = new MapBridge(
        [this](MapPageEvent e, const QString& name) {
            switch (e) {
                case MapPageEvent::MarkerClicked:
                    Q_EMIT markerClicked(name);
                    break;
                case MapPageEvent::DragStart:
                    Q_EMIT dragStarted();
                    break;
                case MapPageEvent::Dragging:
                    Q_EMIT dragging();
                    break;
                case MapPageEvent::DragEnd:
                    Q_EMIT dragEnded();
                    break;
            }
        },
        this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("bridge"), bridge_);
    page->setWebChannel(channel_, kConsoleWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("vxMapChannel"));
    script.setSourceCode(channelScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kConsoleWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    connect(page, &QWebEnginePage::loadStarted, this, &MapPageHost::loadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) {
            Q_EMIT pageError(QStringLiteral("load failed"));
            Q_EMIT loadFinished(false, {});
            return;
        }
        hookEvents();
    });
}

void WebMapView::makeView() {
    view_ = new QWebEngineView(holder_);
    view_->hide();
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setPage(page_);
}

void WebMapView::showView() {
    busy_->removeEventFilter(this);
    delete holder_->layout()->replaceWidget(busy_, view_);  // the busy line's item is ours
    busy_->hide();
    busy_->deleteLater();
    busy_ = nullptr;
    view_->show();
    ready_ = true;
    if (pending_) {
        const QByteArray page = *std::move(pending_);
        pending_.reset();
        loadPage(page);
    }
}

WebMapView::~WebMapView() {
    // The page goes before its profile.
    if (view_)
        view_->setPage(nullptr);
    delete page_;
    delete view_.data();
    if (holder_ && !holder_->parent())
        delete holder_.data();  // made without a window to hold it
}

QWidget* WebMapView::widget() {
    return holder_;
}

QWebEnginePage* WebMapView::page() const {
    return page_;
}

void WebMapView::loadPage(const QByteArray& page) {
    if (!ready_) {
        pending_ = page;
        // Nobody sees a busy line on a hidden view: the browser is made now.
        if (!holder_->isVisible())
            startSteps();
        return;
    }
    scheme_->setPage(page);
    ++loads_;
    // A query of its own per load, so that the browser never shows an earlier page again.
    QUrl url = mapPageUrl();
    url.setQuery(QStringLiteral("n=%1").arg(loads_));
    if (QWebEnginePage* p = this->page())
        p->load(url);
}

void WebMapView::hookEvents() {
    QWebEnginePage* p = page();
    if (!p)
        return;
    const int load = loads_;
    QPointer<WebMapView> self(this);
    p->runJavaScript(hookScript(), kConsoleWorld, [self, load](const QVariant& result) {
        if (!self || load != self->loads_)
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

void warmUpMapEngine(std::function<void()> done) {
    QTimer::singleShot(0, qApp, [done = std::move(done)] {
        startMapEngineNow();
        if (done)
            done();
    });
}

}  // namespace vx::maps

/*
 * Runs the live-view map window from file reading to shutdown. The constructor builds the controls
 * and starts the read; filesRead takes in the cameras, picks a centre and has loadMap hand a page
 * to page_, and pageLoaded starts the poller once the page's event elements are hooked. A clicked
 * marker's name is kept in clickedName_, and the marker menu uses it to open video through
 * openLiveVideo, in a small panel or in the panel area. A panel's placementName and cameraSdkId
 * tell what plays there, and closeLiveVideo finds the player again by the window it draws into.
 */
#include "maps/web/map_gis_form.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/plugins/play_state_watch.h"
#include "foundation/plugins/player_use.h"
#include "foundation/ui/prompt.h"
#include "maps/layouts/design_panel.h"
#include "maps/layouts/panel_area.h"
#include "maps/layouts/panel_layout.h"
#include "maps/web/geocoder.h"
#include "maps/web/map_poller.h"
#include "maps/web/map_status_bar.h"
#include "maps/web/web_map_texts.h"
#include "maps/web/web_map_view.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <string>

namespace vx::maps {
namespace {

std::u16string wideText(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}

constexpr int kSmallPanelWidth = 100;
constexpr int kSmallPanelHeight = 80;
constexpr int kLowerAreaHeight = 397;

}  // namespace

// The order matters: page_ must exist before buildControls puts its widget into the splitter, and
// the controls before applyTexts writes to them. The file read starts after that, when the status
// line and the page's connections are ready for whatever its answer sets off.
MapGisForm::MapGisForm(Context context, QWidget* parent)
    : CnTranslateForm(parent), context_(std::move(context)) {
    setObjectName(QStringLiteral("MapGISFrm"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(1200, 900);
    page_ = context_.pageFactory ? context_.pageFactory(this) : makeWebMapView(this);
    geocoder_ = new Geocoder(loadWebMapSettings(), this);
    streams_ = new PlayStateWatch(this);
    connect(streams_, &PlayStateWatch::streamDown, this, &MapGisForm::streamDown);
    connect(streams_, &PlayStateWatch::streamUp, this, &MapGisForm::streamUp);
    connect(streams_, &PlayStateWatch::playerGone, this, &MapGisForm::forgetStream);
    buildControls();
    applyTexts();

    connect(page_, &MapPageHost::loadStarted, this,
            [this] { status_->setPanel(3, webText("SWebMapLoading")); });
    connect(page_, &MapPageHost::loadFinished, this, &MapGisForm::pageLoaded);
    connect(page_, &MapPageHost::pageError, this, &MapGisForm::reportPageError);
    connect(page_, &MapPageHost::markerClicked, this,
            [this](const QString& name) { markerClicked(name, QCursor::pos()); });
    connect(page_, &MapPageHost::dragStarted, this,
            [this] { followMap(QStringLiteral("OnDragStart ::: ")); });
    connect(page_, &MapPageHost::dragging, this,
            [this] { followMap(QStringLiteral("OnDragging ::: ")); });
    connect(page_, &MapPageHost::dragEnded, this,
            [this] { followMap(QStringLiteral("OnDragend ::: ")); });

    status_->setPanel(3, webText("SWebGisLoadingFiles"));
    loadWebMapFiles(this, context_.loader, WebMapFileWants{},
                    [this](const WebMapFiles& files) { filesRead(files); });
    formCreated();
}

MapGisForm::~MapGisForm() {
    shutDown();
}

void MapGisForm::buildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* menuBar = new QMenuBar(this);
    viewMenu_ = menuBar->addMenu(QString());
    showPanels_ = viewMenu_->addAction(QString());
    showPanels_->setObjectName(QStringLiteral("mniShowPanels"));
    showPanels_->setCheckable(true);
    showPanels_->setChecked(true);
    closeWindow_ = menuBar->addAction(QString());
    closeWindow_->setObjectName(QStringLiteral("mniClose"));
    root->setMenuBar(menuBar);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setHandleWidth(8);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(page_->widget());
    tabs_ = new QTabWidget(splitter_);
    tabs_->setTabPosition(QTabWidget::South);
    area_ = new PanelArea(context_.layoutFile.isEmpty() ? PanelLayout::defaultFileName()
                                                        : context_.layoutFile,
                          tabs_);
    area_->setCloseLiveVideo([this](DesignPanel* p) { closeLiveVideo(p); });
    tabs_->addTab(area_, QString());
    log_ = new QPlainTextEdit(tabs_);
    log_->setObjectName(QStringLiteral("mmoLog"));
    log_->setReadOnly(true);
    log_->setStyleSheet(QStringLiteral("QPlainTextEdit{color:#008000;background:rgb(242,242,242);}"));
    tabs_->addTab(log_, QString());
    splitter_->addWidget(tabs_);
    splitter_->setStretchFactor(0, 1);
    // The constructor has set the height to 900 before this, so the splitter is asked for 900 -
    // 397 = 503 pixels of map and 397 of tabs. The stretch factor on the map alone sends later
    // growth to the map.
    splitter_->setSizes({height() - kLowerAreaHeight, kLowerAreaHeight});
    root->addWidget(splitter_, 1);
    status_ = new MapStatusBar(this);
    status_->setPanel(1, webTextf("SWebMapCurPos", {QStringLiteral("-1"), QStringLiteral("-1")}));
    root->addWidget(status_);

    markerMenu_ = new QMenu(this);
    openSmall_ = markerMenu_->addAction(QString());
    markerMenu_->addSeparator();
    openInPanel_ = markerMenu_->addAction(QString());
    panelMenu_ = new QMenu(this);
    closePreview_ = panelMenu_->addAction(QString());
    panelMenu_->addSeparator();
    closePanel_ = panelMenu_->addAction(QString());
    panelMenu_->addSeparator();
    toFront_ = panelMenu_->addAction(QString());

    connect(showPanels_, &QAction::triggered, this, [this](bool on) { tabs_->setVisible(on); });
    connect(closeWindow_, &QAction::triggered, this, &QWidget::close);
    connect(openSmall_, &QAction::triggered, this, &MapGisForm::openSmallPanel);
    connect(openInPanel_, &QAction::triggered, this, [this] {
        if (!clickedName_.isEmpty())
            openRealPlayInPanel(clickedName_);
    });
    connect(closePreview_, &QAction::triggered, this, [this] { closePreview(panelOfMenu()); });
    connect(closePanel_, &QAction::triggered, this, [this] { closePanel(panelOfMenu()); });
    connect(toFront_, &QAction::triggered, this, [this] { bringToFront(panelOfMenu()); });
}

void MapGisForm::applyTexts() {
    setWindowTitle(webText("SWebMapGisCaption"));
    viewMenu_->setTitle(webText("SWebMapMenuView"));
    showPanels_->setText(webText("SWebMapMenuShowPanels"));
    closeWindow_->setText(webText("SWebMapMenuClose"));
    tabs_->setTabText(0, webText("SWebMapLiveTab"));
    tabs_->setTabText(1, webText("SWebMapLogTab"));
    openSmall_->setText(webText("SWebMapOpenSmall"));
    openInPanel_->setText(webTextf("SWebMapOpenInPanel", {clickedName_}));
    closePreview_->setText(webText("SWebMapClosePreview"));
    closePanel_->setText(webText("SWebMapPanelClose"));
    toFront_->setText(webText("SWebMapPanelFront"));
}

// The first status panel holds a finished sentence, so it is composed again from streamsDown_ in
// the new language. Lines already in the log keep the language they were written in.
void MapGisForm::doTranslate() {
    CnTranslateForm::doTranslate();
    applyTexts();
    showStreamState();
}

// The answer may come after the window has closed. The template is kept in pageTemplate_ because
// the city lookup may call loadMap after this method has returned. The cameras are loaded first:
// the centre and the markers come from them.
void MapGisForm::filesRead(const WebMapFiles& files) {
    if (shutDown_)
        return;
    loading_ = false;
    pageTemplate_ = files.pageTemplate;
    loadCameras(files.placements);
    // The centre: the first camera's city when it can be looked up.
    const QString city = cameras_.isEmpty() ? QString() : cameras_.first().place.city.trimmed();
    if (city.isEmpty()) {
        loadMap(defaultMapCentre());
    } else {
        status_->setPanel(3, webText("SWebMapLoading"));
        geocoder_->lookup(city, [this](const GeocodeResult& r) {
            if (!r.ok)
                debugLog(QStringLiteral("WebMap"), QStringLiteral("city lookup failed: %1").arg(r.error));
            loadMap(r.ok ? r.position : defaultMapCentre());
        });
    }
}

// A file that cannot be used leaves cameras_ empty, and filesRead still shows the map, at the
// default centre and without markers. Repeated addresses are logged and do not stop the rows from
// being added.
void MapGisForm::loadCameras(const PlacementsRead& read) {
    if (!read.valid()) {
        addLog(read.xmlError.isEmpty()
                   ? placementFileProblemText(read, cameraPlacementPath())
                   : webTextf("SWebGisBadFile", {read.errorLine, read.errorColumn, read.xmlError,
                                                 cameraPlacementPath()}));
        return;
    }
    if (!read.repeatedIps.isEmpty())
        addLog(webTextf("SWebGisFileRepeatedIp", {read.repeatedIps.join(QStringLiteral(", "))}));
    for (const CameraPlacement& p : read.rows)
        cameras_.append({p, p.factory == QLatin1String(kHkSdkName) ? 1 : 0, -1});
}

void MapGisForm::loadMap(const LngLat& centre) {
    if (shutDown_)
        return;
    const std::optional<QByteArray>& templ = pageTemplate_;
    if (!templ) {
        const QString text = webTextf("SWebMapPageMissing", {QLatin1String(kMapTemplateFile)});
        status_->setPanel(3, text);
        addLog(text);
        page_->loadPage(QByteArray());
        return;
    }
    QList<MapMarker> markers;
    for (const GisCamera& c : cameras_)
        markers.append({c.place.lng, c.place.lat, c.place.name});
    QStringList skipped;
    MapPageParams p;
    p.centre = centre;
    p.showSetMarker = false;
    p.imagesPath = mapImagesPath(dataRoot());
    p.markerScript = markerScript(markers, &skipped);
    p.mapKey = geocoder_->settings().mapKey;
    for (const QString& name : skipped)
        addLog(webTextf("SWebMapPageError", {QStringLiteral("%1: lng/lat").arg(name)}));
    page_->loadPage(prepareMapPage(*templ, p));
}

// Starts the poller at most once, after a successful load with every id of mapEventElementIds
// among the hooked ones. If one is missing, hooked_ stays false and a later load can still start
// it. Without the guard, a reload would make a second poller.
void MapGisForm::pageLoaded(bool ok, const QStringList& hookedIds) {
    status_->setPanel(3, webText("SWebMapLoaded"));
    if (!ok || hooked_)
        return;
    bool all = true;
    for (const QString& id : mapEventElementIds())
        all = all && hookedIds.contains(id);
    if (!all)
        return;
    hooked_ = true;
    poller_ = new MapPoller(
        page_,
        {QStringLiteral("jingdutemp"), QStringLiteral("weidutemp"), QStringLiteral("clickedmarkName"),
         QStringLiteral("jingdu"), QStringLiteral("weidu")},
        this, [this](const QHash<QString, QString>& v) { showPageValues(v); });
}

// A missing key and an empty name are treated differently. Without clickedmarkName in the values,
// the click position is still written to panel 3; with the key present but empty, the method ends
// there and panels 2 and 3 keep their texts.
void MapGisForm::showPageValues(const QHash<QString, QString>& values) {
    const QString pointer = pointerStatusText(values);
    if (!pointer.isEmpty())
        status_->setPanel(1, pointer);
    const QString marker = QStringLiteral("clickedmarkName");
    if (values.contains(marker)) {
        if (values.value(marker).isEmpty())
            return;
        status_->setPanel(2, values.value(marker));
    }
    const QString click = clickStatusText(values);
    if (!click.isEmpty())
        status_->setPanel(3, click);
}

void MapGisForm::reportPageError(const QString& message) {
    const QString text = webTextf("SWebMapPageError", {message});
    addLog(text);
    if (pageErrorShown_)
        return;
    pageErrorShown_ = true;
    showInformation(text, this);
}

void MapGisForm::addLog(const QString& text) {
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' + text;
    if (log_)
        log_->appendPlainText(line);
    else
        debugLog(QStringLiteral("WebMap"), line);
}

QString MapGisForm::logText() const {
    return log_ ? log_->toPlainText() : QString();
}

// The pointer leads into cameras_ and may go stale when loadCameras appends, so code that waits
// for an answer keeps the name and looks the camera up again.
GisCamera* MapGisForm::findCamera(const QString& name) {
    for (GisCamera& c : cameras_) {
        if (c.place.name == name)
            return &c;
    }
    return nullptr;
}

void MapGisForm::markerClicked(const QString& name, QPoint screenPos) {
    if (name.isEmpty())
        return;
    clickedName_ = name;
    addLog(webText("SWebMapMarkerClicked") + name + QStringLiteral("\r X: %1\r Y: %2")
                                                         .arg(screenPos.x())
                                                         .arg(screenPos.y()));
    openInPanel_->setText(webTextf("SWebMapOpenInPanel", {name}));
    if (poller_)
        poller_->readSoon();
    markerMenu_->popup(screenPos);
}

// Asks the page where the camera lies on the map and places the panel when the answer comes. The
// pointer position is taken now as the fallback; coordinates that are not numbers use it at once,
// without asking.
void MapGisForm::openSmallPanel() {
    const QString name = clickedName_;
    if (name.isEmpty())
        return;
    GisCamera* camera = findCamera(name);
    if (!camera) {
        addLog(webTextf("SWebMapNoCamera", {name}));
        return;
    }
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    bool okLng = false, okLat = false;
    const double lng = camera->place.lng.toDouble(&okLng);
    const double lat = camera->place.lat.toDouble(&okLat);
    if (!okLng || !okLat) {
        placeSmallPanel(*camera, name, pointer);
        return;
    }
    // The answer can outlive the window, so the callback holds a QPointer. It also checks
    // shutDown_: a closed window may still exist, but must not start new video.
    QPointer<MapGisForm> self(this);
    page_->pointToPixel(lng, lat, [self, name, pointer](const QString& text, const QString& error) {
        if (!self || self->shutDown_)
            return;
        if (!error.isEmpty())
            self->addLog(webTextf("SWebMapPageError", {error}));
        GisCamera* c = self->findCamera(name);
        if (!c)
            return;
        const std::optional<QPoint> pixel = parsePixelText(text);
        QPoint at = pointer;
        // A pixel is used when both coordinates differ from 0: (310, 240) is mapped from the map
        // widget into the window, while (0, 240) or an unreadable text leaves the panel at the
        // pointer.
        if (pixel && pixel->x() != 0 && pixel->y() != 0)
            at = self->page_->widget()->mapTo(self.data(), *pixel);
        self->placeSmallPanel(*c, name, at);
    });
}

// The panel joins smallPanels_ before the video is opened, because removeSmallPanel, which
// openLiveVideo uses to take it away again, ignores panels not in the list. The entry in cameras_
// is preferred to the copy passed in, so that the login handle is stored there.
void MapGisForm::placeSmallPanel(GisCamera camera, const QString& name, QPoint windowPos) {
    auto* panel = new DesignPanel(this);
    panel->setObjectName(QStringLiteral("SmallPanel%1").arg(smallPanels_.size()));
    panel->setGeometry(windowPos.x(), windowPos.y(), kSmallPanelWidth, kSmallPanelHeight);
    panel->setDesignFlag(true);
    panel->setTranslucent(true);
    panel->setItemIndex(int(smallPanels_.size()));
    panel->show();
    panel->bringToFront();
    smallPanels_.push_back(panel);
    if (GisCamera* c = findCamera(name))
        openLiveVideo(*c, panel, name, panelMenu_, true);
    else
        openLiveVideo(camera, panel, name, panelMenu_, true);
}

// Takes the selected panel, else the first free one, else logs that none is free. A panel is free
// when its cameraSdkId is empty. With panels 1 and 3 free and 3 selected, 3 is used; with none
// selected, 1 is. A selected panel that already plays needs a Yes first.
void MapGisForm::openRealPlayInPanel(const QString& name) {
    GisCamera* camera = findCamera(name);
    const std::vector<DesignPanel*>& panels = area_->panels();
    if (!camera || panels.empty())
        return;
    DesignPanel* selected = nullptr;
    for (DesignPanel* p : panels) {
        if (p->isSelected()) {
            selected = p;
            break;
        }
    }
    if (!selected) {
        for (DesignPanel* p : panels) {
            if (p->cameraSdkId.isEmpty()) {
                openLiveVideo(*camera, p, name, panelMenu_, false);
                return;
            }
        }
        addLog(webText("SWebMapNoFreePanel"));
        return;
    }
    if (selected->cameraSdkId.isEmpty()) {
        openLiveVideo(*camera, selected, name, panelMenu_, false);
        return;
    }
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = webText("SWebMapReplaceLive");
    r.buttons = int(PromptButton::Yes) | int(PromptButton::No);
    r.defaultButton = PromptButton::No;
    r.parent = this;
    if (prompts().ask(r) != PromptButton::Yes)
        return;
    if (selected->placementName == name)
        return;
    closeLiveVideo(selected);
    if (GisCamera* again = findCamera(name))
        openLiveVideo(*again, selected, name, panelMenu_, false);
}

// Returns true once the stream has started. The camera is taken by reference since its loginHandle
// is written, even when the login fails. freeOnFailure is true for small panels and false for
// those of the panel area, which stay.
bool MapGisForm::openLiveVideo(GisCamera& camera, DesignPanel* panel, const QString& name,
                               QMenu* menu, bool freeOnFailure) {
    // A live view that cannot open says why where the operator looks: the panel made for it
    // goes again, and the reason is logged and shown.
    const auto refuse = [&](const QString& why) {
        if (freeOnFailure)
            removeSmallPanel(panel);
        addLog(why);
        showInformation(why, this);
        return false;
    };
    if (!context_.supportLocPlay || !context_.plugins)
        return refuse(webText("SWebMapNoLocPlay"));
    const std::u16string factory = wideText(camera.place.factory);
    IxPlugin* plugin = camera.place.factory.isEmpty() ? nullptr
                                                      : context_.plugins->findPlugin(factory.c_str());
    if (!plugin)
        return refuse(webTextf("SWebMapNoPlugin", {camera.place.factory}));
    if (!plugin->isInitialized())
        plugin->initialize();
    IxDevice* player = plugin->createPlayer();
    if (!player)
        return false;
    player->setIP(wideText(camera.place.ip).c_str());
    player->setPort(wideText(camera.place.port).c_str());
    player->setUserName(wideText(camera.place.userName).c_str());
    player->setPassword(wideText(camera.place.password).c_str());
    player->setChannel(camera.channel);
    const auto fail = [&](const char* message) {
        // The player that did not start goes again; the panel made for it too.
        removePlayerWhenFree(plugin, player);
        if (freeOnFailure)
            removeSmallPanel(panel);
        addLog(webText(message) + u' ' + camera.place.ip);
        showInformation(webText(message), this);
        return false;
    };
    // The address and account are set before login, and the play window before startPlay, which
    // needs somewhere to draw. The login result is handed back to the player, and a negative one
    // ends the attempt.
    camera.loginHandle = player->login();
    player->setLoginHandle(camera.loginHandle);
    if (camera.loginHandle < 0)
        return fail("SWebMapLoginFailed");
    player->setPlayWindow(panel->playWindow());
    if (player->startPlay() < 0)
        return fail("SWebMapPlayFailed");
    if (panel->isHidden())
        panel->show();
    // The panel is marked after startPlay has succeeded, so a failed attempt leaves a free panel
    // free. followMap and the stream messages go by placementName.
    panel->cameraSdkId = camera.place.factory;
    panel->placementName = name;
    if (menu)
        panel->setPopupMenu(menu);
    watchStream(plugin, player, panel, camera.place.factory);
    return true;
}

// Pairs a watched player with its panel, so that a later message can name the placement. When
// watch returns false no pair is kept, and the plug-in goes into untoldPlugins_: five cameras of
// one such maker give one log line.
void MapGisForm::watchStream(IxPlugin* plugin, IxDevice* player, DesignPanel* panel,
                             const QString& factory) {
    if (streams_->watch(plugin, player)) {
        streamPanels_.insert(player, panel);
        return;
    }
    // Said once per plug-in: its frozen picture will not be told.
    if (!untoldPlugins_.contains(factory)) {
        untoldPlugins_.insert(factory);
        addLog(webTextf("SWebMapStreamUntold", {factory}));
    }
}

// Removes the records of a player's raw pointer, since streamDownText would call getIP through one
// left in streamsDown_. The two containers here use the pointer as a key and do not follow it. The
// status line is written again only when an entry was removed.
void MapGisForm::forgetStream(IxDevice* player) {
    streams_->forget(player);
    streamPanels_.remove(player);
    if (std::erase_if(streamsDown_, [player](const StreamDown& d) { return d.player == player; }))
        showStreamState();
}

QString MapGisForm::streamCamera(IxDevice* player, QString* address) const {
    const char16_t* ip = player->getIP();
    *address = ip ? QString::fromUtf16(ip) : QString();
    const QPointer<DesignPanel> panel = streamPanels_.value(player);
    return panel ? panel->placementName : QString();
}

QString MapGisForm::streamDownText(const StreamDown& down) const {
    QString address;
    const QString name = streamCamera(down.player, &address);
    return webTextf(down.failed ? "SWebMapStreamFailed" : "SWebMapStreamStopped",
                    {name, address,
                     down.reason.isEmpty() ? webText("SWebMapStreamNoReason") : down.reason});
}

// A repeated report replaces the earlier one and moves to the end. If A goes down, then B, then A
// again, the list is B, A and the status line shows A; once A is back it shows B.
void MapGisForm::streamDown(IxDevice* player, bool failed, const QString& reason) {
    std::erase_if(streamsDown_, [player](const StreamDown& d) { return d.player == player; });
    streamsDown_.push_back({player, failed, reason});
    addLog(streamDownText(streamsDown_.back()));
    showStreamState();
}

void MapGisForm::streamUp(IxDevice* player) {
    QString address;
    const QString name = streamCamera(player, &address);
    std::erase_if(streamsDown_, [player](const StreamDown& d) { return d.player == player; });
    addLog(webTextf("SWebMapStreamBack", {name, address}));
    showStreamState();
}

void MapGisForm::showStreamState() {
    // The latest stream that is still down, in the current language; nothing when every
    // stream plays.
    status_->setPanel(0, streamsDown_.empty() ? QString() : streamDownText(streamsDown_.back()));
}

// Finds the player by its window handle, since the panel keeps no pointer to it. internalWinId
// does not create a native window as winId would, and gives 0 if there is none; stopping at 0
// keeps a player without a window from matching.
void MapGisForm::closeLiveVideo(DesignPanel* panel) {
    if (!panel || !context_.supportLocPlay || !context_.plugins)
        return;
    const std::uintptr_t surface = std::uintptr_t(panel->videoSurface()->internalWinId());
    if (surface == 0)
        return;
    for (int i = 0; i < context_.plugins->count(); ++i) {
        IxPlugin* plugin = context_.plugins->getPlugin(i);
        if (!plugin)
            continue;
        for (int j = plugin->playerCount() - 1; j >= 0; --j) {
            IxDevice* player = plugin->getPlayer(j);
            if (!player || player->getPlayWindow() != surface)
                continue;
            // Forgotten before it is stopped and deleted, so that no record is left pointing at a
            // player that is about to go.
            forgetStream(player);
            player->stopPlay();  // a failing stop is ignored: the player goes anyway
            deletePlayerWhenFree(plugin, j);
            panel->cameraSdkId.clear();
            panel->placementName.clear();
            panel->update();
            return;
        }
    }
}

// Asks the page for the pixels of placements that have a small panel and moves the panels as the
// answers come. following_ counts the answers still due: with three requests out, further drag
// events change the status text alone until it is back at 0.
void MapGisForm::followMap(const QString& statusText) {
    status_->setPanel(3, statusText);
    // One round of answers at a time: drag events come faster than the page answers.
    if (following_ > 0)
        return;
    for (const GisCamera& c : cameras_) {
        auto it = std::find_if(smallPanels_.begin(), smallPanels_.end(),
                               [&c](DesignPanel* p) { return p->placementName == c.place.name; });
        if (it == smallPanels_.end())
            continue;
        bool okLng = false, okLat = false;
        const double lng = c.place.lng.toDouble(&okLng);
        const double lat = c.place.lat.toDouble(&okLat);
        if (!okLng || !okLat)
            continue;
        ++following_;
        QPointer<DesignPanel> panel(*it);
        QPointer<MapGisForm> self(this);
        page_->pointToPixel(lng, lat, [self, panel](const QString& text, const QString&) {
            if (!self)
                return;
            // Counted down before the text is examined, so an unreadable answer does not block
            // later rounds. The panel may have been closed meanwhile, hence its QPointer.
            --self->following_;
            const std::optional<QPoint> pixel = parsePixelText(text);
            if (panel && pixel)
                panel->move(self->page_->widget()->mapTo(self.data(), *pixel));
        });
    }
}

DesignPanel* MapGisForm::panelOfMenu() const {
    return qobject_cast<DesignPanel*>(panelMenu_->property("vxPanel").value<QObject*>());
}

void MapGisForm::closePreview(DesignPanel* panel) {
    if (!panel)
        return;
    closeLiveVideo(panel);
    panel->update();
}

// The video is closed first, while the panel and its surface still exist to find the player by.
// Membership in smallPanels_ then decides who removes the panel: this window or the panel area.
void MapGisForm::closePanel(DesignPanel* panel) {
    if (!panel)
        return;
    closeLiveVideo(panel);
    if (std::find(smallPanels_.begin(), smallPanels_.end(), panel) != smallPanels_.end())
        removeSmallPanel(panel);
    else
        area_->removePanel(panel);
}

void MapGisForm::bringToFront(DesignPanel* panel) {
    if (panel)
        panel->bringToFront();
}

// A panel not in the list is left alone. deleteLater keeps the object alive until control returns
// to the event loop, as this can run from an entry of the panel's own menu.
void MapGisForm::removeSmallPanel(DesignPanel* panel) {
    auto it = std::find(smallPanels_.begin(), smallPanels_.end(), panel);
    if (it == smallPanels_.end())
        return;
    smallPanels_.erase(it);
    panel->hide();
    panel->deleteLater();
}

void MapGisForm::closeEvent(QCloseEvent* event) {
    shutDown();
    CnTranslateForm::closeEvent(event);
}

// Reached from closeEvent and again from the destructor, but does its work once. shutDown_ is set
// first so that filesRead, loadMap and the answer in openSmallPanel turn back from then on.
// closeLiveVideo takes nothing out of smallPanels_, so it can be called while looping over it.
void MapGisForm::shutDown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    area_->finish();
    delete poller_;
    poller_ = nullptr;
    for (DesignPanel* p : area_->panels())
        closeLiveVideo(p);
    for (DesignPanel* p : smallPanels_)
        closeLiveVideo(p);
}

// In mode 0 the form is also the timer's context object, so the pending show is dropped if the
// form is deleted first.
bool showMapGisForm(int mode, MapGisForm::Context context, QWidget* parent) {
    if (mode == 0) {
        auto* form = new MapGisForm(std::move(context), parent);
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Built in this turn of the event loop and shown (laid out and drawn) in the next, so
        // that the console's other windows draw in between.
        QTimer::singleShot(0, form, [form] { form->show(); });
        return false;
    }
    if (mode == 1) {
        MapGisForm form(std::move(context), parent);
        return form.exec() == QDialog::Accepted;
    }
    return false;
}

}  // namespace vx::maps

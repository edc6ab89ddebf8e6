#pragma once
// The live-view map window "本地直播GIS联动": the web map with a marker for every placed
// camera (camera_placements.h), small live panels floating over the map beside their
// markers, and the panel area of arranged video panels below (maps/layouts). Live video
// comes from the camera plug-ins: the window logs the camera in through the plug-in of its
// maker and has it draw into a panel's video surface.
//
// The page is read (map_poller.h) while the window is shown and the map pointed at; page
// and read errors go to the "日志" tab and are shown once per window.
//
// A player that tells how its stream goes (plugin_interfaces.h, IxPlayState) is read about
// once a second while it plays: a stream that stopped or failed is told on the status line's
// first panel and in the log, naming the placement, and cleared when it plays again. A plug-in
// whose players cannot tell is named once in the log; its players are shown as they draw.
//
// The placement file and the page template are read on a worker (web_map_files.h): the
// window shows at once ("SWebGisLoadingFiles") and puts its markers and the map up when they
// are read; closed before that, it does nothing more.

#include "foundation/ui/cn_translate_form.h"
#include "maps/web/camera_placements.h"
#include "maps/web/map_page.h"
#include "maps/web/map_page_host.h"
#include "maps/web/web_map_files.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <vector>

class QMenu;
class QAction;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;

namespace vx {
class IxDevice;
class IxPlugin;
class IxPluginsSrv;
class PlayStateWatch;
}

namespace vx::maps {

class DesignPanel;
class Geocoder;
class MapPoller;
class MapStatusBar;
class PanelArea;

// A placed camera as the live view holds it.
struct GisCamera {
    CameraPlacement place;
    int channel = 0;  // 1 for "HKNetSDK" cameras, else 0
    int loginHandle = -1;
};

class MapGisForm final : public CnTranslateForm {
    Q_OBJECT
public:
    struct Context {
        IxPluginsSrv* plugins = nullptr;  // the loaded camera plug-ins; none: no live video
        bool supportLocPlay = false;      // the edition plays local live video
        MapPageFactory pageFactory;       // empty: the embedded browser
        QString layoutFile;               // empty: "WebGIS/PanelLayout.dat"
        WebMapFilesLoader loader;         // empty: readWebMapFiles
    };

    explicit MapGisForm(Context context, QWidget* parent = nullptr);
    ~MapGisForm() override;

    const QList<GisCamera>& cameras() const { return cameras_; }
    // The first camera of exactly that placement name; nullptr when none.
    GisCamera* findCamera(const QString& name);

    // A line of the log tab: "yyyy-MM-dd hh:mm:ss text".
    void addLog(const QString& text);
    QString logText() const;

    // --- What the page and the menus start (tests call these directly) -----------------
    // A marker was clicked: logged, and the marker menu opens at the pointer.
    void markerClicked(const QString& name, QPoint screenPos);
    // "打开直播小窗口" for the marker clicked last: a small panel beside its marker.
    void openSmallPanel();
    // The third marker menu entry: the camera's live video in the panel area.
    void openRealPlayInPanel(const QString& name);
    // The map is dragged: small panels follow their markers.
    void followMap(const QString& statusText);
    // The video panel menu's entries for a panel.
    void closePreview(DesignPanel* panel);
    void closePanel(DesignPanel* panel);
    void bringToFront(DesignPanel* panel);

    bool openLiveVideo(GisCamera& camera, DesignPanel* panel, const QString& name, QMenu* menu,
                       bool freeOnFailure);
    void closeLiveVideo(DesignPanel* panel);

    // The page's values as the poll reads them.
    void showPageValues(const QHash<QString, QString>& values);

    const std::vector<DesignPanel*>& smallPanels() const { return smallPanels_; }
    PanelArea* panelArea() const { return area_; }
    MapPageHost* page() const { return page_; }
    MapPoller* poller() const { return poller_; }
    MapStatusBar* statusBar() const { return status_; }
    PlayStateWatch* streamWatch() const { return streams_; }
    QMenu* markerMenu() const { return markerMenu_; }
    QMenu* panelMenu() const { return panelMenu_; }
    bool hooked() const { return hooked_; }
    // The files are being read.
    bool loading() const { return loading_; }
    QString lastClickedName() const { return clickedName_; }

protected:
    void doTranslate() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct StreamDown {
        IxDevice* player;
        bool failed;
        QString reason;
    };
    void buildControls();
    void applyTexts();
    void filesRead(const WebMapFiles& files);
    void loadCameras(const PlacementsRead& read);
    void loadMap(const LngLat& centre);
    void pageLoaded(bool ok, const QStringList& hookedIds);
    void reportPageError(const QString& message);
    void placeSmallPanel(GisCamera camera, const QString& name, QPoint windowPos);
    DesignPanel* panelOfMenu() const;
    void removeSmallPanel(DesignPanel* panel);
    void shutDown();
    void watchStream(IxPlugin* plugin, IxDevice* player, DesignPanel* panel,
                     const QString& factory);
    void forgetStream(IxDevice* player);
    void streamDown(IxDevice* player, bool failed, const QString& reason);
    void streamUp(IxDevice* player);
    QString streamCamera(IxDevice* player, QString* address) const;
    QString streamDownText(const StreamDown& down) const;
    void showStreamState();

    Context context_;
    QList<GisCamera> cameras_;
    MapPageHost* page_ = nullptr;
    MapPoller* poller_ = nullptr;
    Geocoder* geocoder_ = nullptr;
    MapStatusBar* status_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    PanelArea* area_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QAction* showPanels_ = nullptr;
    QAction* closeWindow_ = nullptr;
    QMenu* markerMenu_ = nullptr;
    QAction* openSmall_ = nullptr;
    QAction* openInPanel_ = nullptr;
    QMenu* panelMenu_ = nullptr;
    QAction* closePreview_ = nullptr;
    QAction* closePanel_ = nullptr;
    QAction* toFront_ = nullptr;
    std::vector<DesignPanel*> smallPanels_;
    QString clickedName_;
    bool hooked_ = false;
    bool pageErrorShown_ = false;
    bool shutDown_ = false;
    bool loading_ = true;
    std::optional<QByteArray> pageTemplate_;
    int following_ = 0;  // pixel answers still out for the last followMap
    PlayStateWatch* streams_ = nullptr;
    QHash<IxDevice*, QPointer<DesignPanel>> streamPanels_;  // the watched players' panels
    std::vector<StreamDown> streamsDown_;  // told and not back, oldest first
    QSet<QString> untoldPlugins_;  // plug-ins named as unable to report a stopped stream
};

// Opens the live-view window: mode 0 builds it, shows it on the next turn of the event loop
// and returns at once (false; the window goes when closed), mode 1 shows it modally and returns true when it ended with OK; other modes
// do nothing and return false.
bool showMapGisForm(int mode, MapGisForm::Context context, QWidget* parent = nullptr);

}  // namespace vx::maps

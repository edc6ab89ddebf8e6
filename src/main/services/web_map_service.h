#pragma once
// The web map of the main window over the maps library: the setup lists the cameras of the
// decoder-source catalogue, the live-view window plays through the camera plug-ins.

#include "main/services/web_map_services.h"

#include <QList>
#include <functional>

namespace vx {

class CatalogueSources;
class IxPluginsSrv;
class MainWindow;
struct MainServices;

namespace maps {
struct CameraCandidate;
}

class MainWebMaps final : public WebMapService {
public:
    // `plugins` null: no plug-in host, so no live video.
    explicit MainWebMaps(IxPluginsSrv* plugins) : plugins_(plugins) {}

    bool available() const override { return true; }
    void showSetup(QWidget* parent) override;
    void showLiveView(QWidget* parent) override;

    // The catalogue the setup lists cameras of, and the window whose map action opens the
    // live view.
    void attach(MainWindow* window, CatalogueSources* catalogue);

private:
    IxPluginsSrv* plugins_;
    CatalogueSources* catalogue_ = nullptr;
};

// Every source of the catalogue's active list, as the setup takes them.
QList<maps::CameraCandidate> catalogueCameras(CatalogueSources* catalogue);

// Installs the web map service; returns it.
MainWebMaps* addWebMapService(MainServices& services, IxPluginsSrv* plugins);

}  // namespace vx

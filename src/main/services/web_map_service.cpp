#include "main/services/web_map_service.h"

#include "codecs/sources/dec_source.h"
#include "foundation/config/oem_config.h"
#include "main/rights/rights_checks.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "maps/web/map_gis_form.h"
#include "maps/web/web_gis_engine_form.h"
#include "maps/web/web_map_view.h"

#include <QAction>
#include <QTimer>

namespace vx {
namespace {

// After the main window shows: the start-up's own work and the first answers are done.
constexpr int kEngineWarmUpAfterMs = 5000;

}  // namespace

QList<maps::CameraCandidate> catalogueCameras(CatalogueSources* catalogue) {
    QList<maps::CameraCandidate> out;
    if (!catalogue)
        return out;
    const codecs::DecSourceList& list = catalogue->catalogue().activeList();
    for (int i = 0; i < list.count(); ++i) {
        const codecs::DecSource* s = list.at(i);
        if (!s)
            continue;
        out.append({i + 1, s->dispName(), s->ip, QString::number(s->effectiveSdkPort()),
                    s->effectiveUserName(), s->effectivePassword(),
                    s->factory ? s->factory->sdkName : QString()});
    }
    return out;
}

void MainWebMaps::attach(MainWindow* window, CatalogueSources* catalogue) {
    catalogue_ = catalogue;
    if (window) {
        window->actions().setHandler(QStringLiteral("actAlarmMapGIS"),
                                     [this, window] { showLiveView(window); });
        // The browser's engine starts, and a browser is made for the first map window, when the
        // console is idle after its start, so that the map window does not hold the window's
        // thread for them; only in editions whose map windows are the web map, with a map
        // action the operator can reach.
        QTimer::singleShot(kEngineWarmUpAfterMs, window, [window] {
            if (!getOEMConfig().supportLocPlay)
                return;
            for (const char* name : {"actAlarmMapGIS", "actSetupMap"}) {
                const QAction* action = window->actions().get(QString::fromLatin1(name));
                if (action && action->isVisible()) {
                    maps::warmUpMapEngine();
                    return;
                }
            }
        });
    }
}

void MainWebMaps::showSetup(QWidget* parent) {
    if (!checkRight(Right::Admin, parent))
        return;
    maps::showWebGisEngineForm(catalogueCameras(catalogue_), parent);
}

void MainWebMaps::showLiveView(QWidget* parent) {
    maps::MapGisForm::Context context;
    context.plugins = plugins_;
    context.supportLocPlay = getOEMConfig().supportLocPlay;
    maps::showMapGisForm(0, context, parent);
}

MainWebMaps* addWebMapService(MainServices& services, IxPluginsSrv* plugins) {
    auto service = std::make_unique<MainWebMaps>(plugins);
    MainWebMaps* raw = service.get();
    services.webMaps = std::move(service);
    return raw;
}

}  // namespace vx

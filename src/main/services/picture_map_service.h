#pragma once
// The main window's picture map: the map of the current controller's folder (read again when
// the controller changes), its dialog in use and design mode, and the plans it runs through
// the plan runner. The web map's setup is handed to `webSetup` when the web map is composed.

#include "main/services/plan_services.h"

#include <functional>
#include <memory>

namespace vx {

namespace maps {
class PictureMap;
}

struct MainServices;

class PictureMapService final : public MapService {
public:
    PictureMapService();
    ~PictureMapService() override;

    bool available() const override { return true; }
    bool hasMap() const override;
    void reload() override;
    bool setupMap(PlanService* plans, QWidget* parent) override;
    void showMap(PlanService* plans, QWidget* parent) override;
    bool showWebGisEngineForm(QWidget* parent) override;

    // The web map's setup dialog (true when saved); unset: said to be not available.
    void setWebSetup(std::function<bool(QWidget*)> setup) { webSetup_ = std::move(setup); }

    maps::PictureMap& map() { return *map_; }

private:
    std::unique_ptr<maps::PictureMap> map_;
    std::function<bool(QWidget*)> webSetup_;
};

// Installs the picture map service; returns it.
PictureMapService* addPictureMapService(MainServices& services);

}  // namespace vx

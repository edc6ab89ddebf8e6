#pragma once
// The main window's picture map: the map of the current controller's folder (read again when
// the controller changes), its dialog in use and design mode, and the plans it runs through
// the plan runner.

#include "main/services/plan_services.h"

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

    maps::PictureMap& map() { return *map_; }

private:
    std::unique_ptr<maps::PictureMap> map_;
};

// Installs the picture map service; returns it.
PictureMapService* addPictureMapService(MainServices& services);

}  // namespace vx

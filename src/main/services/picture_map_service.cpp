/*
 * Opens the picture map for editing or viewing and lets its entries start plans. An adapter, built
 * anew for each dialog, turns the plan runner's tree and call results into the map's own types.
 * Editing works on the map held by the service and then saves it, while viewing gets a copy.
 */
#include "main/services/picture_map_service.h"

#include "foundation/delphi/format_text.h"
#include "foundation/settings/device_paths.h"
#include "foundation/ui/prompt.h"
#include "main/services/main_services.h"
#include "main/services/plan_service.h"
#include "maps/map_form.h"
#include "maps/map_texts.h"
#include "maps/picture_map.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"

namespace vx {
namespace {

// The plan runner as the map sees it.
class RunnerPlans final : public maps::MapPlans {
public:
    // A missing and an unavailable plan service are both stored as null, so one test covers them:
    // the tree is then empty and a run answers NotFound.
    explicit RunnerPlans(PlanService* plans) : plans_(plans && plans->available() ? plans : nullptr) {}

    std::vector<maps::MapPlanNode> planTree() const override {
        if (!plans_)
            return {};
        plans::ProjectHelper& runner = plans_->runner();
        return nodes(runner, runner.root());
    }

    maps::MapPlanRun runPlan(const QString& guid, maps::PlanEnded ended) override {
        if (!plans_)
            return maps::MapPlanRun::NotFound;
        switch (plans_->runner().callProjectByGuid(guid, std::move(ended))) {
            case plans::CallResult::Ran:
                return maps::MapPlanRun::Ran;
            case plans::CallResult::Busy:
                return maps::MapPlanRun::Busy;
            // The map does not tell a refused plan from a refused group, so both become Refused.
            case plans::CallResult::Refused:
            case plans::CallResult::GroupRefused:
                return maps::MapPlanRun::Refused;
            case plans::CallResult::NotFound:
                break;
        }
        return maps::MapPlanRun::NotFound;
    }

private:
    // Builds the tree depth first by calling itself for each group. A plan the user may not call
    // stays in the tree with `callable` false, while a group is always callable.
    static std::vector<maps::MapPlanNode> nodes(plans::ProjectHelper& runner,
                                                const plans::Project& group) {
        std::vector<maps::MapPlanNode> out;
        for (const plans::PlanTreeEntry& e : runner.treeEntries(group, false)) {
            // The cast is unchecked, so each entry of the runner's tree must be a Project.
            const auto& plan = static_cast<const plans::Project&>(*e.item);
            maps::MapPlanNode n;
            n.guid = plan.guid();
            n.caption = plan.isGroup() ? e.text : planButtonCaption(plan);
            n.group = plan.isGroup();
            n.callable = n.group || plan.userCanCall(runner.users());
            if (n.group)
                n.children = nodes(runner, plan);
            out.push_back(std::move(n));
        }
        return out;
    }

    PlanService* plans_;
};

}  // namespace

PictureMapService::PictureMapService()
    : map_(std::make_unique<maps::PictureMap>(maps::mapFileName(getDeviceConfigPath()))) {}

PictureMapService::~PictureMapService() = default;

bool PictureMapService::hasMap() const {
    return map_->hasMap();
}

void PictureMapService::reload() {
    // The path is worked out again on each reload, so the map follows a changed device
    // configuration folder.
    map_->setFileName(maps::mapFileName(getDeviceConfigPath()));
}

bool PictureMapService::setupMap(PlanService* plans, QWidget* parent) {
    RunnerPlans runnerPlans(plans);
    // The form gets the held map itself, not a copy. False from here means either that the form
    // returned false, with nothing saved, or that the save failed.
    if (!maps::showMapForm(map_->map(), runnerPlans, true, parent))
        return false;
    if (!map_->save()) {
        showError(delphiFormat(maps::mapText("SMapSaveFailed"), {map_->fileName()}), parent);
        return false;
    }
    return true;
}

void PictureMapService::showMap(PlanService* plans, QWidget* parent) {
    RunnerPlans runnerPlans(plans);
    maps::MapMgr shown;
    // Only the maps and the picture are copied, so whatever the form does to `shown` ends with
    // this call.
    shown.maps = map_->map().maps;
    shown.picture = map_->map().picture;
    maps::showMapForm(shown, runnerPlans, false, parent);
}

PictureMapService* addPictureMapService(MainServices& services) {
    auto service = std::make_unique<PictureMapService>();
    // The pointer is taken before ownership moves to the services; a map service already set there
    // is replaced and destroyed.
    PictureMapService* raw = service.get();
    services.maps = std::move(service);
    return raw;
}

}  // namespace vx

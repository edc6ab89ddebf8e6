#pragma once
// What the main window uses of system plans and picture maps. The plan service (MainPlans,
// composed after the window) owns the plan runtime of the current controller, its panel in
// the navigation group "系统预案", the plan actions and the plan bar; it is not there before
// it is composed, and editions without plans keep it without a tree. The map object comes
// with the map feature (PictureMapService); editions built without it keep
// UnavailableMapService, which has no map.

#include <QList>
#include <QString>
#include <bitset>

class QWidget;

namespace vx {

namespace plans {
class ProjectHelper;
}

class PlanService {
public:
    virtual ~PlanService() = default;
    // The edition has plans.
    virtual bool available() const = 0;
    // Loads the plan file of the current device folder (another controller: its own plans,
    // or none) and fills the plan tree.
    virtual void init() = 0;
    // Shows the plan-cycling switch as stored in the device data, without storing it again.
    virtual void restoreCycling(bool on) = 0;
    // Makes the plan with that id current; false (none current) when no plan has it.
    virtual bool setCurrentProject(const QString& id) = 0;
    // The current plan's id; empty when none.
    virtual QString currentProjectId() const = 0;
    // Refills the tree, the plans' keys and bar buttons with the plans the current user may
    // call.
    virtual void refreshTree() = 0;
    // A user switch began: the plans' notices to the user before go from the status line,
    // and a current plan the new user may not run is current no more.
    virtual void userSwitched() {}

    // --- Scenes ------------------------------------------------------------------------------
    // Creates or replaces the plan of a scene just saved from the wall of `group` (name "_":
    // the scene's default name); false when it was not saved.
    virtual bool saveSceneAsProject(int sceneId, int group, const QString& name) = 0;
    // The operator deleted scenes of `group`: their plans go.
    virtual int removeProjectsOfScenes(int group, const QList<int>& sceneIds) = 0;
    // The controller listed the scenes of `group`: plans of scenes it no longer holds go.
    virtual int removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes) = 0;

    // The plan runtime the other features run plans through (picture maps, remote control,
    // alarm linkage).
    virtual plans::ProjectHelper& runner() = 0;
};

class MapService {
public:
    virtual ~MapService() = default;
    virtual bool available() const = 0;
    // The map has buttons or a picture.
    virtual bool hasMap() const = 0;
    // Loads the map file again (after the device folder changed).
    virtual void reload() = 0;
    // The picture map editor; true when saved on OK.
    virtual bool setupMap(PlanService* plans, QWidget* parent) = 0;
    // The picture map in use mode: its buttons run their plans.
    virtual void showMap(PlanService* plans, QWidget* parent) = 0;
};

class UnavailableMapService final : public MapService {
public:
    bool available() const override { return false; }
    bool hasMap() const override { return false; }
    void reload() override {}
    bool setupMap(PlanService*, QWidget*) override { return false; }
    void showMap(PlanService*, QWidget*) override {}
};

}  // namespace vx

#pragma once
// What the main window uses of system plans and picture maps: the plan object that fills the
// plan tree and keeps the current plan, and the map object. They come with the plans
// feature; until then the Unavailable* classes have no plans and no map, report every
// operation as not done and show nothing.

#include <QString>

class QWidget;

namespace vx {

class PlanService {
public:
    virtual ~PlanService() = default;
    virtual bool available() const = 0;
    // Loads the plan file and fills the plan tree shown in `tree`.
    virtual void init(QWidget* tree) = 0;
    // Makes the plan with that id current; false (none current) when no plan has it.
    virtual bool setCurrentProject(const QString& id) = 0;
    // The current plan's id; empty when none.
    virtual QString currentProjectId() const = 0;
    // Refills the tree with the plans the current user may call.
    virtual void refreshTree() = 0;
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
    virtual bool setupMap(PlanService& plans, QWidget* parent) = 0;
    // The web GIS map setup; true when saved on OK.
    virtual bool showWebGisEngineForm(QWidget* parent) = 0;
};

class UnavailablePlanService final : public PlanService {
public:
    bool available() const override { return false; }
    void init(QWidget*) override {}
    bool setCurrentProject(const QString&) override { return false; }
    QString currentProjectId() const override { return {}; }
    void refreshTree() override {}
};

class UnavailableMapService final : public MapService {
public:
    bool available() const override { return false; }
    bool hasMap() const override { return false; }
    void reload() override {}
    bool setupMap(PlanService&, QWidget*) override { return false; }
    bool showWebGisEngineForm(QWidget*) override { return false; }
};

}  // namespace vx

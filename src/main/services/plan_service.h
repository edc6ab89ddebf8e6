#pragma once
// The plan feature in the main window: the plan runtime of the current controller (its
// VXProject.dat in the device folder), the plan panel in the navigation group "系统预案",
// one action per plan with a hot key or a quick button (the buttons on the ribbon bar
// "系统预案"), the scene-cycle timer's tick (matrix cycling and daily calls always, plan
// cycling while the panel's switch is on), the plan list dialog behind "设置" (its step
// dialogs read the window through MainPlanDevices), and the
// ribbon action "轮巡" that brings the panel forward. It becomes the window's PlanService
// while it lives. Editions without plans keep the runtime without a tree: nothing is loaded,
// run or shown.

#include "main/services/main_plan_devices.h"
#include "main/services/plan_services.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

class QAction;
class QIcon;
class QWidget;

namespace vx {

class DeviceMagr;
class MainWindow;

namespace plans {
class PlanClock;
class PlanPanel;
class PlanPanelLogic;
class Project;
class ProjectHelper;
}  // namespace plans

class MainPlans : public QObject, public PlanService {
    Q_OBJECT
public:
    MainPlans(MainWindow& window, DeviceMagr& magr, PlanParts parts);
    ~MainPlans() override;

    plans::ProjectHelper& helper() { return *helper_; }
    plans::PlanPanelLogic& panelLogic() { return *logic_; }
    // Null in editions without plans.
    plans::PlanPanel* panel() const { return panel_; }
    MainPlanDevices& devices() { return *devices_; }
    // The actions of the plans with a hot key or a quick button, in plan order.
    const std::vector<QAction*>& planActions() const { return actions_; }
    // Replaces the plan list dialog (tests answer it; empty: the dialog again); true on OK.
    void setSetupDialog(std::function<bool(QWidget* parent)> open);

    // The scene-cycle timer's tick.
    void tick();
    // "轮巡": the navigation group "系统预案" shown and opened.
    void showPanel();

    // PlanService
    bool available() const override;
    void init() override;
    void restoreCycling(bool on) override;
    bool setCurrentProject(const QString& id) override;
    QString currentProjectId() const override;
    void refreshTree() override;
    void userSwitched() override;
    bool saveSceneAsProject(int sceneId, int group, const QString& name) override;
    int removeProjectsOfScenes(int group, const QList<int>& sceneIds) override;
    int removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes) override;
    plans::ProjectHelper& runner() override { return *helper_; }

private:
    // The plan list dialog on the tree; on OK the file is written and everything refills.
    bool openPlanList(QWidget* parent);
    bool showPlanList(QWidget* parent);
    void cyclingChanged(bool on);
    void rebuildActions();
    void clearActions();
    void reportSave(bool saved);

    MainWindow& window_;
    std::unique_ptr<plans::PlanClock> clock_;
    std::unique_ptr<MainPlanDevices> devices_;
    std::unique_ptr<plans::ProjectHelper> helper_;
    std::unique_ptr<plans::PlanPanelLogic> logic_;
    plans::PlanPanel* panel_ = nullptr;  // child of the navigation group
    PlanService* link_ = nullptr;        // the services' plan service while it is this one
    std::function<bool(QWidget*)> setupDialog_;
    std::vector<QAction*> actions_;  // children of the window
    std::vector<QAction*> buttons_;  // on the ribbon bar "系统预案"
};

// The picture of a plan tree image number: 1 a group, every other number a plan.
QIcon planTreeImage(int index);
// The picture of a plan's quick button number (66, 58..65, 81, 82); a plan's picture for
// other numbers.
QIcon planButtonImage(int index);
// A plan's name on the buttons that run it from outside the plan tree (picture maps, the web
// control page): a plan named "_" is named after the scene of its first step.
QString planButtonCaption(const plans::Project& plan);

}  // namespace vx

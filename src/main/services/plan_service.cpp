/*
 * Ties the plan runner to the main window. The constructor puts a forwarding PlanService into the
 * window's services, so calls made through them reach the runner by way of MainPlans, and it
 * routes the cycle timer and the cycle action here too. Where the edition has plans it then builds
 * the panel and loads the current plan file. When the runner signals changed plans, the window's
 * actions and ribbon buttons are rebuilt from scratch. The destructor takes back what was
 * registered before the members go.
 */
#include "main/services/plan_service.h"

#include "foundation/config/oem_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/icon_theme.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/user_rights.h"
#include "plans/plan_file.h"
#include "plans/plan_list_dialog.h"
#include "plans/plan_panel.h"
#include "plans/plan_runner.h"
#include "plans/plan_texts.h"
#include "scenes/global_hot_key.h"

#include <QAction>
#include <QLayout>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <map>

namespace vx {

namespace {

const QString kPlanBar = QStringLiteral("barProject");
const QString kCycleAction = QStringLiteral("actSceneCycle");
const QString kCycleTimer = QStringLiteral("tmrSceneCycle");

// The window's plan service while MainPlans lives.
class PlanServiceLink final : public PlanService {
public:
    // The services own this link through a unique_ptr, but it only refers to MainPlans, so
    // ~MainPlans has to take it out of the services before the reference dangles.
    explicit PlanServiceLink(MainPlans& plans) : plans_(plans) {}
    bool available() const override { return plans_.available(); }
    void init() override { plans_.init(); }
    void restoreCycling(bool on) override { plans_.restoreCycling(on); }
    bool setCurrentProject(const QString& id) override { return plans_.setCurrentProject(id); }
    QString currentProjectId() const override { return plans_.currentProjectId(); }
    void refreshTree() override { plans_.refreshTree(); }
    void userSwitched() override { plans_.userSwitched(); }
    bool saveSceneAsProject(int sceneId, int group, const QString& name) override {
        return plans_.saveSceneAsProject(sceneId, group, name);
    }
    int removeProjectsOfScenes(int group, const QList<int>& ids) override {
        return plans_.removeProjectsOfScenes(group, ids);
    }
    int removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes) override {
        return plans_.removeProjectsOfMissingScenes(group, scenes);
    }
    plans::ProjectHelper& runner() override { return plans_.runner(); }

private:
    MainPlans& plans_;
};

bool editionHasPlans() {
    return getOEMConfig().supportProject;
}

}  // namespace

QIcon planTreeImage(int index) {
    return themeIcon(index == 1 ? QStringLiteral("folder") : QStringLiteral("system-run"));
}

QIcon planButtonImage(int index) {
    // Built once, at the first call. It holds names and not icons, so themeIcon() is asked anew
    // each time.
    static const std::map<int, QString> kButtons = {
        {66, QStringLiteral("media-playback-start")},
        {58, QStringLiteral("video-display")},
        {59, QStringLiteral("video-joined-displays")},
        {60, QStringLiteral("view-grid")},
        {61, QStringLiteral("camera-video")},
        {62, QStringLiteral("go-home")},
        {63, QStringLiteral("emblem-important")},
        {64, QStringLiteral("emblem-favorite")},
        {65, QStringLiteral("system-shutdown")},
        {81, QStringLiteral("view-fullscreen")},
        {82, QStringLiteral("media-record")},
    };
    const auto it = kButtons.find(index);
    return it == kButtons.end() ? planTreeImage(0) : themeIcon(it->second);
}

// A plan that is no group, is named exactly "_" and has a step is named by its first step: with
// scene 5 there, the caption is scenePlanCaption(5). An empty plan named "_" goes to
// shownCaption(), as at(0) would have nothing to read.
QString planButtonCaption(const plans::Project& plan) {
    if (!plan.isGroup() && plan.caption() == u"_" && plan.count() > 0)
        return plans::scenePlanCaption(plan.at(0)->sceneId());
    return plan.shownCaption();
}

// Members are built in the order the class declares them: the runner dereferences devices_ and
// clock_, and the panel logic dereferences helper_. Reordering the declarations would dereference
// pointers not yet set.
MainPlans::MainPlans(MainWindow& window, DeviceMagr& magr, PlanParts parts)
    : window_(window),
      clock_(std::make_unique<plans::SystemPlanClock>()),
      devices_(std::make_unique<MainPlanDevices>(window, magr, parts)),
      helper_(std::make_unique<plans::ProjectHelper>(*devices_, *clock_)),
      logic_(std::make_unique<plans::PlanPanelLogic>(*helper_)) {
    // Passed as a callback so that the rights are read whenever the panel logic asks, not fixed at
    // construction.
    logic_->setRights([] {
        return plans::PlanSetupRights{userMgr().isAdmin(), getOEMConfig().orvaskUserPermit};
    });
    logic_->setSetupDialog([this](QWidget* parent) { return openPlanList(parent); });
    connect(logic_.get(), &plans::PlanPanelLogic::cyclingChanged, this,
            &MainPlans::cyclingChanged);
    // Has to be connected before init() below, or a signal sent while the file loads would reach
    // nobody.
    connect(helper_.get(), &plans::ProjectHelper::projectsChanged, this,
            &MainPlans::rebuildActions);

    // The raw pointer is kept beside the moved unique_ptr so that the destructor can tell whether
    // the services still hold this link or another service took its place.
    auto link = std::make_unique<PlanServiceLink>(*this);
    link_ = link.get();
    window.context().services().plans = std::move(link);

    // The timer belongs to the window and may be absent. It is connected ahead of the edition
    // test, so tick() repeats that test itself.
    if (QTimer* t = window.timer(kCycleTimer))
        connect(t, &QTimer::timeout, this, &MainPlans::tick);
    window.actions().setHandler(kCycleAction, [this] { showPanel(); });

    if (!editionHasPlans()) {
        // No tree, no actions: the group is hidden for good and "轮巡" with it.
        window.actions().setVisible(kCycleAction, false);
        // panel_ stays null from here on, which is why refreshTree() and showPanel() test it.
        return;
    }
    QWidget* host = window.navBar() ? window.navBar()->content(nav_group::kProject) : nullptr;
    // Without a navigation group to sit in, the panel becomes a hidden child of the window, so
    // that panel_ is still there to be filled.
    panel_ = new plans::PlanPanel(*logic_, host ? host : &window);
    panel_->setImages(planTreeImage);
    if (host && host->layout())
        host->layout()->addWidget(panel_);
    else if (!host)
        panel_->hide();
    // Calls the logic directly, since the own restoreCycling() would only write the same option
    // back first.
    logic_->restoreCycling(window.context().options().projectCycle);
    init();
}

// Actions go first, then the handler that captures this, then the services' link. The timer
// connection needs no step of its own, as Qt drops it with the receiver.
MainPlans::~MainPlans() {
    clearActions();
    window_.actions().setHandler(kCycleAction, {});
    MainServices& services = window_.context().services();
    if (services.plans.get() == link_)
        services.plans.reset();
    // Deleted by hand because the panel works on *logic_, which goes right after this body; left
    // to its parent widget, the panel would outlive it.
    delete panel_;
}

void MainPlans::setSetupDialog(std::function<bool(QWidget*)> open) {
    setupDialog_ = std::move(open);
}

bool MainPlans::available() const {
    return editionHasPlans();
}

void MainPlans::init() {
    if (!available())
        return;
    const QString file = plans::currentPlanFilePath();
    // Told on the status line: this runs at start and when a controller's folder is opened,
    // also on remote and timed paths, where no box may wait for the operator.
    QStringList notes;
    // Only these two results give a note; the others pass in silence.
    switch (helper_->init(file)) {
        case plans::PlanFileStatus::Damaged:
            notes << plans::planFileDamagedText(file);
            break;
        case plans::PlanFileStatus::Unreadable:
            notes << plans::planFileUnreadableText(file);
            break;
        default:
            break;
    }
    // Looked for after init() has read the file, so a note on the file and one on unknown steps
    // can share the line. Without notes the status text is left as it was.
    if (const QStringList unknown = plans::unknownItemNames(helper_->root()); !unknown.isEmpty())
        notes << plans::unknownStepsText(unknown);
    if (!notes.isEmpty())
        window_.setPlanStatusText(notes.join(u' '));
}

// Sets the option and the switch but calls no saveLayout(), which is the difference from
// cyclingChanged().
void MainPlans::restoreCycling(bool on) {
    window_.context().options().projectCycle = on;
    logic_->restoreCycling(on);
}

bool MainPlans::setCurrentProject(const QString& id) {
    return helper_->setCurrentProject(id);
}

QString MainPlans::currentProjectId() const {
    return helper_->currentGuid();
}

void MainPlans::refreshTree() {
    if (panel_)
        panel_->fill();
    // The keys and bar buttons of the plans the user may run, no others.
    rebuildActions();
}

void MainPlans::userSwitched() {
    helper_->userSwitched();
}

void MainPlans::tick() {
    if (!available())
        return;
    const MainOptions& o = window_.context().options();
    // Options are read at each tick, so a changed setting counts from the next timeout. The
    // cycling flag is handed on instead of ending the tick, because the runner has other timed
    // work when cycling is off.
    helper_->setPreloadNext(o.decoderPreConnectEnable);
    helper_->tick(o.projectCycle);
}

void MainPlans::showPanel() {
    NavBarWidget* bar = window_.navBar();
    QToolButton* header = bar ? bar->header(nav_group::kProject) : nullptr;
    if (!available() || !header)
        return;
    // Shown first, as scrolling to a hidden header would bring nothing into view.
    window_.setNavBarGroupVisible(nav_group::kProject, true, true);
    header->setChecked(true);
    bar->ensureWidgetVisible(header);
    if (panel_)
        panel_->tree()->setFocus();
}

void MainPlans::cyclingChanged(bool on) {
    window_.context().options().projectCycle = on;
    window_.saveLayout();
    // The timer is started even when cycling was switched off, since tick() serves more than plan
    // cycling. A running timer is left alone, because start() would put off its next timeout.
    if (QTimer* t = window_.timer(kCycleTimer); t && !t->isActive())
        t->start();
}

// A true answer from the dialog means that the tree was edited, not written. The writing is done
// by commitEdits(), and a failed write is told to the operator while the result stays true.
bool MainPlans::openPlanList(QWidget* parent) {
    const bool ok = setupDialog_ ? setupDialog_(parent) : showPlanList(parent);
    if (!ok)
        return false;
    reportSave(helper_->commitEdits());
    return true;
}

bool MainPlans::showPlanList(QWidget* parent) {
    const OEMConfig& edition = getOEMConfig();
    // Remembered before the dialog because exec() runs an event loop of its own, in which another
    // controller's plans can be loaded.
    const QString file = helper_->planFile();
    // Steps this console does not know stay in the file; the operator hears of them here.
    if (const QStringList unknown = plans::unknownItemNames(helper_->root()); !unknown.isEmpty())
        showInformation(plans::unknownStepsText(unknown), parent);
    plans::ProjectCfgForm form(helper_->root(), edition.orvaskUserPermit,
                               isPermitAdmin(edition, userMgr()), *devices_, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Another controller's plans were loaded meanwhile: the copy must not replace them.
    if (helper_->planFile() != file) {
        showWarning(plans::planFileChangedText(), &window_);
        return false;
    }
    // On failure the false result keeps openPlanList() from calling commitEdits().
    if (!form.applyTo(helper_->root())) {
        showError(plans::planSaveFailedText(file), &window_);
        return false;
    }
    return true;
}

void MainPlans::reportSave(bool saved) {
    if (!saved)
        showError(plans::planSaveFailedText(helper_->planFile()), &window_);
}

// --- Scenes --------------------------------------------------------------------------------

bool MainPlans::saveSceneAsProject(int sceneId, int group, const QString& name) {
    if (!available())
        return false;
    // Told here, ahead of the call, because below only Failed gives a message; other results that
    // are not Saved just return false.
    if (helper_->isBusy()) {
        showInformation(plans::planBusyText(), &window_);
        return false;
    }
    const OEMConfig& edition = getOEMConfig();
    const plans::SaveSceneResult r = helper_->saveSceneAsProject(
        sceneId, group, name, edition.orvaskUserPermit, isPermitAdmin(edition, userMgr()));
    if (r == plans::SaveSceneResult::Failed)
        reportSave(false);
    return r == plans::SaveSceneResult::Saved;
}

int MainPlans::removeProjectsOfScenes(int group, const QList<int>& sceneIds) {
    if (!available())
        return 0;
    const std::vector<int> ids(sceneIds.begin(), sceneIds.end());
    return helper_->removeProjectsOfScenes(group, ids);
}

int MainPlans::removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes) {
    return available() ? helper_->removeProjectsOfMissingScenes(group, scenes) : 0;
}

// --- Actions and the plan bar --------------------------------------------------------------

void MainPlans::clearActions() {
    RibbonWidget* ribbon = window_.ribbon();
    // Taken off the ribbon before the deletes below: buttons_ holds some of the same pointers as
    // actions_, and removeRuntimeAction() must not get a deleted action.
    for (QAction* b : buttons_) {
        if (ribbon)
            ribbon->removeRuntimeAction(kPlanBar, b);
    }
    buttons_.clear();
    for (QAction* a : actions_)
        delete a;
    actions_.clear();
}

// Starts from nothing each time, so a plan that lost its key or its button leaves no old action
// behind.
void MainPlans::rebuildActions() {
    clearActions();
    for (const plans::PlanAction& e : helper_->actionEntries()) {
        auto* a = new QAction(e.caption, &window_);
        // The index is the plan's place in the runner's list, not in actions_: if only the fourth
        // plan has a key, its action is actProject3 and stands first in actions_.
        a->setObjectName(QStringLiteral("actProject%1").arg(e.index));
        a->setToolTip(e.caption);
        if (e.barButton)
            a->setIcon(planButtonImage(e.imageIndex));
        const QString key = shortCutToText(ShortCut(e.hotKey));
        if (!key.isEmpty())
            a->setShortcut(QKeySequence::fromString(key, QKeySequence::PortableText));
        // The index is captured and not the plan's pointer, and it is tested again on the trigger,
        // as the list may have changed since. With 4 plans left, index 4 does nothing.
        const int index = e.index;
        connect(a, &QAction::triggered, this, [this, index] {
            const std::vector<plans::Project*>& list = helper_->projects();
            if (index >= 0 && index < int(list.size()))
                helper_->callByOperator(*list[size_t(index)], &window_);
        });
        // A shortcut works only for an action that belongs to a widget, so plans without a ribbon
        // button need this.
        window_.addAction(a);
        actions_.push_back(a);
        if (e.barButton && window_.ribbon()) {
            window_.ribbon()->addRuntimeAction(kPlanBar, a);
            buttons_.push_back(a);
        }
    }
}

}  // namespace vx

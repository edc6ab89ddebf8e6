#pragma once
// The plan runtime of the console, without widgets: it owns the plan tree of one controller
// (its VXProject.dat), keeps the flat list of plans (their indexes are the plan numbers of
// actions, the remote-control service and the web page), runs plans step by step through
// PlanDevices, cycles through plans, calls plans at their daily time, drives matrix
// software cycling, saves the current wall as a plan and removes plans of deleted scenes.
//
// Every caller that runs a plan goes through callProject() (or callProjectAt(),
// callProjectByGuid()): the plan tree, plan actions and bar buttons, hot keys, picture maps,
// remote control, the web page, alarm linkage, cycling and daily calls. The current user's
// right to the plan is checked on every one of these paths; a refused plan runs nothing and
// does not become current. A plan's steps run one after another, in their order: a step
// that sends device commands completes when they went out (queued exchanges; the window's
// thread never waits), and the next step starts then. While a plan or matrix cycling runs
// the runner is busy, and a plan asked for meanwhile is dropped, not queued. When the runner
// goes, nothing more of a running plan is sent.
//
// The main window calls tick() once a second from its scene-cycle timer.
//
// While the runner is busy (busyChanged), nothing may edit the tree: editors (the plan list
// dialog, saving a scene as a plan) are not offered, and init(), saveSceneAsProject() and
// removeProjectsOfMissingScenes() refuse.

#include "foundation/commands/cmd_list.h"
#include "plans/plan_devices.h"
#include "plans/plan_file.h"
#include "plans/plan_items.h"

#include <QObject>
#include <QStringList>
#include <bitset>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx {
class UserMgr;
struct MatrixResult;
}  // namespace vx

class QWidget;

namespace vx::matrix {
class MatrixDriver;
}

namespace vx::plans {

enum class CallResult {
    Ran,
    Busy,      // another plan or matrix cycling runs: dropped
    Refused,   // the current user may not run it
    GroupRefused,  // a step acts on a wall group the current user may not operate
    NotFound,  // no such plan
};

enum class SaveSceneResult {
    Saved,
    Kept,    // a plan of that scene exists and the operator chose to keep it
    Failed,  // a scene id or group out of range, a plan runs, or the file could not be written
};

// One plan that gets a keyboard action (it has a hot key) and perhaps a bar button.
struct PlanAction {
    int index = 0;  // in projects(); the action runs callProjectAt(index)
    QString caption;
    int imageIndex = -1;
    int hotKey = 0;
    bool barButton = false;  // imageIndex above 0: a large button on the plan bar
};

// One node of a plan tree view.
struct PlanTreeEntry {
    ProjectItem* item = nullptr;
    QString text;     // the shown caption
    int image = 66;   // 1 for a group, else the plan's button image when above 0, else 66
    std::vector<PlanTreeEntry> children;  // of a group (shown expanded)
};

// The number of sub-inputs of a decoder display mode: 4, 2, 9 or 16 for modes 1..4, else 0.
int subInputCount(int mode);

// A command line of a custom step can be sent: "#" and text, or hexadecimal byte pairs
// separated by nothing, blanks or commas. Editors refuse other lines.
bool isValidCommandLine(const QString& line);

class ProjectHelper : public QObject {
    Q_OBJECT
public:
    // The steady part of the clock must not go backwards.
    ProjectHelper(PlanDevices& devices, const PlanClock& clock, QObject* parent = nullptr);
    ~ProjectHelper() override;

    // The accounts whose current user the rights rule asks (the process-wide ones unless
    // set).
    void setUsers(const UserMgr* users) { users_ = users; }
    const UserMgr& users() const;

    // --- The tree -------------------------------------------------------------------------
    ProjectGroup& root() { return *root_; }
    const ProjectGroup& root() const { return *root_; }
    // Loads the plan file of a device folder (at start and whenever another controller's
    // folder is opened) and rebuilds the plan list. Without a usable file the tree starts
    // empty, so another controller's plans never carry over. No plan is current afterwards;
    // what the daily call remembers of each plan stays (by its Guid). Busy (nothing read)
    // while a plan runs.
    PlanFileStatus init(const QString& planFile);
    const QString& planFile() const { return planFile_; }
    // Writes the tree to the plan file; false (nothing written) after an init that found the
    // file but could not read it, until an init reads it.
    bool save();
    // After the tree was edited (the plan list dialog copied its working tree back into
    // root()): save, rebuild the list. False when the file could not be written.
    bool commitEdits();

    // --- The flat plan list -----------------------------------------------------------------
    const std::vector<Project*>& projects() const { return projects_; }
    int indexOf(const Project* plan) const;
    // Rebuilds the list (depth first, groups entered, plans appended) and raises
    // projectsChanged(). Pointers into the tree stay valid until the tree is edited.
    void rebuildProjectList();
    // Plans that get an action: a hot key, or a button image above 0, among those the current
    // user may run (mayCall): a plan he may not run gets no key and no button.
    std::vector<PlanAction> actionEntries() const;
    // Whether the current user may run the plan: the plan's user rule admits him and he may
    // operate every wall group its steps act on (Project::wallGroups).
    bool mayCall(const Project& plan) const;
    // The nodes of a tree view of `group`'s children: groups always (even empty), plans
    // all, or with `filter` only those the current user may run (mayCall).
    std::vector<PlanTreeEntry> treeEntries(const Project& group, bool filter) const;

    // --- The current plan -------------------------------------------------------------------
    const QString& currentGuid() const { return currentGuid_; }
    // The current plan (or group, after an edited configuration file); none when none.
    ProjectItem* currentProject() const;
    // Makes the plan (or group) of that Guid current and shows its status; false, with no
    // plan current, when there is none.
    bool setCurrentProject(const QString& guid);

    // --- Running ----------------------------------------------------------------------------
    bool isBusy() const { return busy_; }
    // How a plan that ran ended: the notices its steps told (none: every step went out).
    using PlanEnded = std::function<void(const QStringList& failures)>;
    // Runs a plan's enabled steps in order (a copy of them, taken at the start); a group is
    // NotFound. Ran: the plan is under way (done when busyChanged(false) tells it); `ended`
    // runs then (and never for a plan that did not run, nor once the runner is gone).
    CallResult callProject(Project& plan, PlanEnded ended = {});
    // The plan of that number in projects().
    CallResult callProjectAt(int index, PlanEnded ended = {});
    // The plan of that Guid anywhere in the tree (groups are not run).
    CallResult callProjectByGuid(const QString& guid, PlanEnded ended = {});
    // A plan the operator asked for by hand (the panel, a hot key, a bar button): as
    // callProject, and while another plan runs the operator is told so in a box.
    CallResult callByOperator(Project& plan, QWidget* parent = nullptr);
    // "[time] caption" on the status line, once no plan notice is held there.
    void showProjectStatus(const Project& plan);
    QString projectStatusText(const Project& plan) const;
    // The outcome of a source switch a step handed over: told when it failed.
    std::function<void(bool)> switchOutcome();

    // --- Notices -------------------------------------------------------------------------------
    // A refused plan, a skipped timed plan and a failed step are notices: each goes to the
    // operation log and to the status line, where it stays at least this long before the
    // next notice or a plan's status replaces it. Notices told meanwhile wait their turn (the
    // latest kMaxWaitingNotices of them), so none is wiped before it could be read.
    static constexpr qint64 kNoticeHoldMs = 10000;
    static constexpr size_t kMaxWaitingNotices = 32;

    // A user switch: the notices and the plan line told to the user before go from the status
    // line (the operation log keeps them), and a current plan the new user may not run is
    // current no more, so its matrix cycling ends with it.
    void userSwitched();

    // --- Timer entries ------------------------------------------------------------------------
    // Once a second: the next waiting notice, matrix cycling, daily calls, and plan cycling
    // when it is switched on.
    void tick(bool planCycling);
    void doMatrixCycle();
    void doTimedCall();
    void doProjectCycle();
    // `done` runs once the routes it switched went out.
    void runMatrixCycle(ProjectMatrixCycleItem& step, std::function<void()> done = {});
    // After a cycled plan, connect the decoder sources of the next cycled plan in advance.
    void setPreloadNext(bool on) { preloadNext_ = on; }
    bool preloadNext() const { return preloadNext_; }
    void preloadDecoderSources(const Project& plan);
    // Controller channels 0..255 whose decoder mode the last decoder-mode step set.
    const std::bitset<256>& modeChannels() const { return modeChannels_; }

    // --- Scenes -------------------------------------------------------------------------------
    // The first plan anywhere in the tree (depth first) with a controller scene step of
    // that scene and wall group, enabled or not.
    Project* findProjectOfScene(int sceneId, int group) const;
    // Makes the current wall of `group` a plan: the scene step, the matrix routes feeding
    // its windows, decoder modes and sources, screen-capture clients. An existing plan of
    // the scene is replaced after the operator's Yes. `name` "_" keeps the scene's default
    // name. With the permit option the plan is for administrators (a permitted
    // administrator) or super users. Saves the file.
    SaveSceneResult saveSceneAsProject(int sceneId, int group, const QString& name,
                                       bool permitOption, bool permittedAdmin);
    // After the controller's scene list of `group` was read: removes the top-level plans
    // whose first controller scene step of that group names a scene the controller no
    // longer has (`scenes`: the ids 1..255 it has). Saves when any went; returns how many.
    // Call it only with a list the controller gave.
    int removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes);
    // After the operator deleted scenes of `group`: removes the plan of each scene (as
    // findProjectOfScene finds it). Saves when any went; returns how many.
    int removeProjectsOfScenes(int group, std::span<const int> sceneIds);

    // --- Search -------------------------------------------------------------------------------
    // The plan search of the plan panel: among the plans the current user may run, the next
    // one whose shown caption contains `text` (letter case significant), starting from the
    // selected plan: mode 1 from it forwards, mode 2 backwards before it, mode 3 forwards
    // after it, wrapping round once. None when nothing matches.
    Project* findProject(const QString& text, int mode, const Project* selected) const;

Q_SIGNALS:
    // A plan or matrix cycling started (true) or ended (false).
    void busyChanged(bool busy);
    // The plan list was rebuilt (the tree and the actions follow).
    void projectsChanged();
    // Another plan became current (or none: an empty Guid).
    void currentChanged(const QString& guid);

private:
    struct PlanRun;
    using StepDone = std::function<void()>;

    void beginBusy(bool cursor);
    void endBusy(bool cursor);
    void setCurrentGuid(const QString& guid);
    // Runs the plan's steps from where it stands; a step that completes later runs this again.
    void runPlanSteps(std::shared_ptr<PlanRun> run);
    // Every step calls `done` once, when what it sent went out (at once when it sent nothing).
    // A step that failed says so on the status line, under the plan's caption.
    void runStep(ProjectItem& step, const QString& planCaption, StepDone done);
    void runDecoderModes(const ProjectItem& step);
    void runDecoderSources(const ProjectItem& step);
    void runVNCSources(const ProjectItem& step);
    void runMatrixRoutes(const ProjectItem& step, StepDone done);
    void runMatrixCommands(const ProjectItem& step, StepDone done);
    void runCustomCommands(const ProjectItem& step, StepDone done);
    // Raises the route's input by the link's first input port, sends the driver's commands
    // and records the route once they went out.
    void switchRoute(ComType kind, int input, int output, StepDone done);
    // `sent` runs once every command went out (before `done`). Commands of matrix switches
    // name the `routes` they make: answered late, they are recorded then.
    void sendAll(const CmdList& list, ComType kind, StepDone done,
                 std::function<void()> sent = {}, std::vector<std::pair<int, int>> routes = {});
    // Sends what a driver built, or logs why it built nothing.
    void sendBuilt(const MatrixResult& built, const CmdList& list, ComType kind, StepDone done,
                   std::function<void()> sent = {}, std::vector<std::pair<int, int>> routes = {});
    // The driver of a matrix link in use; none for other links.
    matrix::MatrixDriver* usableMatrix(ComType kind) const;
    bool mayRun(const Project& plan) const;
    // The first wall group (0..3) a step of the plan acts on that the current user may not
    // operate; -1 when he may operate all of them.
    int refusedWallGroup(const Project& plan) const;
    // A notice that names its plan (or belongs to none), under the plan under way.
    void tellNotice(const QString& text);
    // A step's reason: under its plan's caption in the operation log and on the status line,
    // bare to the plan's caller.
    void tellStepNotice(const QString& reason);
    void tellStepNoticeOf(const std::shared_ptr<PlanRun>& run, const QString& reason);
    void tellNoticeOf(const std::shared_ptr<PlanRun>& run, const QString& reason,
                      const QString& shown);
    bool noticeHeld() const;
    // Shows the next waiting notice once the one shown had its time (or the latest plan's
    // status when none waits).
    void showNextNotice();

    // What the daily call remembers of one plan. It is the runner's, kept by the plan's Guid,
    // so that every reload of the tree (the plan list saved, the device folder opened again)
    // finds it: a plan waiting behind a running one still runs, and a plan run today does not
    // run again when the clock is put back.
    struct DailyMemory {
        // The time of day (ms) and calendar day of the last check; none before the first
        // check, which only records the time (a plan made after its time waits for the next
        // day).
        std::optional<int> lastCheckMs;
        QDate lastCheckDate;
        // The day and time of day (ms) of the last daily call.
        struct Call {
            QDate date;
            qint64 atMs = 0;
        };
        std::optional<Call> lastCall;
    };
    DailyMemory& dailyMemory(const Project& plan);
    // The call time (ms of the day) at which a daily check at `now` on `today` finds the
    // plan due; none when it is not.
    static std::optional<qint64> timedCallDue(const Project& plan, const DailyMemory& memory,
                                              int now, const QDate& today);

    PlanDevices& devices_;
    const PlanClock& clock_;
    const UserMgr* users_ = nullptr;
    std::unique_ptr<ProjectGroup> root_;
    QString planFile_;
    bool fileUnread_ = false;
    std::vector<Project*> projects_;
    QString currentGuid_;
    std::optional<qint64> lastCallTick_;
    bool busy_ = false;
    bool preloadNext_ = false;
    std::bitset<256> modeChannels_;
    std::map<QString, DailyMemory> dailyMemory_;  // by upper-case Guid
    std::deque<QString> waitingNotices_;
    std::optional<qint64> noticeShownAt_;  // a notice is on the status line since then
    QString planStatus_;                   // the latest plan's "[time] caption"
    std::shared_ptr<PlanRun> running_;     // the plan under way; none between plans
};

}  // namespace vx::plans

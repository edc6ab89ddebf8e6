#include "plans/plan_runner.h"

#include "drivers/matrix/matrix_driver.h"
#include "foundation/app/debug_log.h"
#include "foundation/commands/command_bytes.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"
#include "foundation/device/link_settings.h"
#include "foundation/services/matrix_driver.h"
#include "foundation/text/hex_digits.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "plans/plan_texts.h"

#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace vx::plans {
namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;
// Plan cycling dwells at least this long after a plan; a matrix cycling item at least this.
constexpr qint64 kMinPlanDwellMs = 5000;
constexpr qint64 kMinMatrixDwellMs = 10000;
constexpr int kDecoderModeCount = 6;  // codes 0..5
// Decoder channels whose sub-inputs preloading keeps track of.
constexpr int kMaxPreloadChannel = 1024;
constexpr int kMaxSubInput = 16;

// A time value of the plan file (a day fraction) in milliseconds.
qint64 msOf(double dayFraction) {
    return std::llround(dayFraction * double(kMsPerDay));
}

int msOfDay(const QTime& t) {
    return t.isValid() ? t.msecsSinceStartOfDay() : 0;
}

int fieldNumber(const QStringList& fields, int index, int def) {
    return strToIntDef(fields.value(index), def);
}

bool isMatrixLink(ComType kind) {
    return isMatrixDevice(toIndex(kind));
}

bool hasMatrixKind(const PlanChannel& c, ComType kind) {
    return toIndex(kind) < 32 && (c.matrixKinds & (1u << toIndex(kind))) != 0;
}

void appendOnce(QStringList& lines, const QString& line) {
    if (!lines.contains(line))
        lines << line;
}

void collectScenePlans(const Project& group, int sceneId, int wallGroup, Project*& found) {
    for (const auto& item : group.items()) {
        if (found)
            return;
        if (item->kind() == StepKind::Ctrl) {
            if (item->sceneId() == sceneId && item->monId() == wallGroup)
                found = const_cast<Project*>(&group);
        } else if (item->isPlan()) {
            collectScenePlans(static_cast<const Project&>(*item), sceneId, wallGroup, found);
        }
    }
}

}  // namespace

int subInputCount(int mode) {
    switch (mode) {
        case 1:
            return 4;
        case 2:
            return 2;
        case 3:
            return 9;
        case 4:
            return 16;
        default:
            return 0;
    }
}

bool isValidCommandLine(const QString& line) {
    const QString text = line.trimmed();
    if (text.startsWith(QLatin1Char('#')))
        return text.size() > 1;
    // Hexadecimal digits in runs of whole bytes between blanks or commas.
    int digits = 0;
    int run = 0;
    for (QChar c : text) {
        if (c.isSpace() || c == u',') {
            if (run % 2 != 0)
                return false;
            run = 0;
        } else if (hexDigitValue(c) >= 0) {
            ++run;
            ++digits;
        } else {
            return false;
        }
    }
    return digits > 0 && run % 2 == 0;
}

namespace {

// The completions a step waits for: `done` runs once every one came and the step asked for
// no more (close()).
class StepTally : public std::enable_shared_from_this<StepTally> {
public:
    explicit StepTally(std::function<void()> done) : done_(std::move(done)) {}
    std::function<void()> add() {
        ++waiting_;
        return [self = shared_from_this()] { self->settle(); };
    }
    void close() {
        closed_ = true;
        check();
    }

private:
    void settle() {
        --waiting_;
        check();
    }
    void check() {
        if (!closed_ || waiting_ > 0 || !done_)
            return;
        auto done = std::move(done_);
        done_ = nullptr;
        done();
    }

    std::function<void()> done_;
    int waiting_ = 0;
    bool closed_ = false;
};

std::shared_ptr<StepTally> stepTally(std::function<void()> done) {
    return std::make_shared<StepTally>(std::move(done));
}

}  // namespace

// A plan under way: the copy of its steps and the next one to run.
struct ProjectHelper::PlanRun {
    QString caption;      // as the status line shows it
    QString stepCaption;  // of the step under way
    std::unique_ptr<ProjectItem> copy;
    std::vector<ProjectItem*> steps;
    size_t next = 0;
    QStringList failures;  // the notices its steps told
    PlanEnded ended;
};

void ProjectHelper::beginBusy(bool cursor) {
    busy_ = true;
    if (cursor)
        devices_.setBusy(true);
    Q_EMIT busyChanged(true);
}

void ProjectHelper::endBusy(bool cursor) {
    if (cursor)
        devices_.setBusy(false);
    busy_ = false;
    Q_EMIT busyChanged(false);
}

ProjectHelper::ProjectHelper(PlanDevices& devices, const PlanClock& clock, QObject* parent)
    : QObject(parent), devices_(devices), clock_(clock), root_(std::make_unique<ProjectGroup>()) {}

ProjectHelper::~ProjectHelper() = default;

const UserMgr& ProjectHelper::users() const {
    return users_ ? *users_ : userMgr();
}

// --- The tree ------------------------------------------------------------------------------

PlanFileStatus ProjectHelper::init(const QString& planFile) {
    if (busy_)
        return PlanFileStatus::Busy;
    planFile_ = planFile;
    auto fresh = std::make_unique<ProjectGroup>();
    const PlanFileStatus status = loadPlanFile(*fresh, planFile);
    // A file that is there but could not be read is never replaced by a tree that did not
    // see it.
    fileUnread_ = status == PlanFileStatus::Unreadable;
    // Also without a file: this controller's tree, never the previous one's.
    root_ = std::move(fresh);
    currentGuid_.clear();
    // The dwell of plan cycling runs on from the last call: opening the configuration again
    // (a reconnection, a language or user switch) does not make cycling jump at once.
    modeChannels_.reset();
    rebuildProjectList();
    Q_EMIT currentChanged(QString());
    return status;
}

bool ProjectHelper::save() {
    if (planFile_.isEmpty())
        return false;
    if (fileUnread_) {
        debugLog(QStringLiteral("Plans"),
                 QStringLiteral("%1 not written: it could not be read when loaded").arg(planFile_));
        return false;
    }
    const bool ok = savePlanFile(*root_, planFile_);
    if (!ok)
        debugLog(QStringLiteral("Plans"), QStringLiteral("cannot write %1").arg(planFile_));
    return ok;
}

bool ProjectHelper::commitEdits() {
    const bool saved = save();
    rebuildProjectList();
    return saved;
}

int ProjectHelper::indexOf(const Project* plan) const {
    const auto it = std::find(projects_.begin(), projects_.end(), plan);
    return it == projects_.end() ? -1 : int(it - projects_.begin());
}

void ProjectHelper::rebuildProjectList() {
    projects_ = collectPlans(*root_);
    Q_EMIT projectsChanged();
}

std::vector<PlanAction> ProjectHelper::actionEntries() const {
    std::vector<PlanAction> out;
    for (size_t j = 0; j < projects_.size(); ++j) {
        const Project& p = *projects_[j];
        if ((p.buttonIndex <= 0 && p.hotKey == 0) || !mayCall(p))
            continue;
        out.push_back({int(j), p.caption(), p.buttonIndex, p.hotKey, p.buttonIndex > 0});
    }
    return out;
}

std::vector<PlanTreeEntry> ProjectHelper::treeEntries(const Project& group, bool filter) const {
    std::vector<PlanTreeEntry> out;
    for (const auto& item : group.items()) {
        if (!item->isPlan())
            continue;
        const auto& plan = static_cast<const Project&>(*item);
        if (!plan.isGroup() && filter && !mayCall(plan))
            continue;
        PlanTreeEntry e;
        e.item = item.get();
        e.text = plan.shownCaption();
        e.image = plan.isGroup() ? 1 : plan.buttonIndex > 0 ? plan.buttonIndex : 66;
        if (plan.isGroup())
            e.children = treeEntries(plan, filter);
        out.push_back(std::move(e));
    }
    return out;
}

// --- The current plan ----------------------------------------------------------------------

ProjectItem* ProjectHelper::currentProject() const {
    return currentGuid_.isEmpty() ? nullptr : root_->findByGuid(currentGuid_, true);
}

void ProjectHelper::setCurrentGuid(const QString& guid) {
    if (guid == currentGuid_)
        return;
    currentGuid_ = guid;
    Q_EMIT currentChanged(guid);
}

bool ProjectHelper::setCurrentProject(const QString& guid) {
    ProjectItem* item = guid.isEmpty() ? nullptr : root_->findByGuid(guid, true);
    if (!item || (!item->isGroup() && !mayCall(static_cast<const Project&>(*item)))) {
        setCurrentGuid(QString());
        return false;
    }
    // Nothing ran now: the status line keeps what it shows.
    setCurrentGuid(item->guid());
    return true;
}

// --- Running -------------------------------------------------------------------------------

bool ProjectHelper::mayRun(const Project& plan) const {
    return plan.userCanCall(users());
}

int ProjectHelper::refusedWallGroup(const Project& plan) const {
    const int groups = plan.wallGroups(devices_.wallGroupsPresent());
    for (int group = 0; group < 4; ++group) {
        if ((groups & (1 << group)) != 0 && !devices_.mayOperateGroup(group))
            return group;
    }
    return -1;
}

bool ProjectHelper::mayCall(const Project& plan) const {
    return !plan.isGroup() && mayRun(plan) && refusedWallGroup(plan) < 0;
}

CallResult ProjectHelper::callProject(Project& plan, PlanEnded ended) {
    if (plan.isGroup())
        return CallResult::NotFound;
    if (busy_)
        return CallResult::Busy;
    if (!mayRun(plan)) {
        tellNotice(planRefusedText(plan.shownCaption()));
        return CallResult::Refused;
    }
    // A plan is run whole or not at all: one with a step on a wall group the user may not
    // operate is not run, and the status line says which group.
    if (const int group = refusedWallGroup(plan); group >= 0) {
        tellNotice(planGroupRefusedText(plan.shownCaption(), group + 1));
        return CallResult::GroupRefused;
    }
    beginBusy(true);
    showProjectStatus(plan);
    setCurrentGuid(plan.guid());
    lastCallTick_ = clock_.nowMs();
    // The steps of a copy: the plan itself may go while its steps wait for devices.
    auto run = std::make_shared<PlanRun>();
    run->caption = plan.shownCaption();
    run->ended = std::move(ended);
    running_ = run;
    run->copy = plan.clone();
    if (run->copy) {
        for (const auto& step : static_cast<const Project&>(*run->copy).items()) {
            if (step->enabled())
                run->steps.push_back(step.get());
        }
    }
    runPlanSteps(run);
    return CallResult::Ran;
}

void ProjectHelper::runPlanSteps(std::shared_ptr<PlanRun> run) {
    // Steps that complete at once run one after another here; one that completes later
    // comes back here for the next.
    while (run->next < run->steps.size()) {
        ProjectItem& step = *run->steps[run->next++];
        run->stepCaption = step.shownCaption();
        auto state = std::make_shared<int>(0);  // 0 running, 1 completed, 2 completes later
        QPointer<ProjectHelper> self(this);
        runStep(step, run->caption, [self, run, state] {
            if (*state == 0) {
                *state = 1;
                return;
            }
            if (*state != 2 || !self)
                return;
            *state = 1;
            self->runPlanSteps(run);
        });
        if (*state == 0) {
            *state = 2;
            return;
        }
    }
    if (running_ == run)
        running_.reset();
    endBusy(true);
    if (run->ended)
        std::exchange(run->ended, nullptr)(run->failures);
}

CallResult ProjectHelper::callProjectAt(int index, PlanEnded ended) {
    if (index < 0 || index >= int(projects_.size()))
        return CallResult::NotFound;
    return callProject(*projects_[size_t(index)], std::move(ended));
}

CallResult ProjectHelper::callProjectByGuid(const QString& guid, PlanEnded ended) {
    ProjectItem* item = guid.isEmpty() ? nullptr : root_->findByGuid(guid, true);
    if (!item || item->isGroup())
        return CallResult::NotFound;
    return callProject(static_cast<Project&>(*item), std::move(ended));
}

CallResult ProjectHelper::callByOperator(Project& plan, QWidget* parent) {
    const CallResult r = callProject(plan);
    if (r == CallResult::Busy)
        showInformation(planBusyText(), parent);
    return r;
}

QString ProjectHelper::projectStatusText(const Project& plan) const {
    return QStringLiteral("[%1] %2").arg(clock_.timeOfDay().toString(QStringLiteral("HH:mm:ss")),
                                         plan.shownCaption());
}

void ProjectHelper::showProjectStatus(const Project& plan) {
    planStatus_ = projectStatusText(plan);
    if (!noticeHeld() && waitingNotices_.empty()) {
        noticeShownAt_.reset();
        devices_.showStatusText(planStatus_);
    }
}

bool ProjectHelper::noticeHeld() const {
    return noticeShownAt_ && clock_.nowMs() - *noticeShownAt_ < kNoticeHoldMs;
}

void ProjectHelper::tellNotice(const QString& text) {
    tellNoticeOf(running_, text, text);
}

void ProjectHelper::tellStepNotice(const QString& reason) {
    tellStepNoticeOf(running_, reason);
}

void ProjectHelper::tellStepNoticeOf(const std::shared_ptr<PlanRun>& run, const QString& reason) {
    tellNoticeOf(run, reason, run ? planStepNoticeText(run->caption, reason) : reason);
}

void ProjectHelper::tellNoticeOf(const std::shared_ptr<PlanRun>& run, const QString& reason,
                                 const QString& shown) {
    devices_.logPlanNotice(shown);
    // The plan's caller hears each reason once, however many of its steps failed alike.
    if (run && !run->failures.contains(reason))
        run->failures << reason;
    if (waitingNotices_.size() >= kMaxWaitingNotices)
        waitingNotices_.pop_front();  // in the operation log all the same
    waitingNotices_.push_back(shown);
    showNextNotice();
}

void ProjectHelper::showNextNotice() {
    if (noticeHeld())
        return;
    if (!waitingNotices_.empty()) {
        devices_.showStatusText(waitingNotices_.front());
        waitingNotices_.pop_front();
        noticeShownAt_ = clock_.nowMs();
        return;
    }
    // Every notice had its time: the latest plan's status comes back.
    if (std::exchange(noticeShownAt_, std::nullopt) && !planStatus_.isEmpty())
        devices_.showStatusText(planStatus_);
}

void ProjectHelper::userSwitched() {
    waitingNotices_.clear();
    noticeShownAt_.reset();
    planStatus_.clear();
    devices_.showStatusText(QString());
    const ProjectItem* current = currentProject();
    if (current && !current->isGroup() && !mayCall(static_cast<const Project&>(*current)))
        setCurrentGuid(QString());
}

std::function<void(bool)> ProjectHelper::switchOutcome() {
    // The plan goes on without waiting; an input that did not take its source is told when
    // that is known, under the plan that handed it over (another may be under way by then).
    return [self = QPointer<ProjectHelper>(this), run = running_](bool took) {
        if (!took && self)
            self->tellStepNoticeOf(run, stepUnansweredText());
    };
}

void ProjectHelper::runStep(ProjectItem& step, const QString& planCaption, StepDone done) {
    if (!step.numbersInRange()) {
        tellStepNotice(stepOutOfRangeText(step.caption()));
        done();
        return;
    }
    switch (step.kind()) {
        case StepKind::Ctrl:
            if (step.sceneId() > 0) {
                // The next step starts once the wall shows the scene (or the recall failed:
                // then the status line no longer shows the plan as run).
                QPointer<ProjectHelper> self(this);
                devices_.recallControllerScene(
                    step.sceneId(), step.monId(),
                    [self, planCaption, sceneId = step.sceneId(),
                     done = std::move(done)](PlanDevices::SceneRecall recall) {
                        if (recall != PlanDevices::SceneRecall::Recalled && self)
                            self->tellNotice(recall == PlanDevices::SceneRecall::Unanswered
                                                 ? sceneUnansweredText(planCaption, sceneId)
                                                 : sceneNotRecalledText(planCaption, sceneId));
                        done();
                    });
                return;
            }
            break;
        case StepKind::LargeScrScene:
            if (step.sceneId() > 0) {
                // Not queued, or queued and not gone out: told; the step ends once it went.
                auto shared = std::make_shared<StepDone>(std::move(done));
                QPointer<ProjectHelper> self(this);
                if (!devices_.recallLargeScreenScene(step.sceneId(), step.monId(),
                                                     [self, shared](bool sent) {
                                                         if (!self)
                                                             return;
                                                         if (!sent)
                                                             self->tellStepNotice(
                                                                 stepUnansweredText());
                                                         (*shared)();
                                                     })) {
                    tellStepNotice(stepUnansweredText());
                    (*shared)();
                }
                return;
            }
            break;
        case StepKind::DecoderMode:
            runDecoderModes(step);
            break;
        case StepKind::Decoder:
            runDecoderSources(step);
            break;
        case StepKind::VNC:
            runVNCSources(step);
            break;
        case StepKind::Matrix:
            runMatrixRoutes(step, std::move(done));
            return;
        case StepKind::MatrixGroup:
        case StepKind::MatrixCycleGroup:
            runMatrixCommands(step, std::move(done));
            return;
        case StepKind::Custom:
            runCustomCommands(step, std::move(done));
            return;
        case StepKind::MatrixCycle:  // runs from the timer while the plan is current
        case StepKind::Plan:
        case StepKind::Group:
            break;
    }
    done();
}

void ProjectHelper::runDecoderModes(const ProjectItem& step) {
    modeChannels_.reset();
    for (const QString& line : step.cmds()) {
        const QStringList f = splitCommaText(line);
        if (f.size() != 2)
            continue;
        const int channel = fieldNumber(f, 0, -1);
        const int mode = fieldNumber(f, 1, 0);
        const std::optional<PlanChannel> input = devices_.findChannel(channel, 0);
        if (!input || !(input->netDecoderKind || input->strmMediaMapped))
            continue;
        if (mode < 0 || mode >= kDecoderModeCount)
            continue;
        if (input->netDecoderKind && channel >= 0 && channel <= 255)
            modeChannels_.set(size_t(channel));
        if (!devices_.setDecoderWorkMode(channel, mode))
            tellStepNotice(stepUnansweredText());
    }
}

void ProjectHelper::runDecoderSources(const ProjectItem& step) {
    for (const QString& line : step.cmds()) {
        const QStringList f = splitCommaText(line);
        if (f.size() != 3 || !devices_.decoderSourceExists(f[0]))
            continue;
        const int channel = fieldNumber(f, 1, -1);
        const int sub = fieldNumber(f, 2, -1);
        const std::optional<PlanChannel> input = devices_.findChannel(channel, 0);
        if (!input)
            continue;
        bool handed = true;
        if (input->decoder)
            handed = devices_.switchDecoderSource(f[0], channel, sub, switchOutcome());
        else if (input->strmMediaMapped)
            handed = devices_.switchStreamServerSource(f[0], channel, sub, switchOutcome());
        if (!handed)
            tellStepNotice(stepUnansweredText());
    }
}

void ProjectHelper::runVNCSources(const ProjectItem& step) {
    for (const QString& line : step.cmds()) {
        const QStringList f = splitCommaText(line);
        if (f.size() != 3)
            continue;
        const std::optional<QString> client = devices_.findVNCClient(f[0]);
        if (!client)
            continue;
        if (!devices_.switchVNCSource(*client, fieldNumber(f, 1, -1), fieldNumber(f, 2, -1),
                                      switchOutcome()))
            tellStepNotice(stepUnansweredText());
    }
}

void ProjectHelper::sendAll(const CmdList& list, ComType kind, StepDone done,
                            std::function<void()> sent, std::vector<std::pair<int, int>> routes) {
    if (list.count() == 0) {
        if (done)
            done();
        return;
    }
    QByteArrayList commands;
    for (int i = 0; i < list.count(); ++i)
        commands << list.getCmd(i);
    // A device that did not answer is told on the status line; the plan goes on.
    QPointer<ProjectHelper> self(this);
    const QString step = running_ ? running_->stepCaption : QString();
    auto told = [self, done = std::move(done), sent = std::move(sent), step,
                 device = comTypeToStr(kind)](PlanDevices::DeviceSend outcome) {
        const bool all = outcome == PlanDevices::DeviceSend::Done;
        if (self && !all)
            self->tellStepNotice(outcome == PlanDevices::DeviceSend::NotSent
                                     ? stepNotSentText(step, device)
                                     : stepNoAnswerText(step, device));
        if (self && all && sent)
            sent();
        if (done)
            done();
    };
    if (routes.empty())
        devices_.sendDeviceCommands(commands, kind, this, std::move(told));
    else
        devices_.sendSwitchCommands(commands, kind, std::move(routes), this, std::move(told));
}

void ProjectHelper::sendBuilt(const MatrixResult& built, const CmdList& list, ComType kind,
                              StepDone done, std::function<void()> sent,
                              std::vector<std::pair<int, int>> routes) {
    if (!built.ok()) {
        debugLog(QStringLiteral("Plans"), built.error);
        if (done)
            done();
        return;
    }
    sendAll(list, kind, std::move(done), std::move(sent), std::move(routes));
}

matrix::MatrixDriver* ProjectHelper::usableMatrix(ComType kind) const {
    if (!isMatrixLink(kind) || !devices_.isDeviceEnabled(kind))
        return nullptr;
    return devices_.matrixDriver(kind);
}

void ProjectHelper::switchRoute(ComType kind, int input, int output, StepDone done) {
    matrix::MatrixDriver* driver = devices_.matrixDriver(kind);
    if (!driver) {
        if (done)
            done();
        return;
    }
    const MatrixSet set = devices_.matrixSettings(kind);
    // A scripted protocol builds off the window's thread and answers later, in order. The
    // route is recorded once its commands went out.
    driver->addSwitchCmdsLater(
        set.devAddr, matrixSignalKind(kind),
        MatrixRoute{input + set.comSet.portStart, 0, output, 1}, this,
        [this, kind, input, output, done = std::move(done)](const MatrixResult& r,
                                                           const CmdList& list) {
            sendBuilt(
                r, list, kind, done,
                [this, kind, input, output] { devices_.recordMatrixRoute(kind, input, output); },
                {{input, output}});
        });
}

void ProjectHelper::runMatrixRoutes(const ProjectItem& step, StepDone done) {
    const ComType kind = step.comType();
    matrix::MatrixDriver* driver = usableMatrix(kind);
    if (!driver) {
        done();
        return;
    }
    std::vector<int> inputs;
    std::vector<int> outputs;
    for (const QString& line : step.cmds()) {
        const int input = strToIntDef(nameOf(line), 0);
        const int output = strToIntDef(valueOf(line), 0);
        if (input >= 1 && output >= 1) {
            inputs.push_back(input);
            outputs.push_back(output);
        }
    }
    const int n = int(inputs.size());
    const int max = driver->getMaxSwitchsPerCmd();
    // The step completes once every route's commands went out.
    const std::shared_ptr<StepTally> tally = stepTally(std::move(done));
    if (max <= 1) {
        for (int k = 0; k < n; ++k)
            switchRoute(kind, inputs[size_t(k)], outputs[size_t(k)], tally->add());
        tally->close();
        return;
    }
    const MatrixSet set = devices_.matrixSettings(kind);
    std::vector<int> raised = inputs;
    for (int& input : raised)
        input += set.comSet.portStart;
    for (int first = 0; first < n; first += max) {
        const int last = std::min(first + max - 1, n - 1);
        // The routes of a command are recorded once it went out.
        std::vector<std::pair<int, int>> routes;
        for (int k = first; k <= last; ++k)
            routes.emplace_back(inputs[size_t(k)], outputs[size_t(k)]);
        driver->addMultiSwitchCmdsLater(
            set.devAddr, matrixSignalKind(kind), raised, outputs, first, last, this,
            [this, kind, then = tally->add(), routes = std::move(routes)](const MatrixResult& r,
                                                                         const CmdList& list) {
                sendBuilt(
                    r, list, kind, then,
                    [this, kind, routes] {
                        for (const auto& [input, output] : routes)
                            devices_.recordMatrixRoute(kind, input, output);
                    },
                    routes);
            });
    }
    tally->close();
}

void ProjectHelper::runMatrixCommands(const ProjectItem& step, StepDone done) {
    const ComType kind = step.comType();
    matrix::MatrixDriver* driver = usableMatrix(kind);
    if (!driver) {
        done();
        return;
    }
    const MatrixSet set = devices_.matrixSettings(kind);
    const quint8 signal = matrixSignalKind(kind);
    if (step.kind() == StepKind::MatrixGroup) {
        if (!driver->supportsScene()) {
            done();
            return;
        }
        driver->addCallSceneCmdsLater(
            set.devAddr, quint8(step.sceneId()), signal, this,
            [this, kind, done = std::move(done)](const MatrixResult& r, const CmdList& list) {
                sendBuilt(r, list, kind, done);
            });
        return;
    }
    if (!driver->supportsCycleGroup()) {
        done();
        return;
    }
    CmdList list;
    const MatrixResult r = driver->addCycleGroupCmds(set.devAddr, quint8(step.sceneId()),
                                                     quint8(step.monId()), signal, list);
    sendBuilt(r, list, kind, std::move(done));
}

void ProjectHelper::runCustomCommands(const ProjectItem& step, StepDone done) {
    const ComType kind = step.comType();
    if (!devices_.isDeviceEnabled(kind)) {
        done();
        return;
    }
    if (isWallDevice(toIndex(kind))) {
        // A wall without its controller, lines that could not be queued and lines that did
        // not go out are told; the step ends once they went out.
        auto shared = std::make_shared<StepDone>(std::move(done));
        QPointer<ProjectHelper> self(this);
        const std::optional<bool> queued =
            devices_.sendDisplayWallLines(kind, step.cmds(), [self, shared](bool sent) {
                if (!self)
                    return;
                if (!sent)
                    self->tellStepNotice(stepUnansweredText());
                (*shared)();
            });
        if (queued != std::optional<bool>(true)) {
            tellStepNotice(stepUnansweredText());
            (*shared)();
        }
        return;
    }
    CmdList list;
    for (const QString& line : step.cmds()) {
        const QByteArray bytes = parseCmdText(line.trimmed());
        if (!bytes.isEmpty())
            list.add(bytes);
    }
    // Typed lines to a matrix follow the commands its driver is still building.
    if (matrix::MatrixDriver* driver = isMatrixLink(kind) ? devices_.matrixDriver(kind) : nullptr) {
        driver->afterCommandsBuilt(
            this, [this, list, kind, done = std::move(done)] { sendAll(list, kind, done); });
        return;
    }
    sendAll(list, kind, std::move(done));
}

// --- Timer entries -------------------------------------------------------------------------

void ProjectHelper::tick(bool planCycling) {
    showNextNotice();
    doMatrixCycle();
    doTimedCall();
    if (planCycling)
        doProjectCycle();
}

void ProjectHelper::doProjectCycle() {
    if (busy_ || projects_.empty())
        return;
    const int n = int(projects_.size());
    const ProjectItem* current = currentProject();
    double interval = root_->callInterval;
    // Without a current plan in the list (none yet, or a user switch dropped it) every plan
    // is a candidate, from the first on.
    int b = n - 1;
    int candidates = n;
    if (current) {
        const int at = current->isGroup() ? -1 : indexOf(static_cast<const Project*>(current));
        if (at >= 0) {
            b = at;
            candidates = n - 1;
        }
        const double own = static_cast<const Project&>(*current).callInterval;
        if (own > 0)
            interval = own;
    }
    const qint64 dwell = std::max(kMinPlanDwellMs, msOf(interval));
    if (lastCallTick_ && clock_.nowMs() - *lastCallTick_ < dwell)
        return;
    // The next cycled plan after the current one that the user may run; the current one is
    // never run again by cycling.
    int found = -1;
    for (int k = 1; k <= candidates; ++k) {
        const int i = (b + k) % n;
        const Project& p = *projects_[size_t(i)];
        if (p.callByCycle && mayCall(p)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    Project& next = *projects_[size_t(found)];
    if (callProject(next) != CallResult::Ran || !preloadNext_)
        return;
    for (int k = 1; k <= n; ++k) {
        const Project& p = *projects_[size_t((found + k) % n)];
        if (p.callByCycle && mayCall(p)) {
            preloadDecoderSources(p);
            break;
        }
    }
}

std::optional<qint64> ProjectHelper::timedCallDue(const Project& p, const DailyMemory& m, int now,
                                                const QDate& today) {
    if (!m.lastCheckMs)
        return std::nullopt;
    // On a later day every time of the new day up to now has passed (so that a call at 00:00
    // fires too); on the same day the times since the last check; after the clock was put
    // back (an earlier day or time) none.
    int last = *m.lastCheckMs;
    if (today > m.lastCheckDate)
        last = -1;
    else if (today < m.lastCheckDate || last > now)
        last = now;
    const qint64 at = msOf(p.callTime);
    // Once per calendar day and call time, however the clock moves.
    const bool calledToday = m.lastCall && m.lastCall->atMs == at && m.lastCall->date >= today;
    if (p.callByTime && last < at && now >= at && !calledToday)
        return at;
    return std::nullopt;
}

void ProjectHelper::doTimedCall() {
    if (busy_ || projects_.empty())
        return;
    const int now = msOfDay(clock_.timeOfDay());
    const QDate today = clock_.today();
    // Plans may not go while this runs: callProject only switches devices.
    const std::vector<Project*> plans = projects_;
    // When the times of several plans came at one check (the clock was put forward, or the
    // console was held), only the plans of the latest time run: the earlier ones would only
    // be replaced on the wall at once. Each one left out is told.
    std::optional<qint64> latestDue;
    const Project* latestPlan = nullptr;
    for (const Project* p : plans) {
        const std::optional<qint64> due = timedCallDue(*p, dailyMemory(*p), now, today);
        if (due && (!latestDue || *due > *latestDue)) {
            latestDue = due;
            latestPlan = p;
        }
    }
    // A plan whose time came on the day of the last check, while the runner stayed busy until
    // that day ended, is told as skipped (once: the check or the call that follows moves on).
    const auto tellSkippedThatDay = [this, &today](const Project& p, const DailyMemory& m) {
        const qint64 at = msOf(p.callTime);
        const bool calledThatDay =
            m.lastCall && m.lastCall->atMs == at && m.lastCall->date >= m.lastCheckDate;
        if (today > m.lastCheckDate && p.callByTime && *m.lastCheckMs < at && !calledThatDay)
            tellNotice(timedPlanSkippedText(p.shownCaption()));
    };
    // All of them now, before a call keeps the runner busy: an earlier one must not run at a
    // later check once the latest has run.
    for (const Project* p : plans) {
        DailyMemory& m = dailyMemory(*p);
        const std::optional<qint64> due = timedCallDue(*p, m, now, today);
        if (due && *due < *latestDue) {
            tellSkippedThatDay(*p, m);
            m.lastCall = DailyMemory::Call{today, *due};
            tellNotice(timedPlanOvertakenText(p->shownCaption(), latestPlan->shownCaption()));
        }
    }
    for (Project* p : plans) {
        // A plan called here that is still under way keeps the runner busy: the plans after
        // it keep their last check, so one due meanwhile runs at the first check after the
        // runner is free again.
        if (busy_)
            break;
        DailyMemory& m = dailyMemory(*p);
        if (!m.lastCheckMs) {
            // The first check only notes the time: a plan made or loaded after its time
            // waits for the next day.
            m.lastCheckMs = now;
            m.lastCheckDate = today;
            continue;
        }
        tellSkippedThatDay(*p, m);
        if (const std::optional<qint64> due = timedCallDue(*p, m, now, today)) {
            m.lastCall = DailyMemory::Call{today, *due};
            callProject(*p);
        }
        m.lastCheckMs = now;
        m.lastCheckDate = today;
    }
}

ProjectHelper::DailyMemory& ProjectHelper::dailyMemory(const Project& plan) {
    return dailyMemory_[plan.guid().toUpper()];
}

void ProjectHelper::doMatrixCycle() {
    if (busy_)
        return;
    ProjectItem* current = currentProject();
    if (!current || current->isGroup())
        return;
    // Busy until the routes switched went out.
    beginBusy(false);
    QPointer<ProjectHelper> self(this);
    const std::shared_ptr<StepTally> tally = stepTally([self] {
        if (self)
            self->endBusy(false);
    });
    for (const auto& step : static_cast<Project&>(*current).items()) {
        if (step->kind() == StepKind::MatrixCycle && step->enabled())
            runMatrixCycle(static_cast<ProjectMatrixCycleItem&>(*step), tally->add());
    }
    tally->close();
}

void ProjectHelper::runMatrixCycle(ProjectMatrixCycleItem& step, std::function<void()> done) {
    const std::shared_ptr<StepTally> tally = stepTally(std::move(done));
    const auto closeTally = qScopeGuard([&tally] { tally->close(); });
    MatrixCycleGroupData& d = step.group();
    const qint64 t = msOfDay(clock_.timeOfDay());
    const qint64 start = msOf(d.startTime);
    const qint64 end = msOf(d.endTime);
    const bool inWindow = start < end ? (t >= start && t <= end) : (t >= start || t <= end);
    if (!inWindow)
        return;
    MatrixCycleGroup& list = d.autoMode ? d.autoList : d.group;
    for (int i = 0; i < list.count(); ++i) {
        MatrixCycleItem& item = list[i];
        if (!item.enabled || item.inputList.isEmpty() || !isMatrixLink(item.matrix) ||
            !devices_.matrixDriver(item.matrix))
            continue;
        const double interval = item.interval != 0 ? item.interval : d.defaultInterval;
        const qint64 dwell = std::max(kMinMatrixDwellMs, msOf(interval));
        const qint64 now = clock_.nowMs();
        if (item.lastTick && now - *item.lastTick < dwell)
            continue;
        const int length = int(item.inputList.size());
        const auto nextInput = [&item, length] {
            const int index = ((item.position % length) + length) % length;
            item.position = index + 1;
            return item.inputList[index];
        };
        if (d.autoMode) {
            for (const PlanChannel& c : devices_.channels()) {
                if (!hasMatrixKind(c, item.matrix))
                    continue;
                const int input = nextInput();
                if (input > 0 && c.matrixPort > 0)
                    switchRoute(item.matrix, input, c.matrixPort, tally->add());
            }
            item.lastTick = now;
        } else {
            const int input = nextInput();
            item.lastTick = now;
            if (input > 0 && item.output > 0)
                switchRoute(item.matrix, input, item.output, tally->add());
        }
    }
}

void ProjectHelper::preloadDecoderSources(const Project& plan) {
    // Over all decoder steps of the plan: channels 0..255 it touches, and per decoder
    // channel 1..1024 in a split mode the sub-inputs it fills (with the mode's count).
    std::bitset<256> touched;
    std::map<int, std::pair<int, std::bitset<kMaxSubInput + 1>>> subInputs;
    for (const auto& step : plan.items()) {
        if (step->kind() != StepKind::Decoder || !step->enabled())
            continue;
        for (const QString& line : step->cmds()) {
            const QStringList f = splitCommaText(line);
            if (f.size() != 3 || !devices_.decoderSourceExists(f[0]))
                continue;
            const int channel = fieldNumber(f, 1, -1);
            const int sub = fieldNumber(f, 2, -1);
            if (channel >= 0 && channel <= 255)
                touched.set(size_t(channel));
            const std::optional<PlanChannel> input = devices_.findChannel(channel, 0);
            if (!input || !input->decoder || sub < 0 || sub > kMaxSubInput)
                continue;
            if (input->mode != 0 && channel >= 1 && channel <= kMaxPreloadChannel) {
                auto& [count, filled] = subInputs[channel];
                count = subInputCount(input->mode);
                filled.set(size_t(sub));
            }
            devices_.setPreConnectSource(channel, sub, f[0]);
        }
    }
    // Decoders whose mode the last mode step set and that this plan leaves alone.
    for (int channel = 0; channel < 256; ++channel) {
        if (!modeChannels_.test(size_t(channel)) || touched.test(size_t(channel)))
            continue;
        const std::optional<PlanChannel> input = devices_.findChannel(channel, 0);
        if (!input || !input->decoder)
            continue;
        const int count = subInputCount(input->mode);
        if (count == 0) {
            devices_.setPreConnectSource(channel, 0, QString());
            continue;
        }
        for (int sub = 1; sub <= count; ++sub)
            devices_.setPreConnectSource(channel, sub, QString());
    }
    // Sub-inputs of a split decoder that this plan does not fill.
    for (const auto& [channel, entry] : subInputs) {
        const auto& [count, filled] = entry;
        for (int sub = 1; sub <= count; ++sub) {
            if (!filled.test(size_t(sub)))
                devices_.setPreConnectSource(channel, sub, QString());
        }
    }
}

// --- Scenes ----------------------------------------------------------------------------------

Project* ProjectHelper::findProjectOfScene(int sceneId, int group) const {
    Project* found = nullptr;
    collectScenePlans(*root_, sceneId, group, found);
    return found == root_.get() ? nullptr : found;
}

SaveSceneResult ProjectHelper::saveSceneAsProject(int sceneId, int group, const QString& name,
                                                  bool permitOption, bool permittedAdmin) {
    if (busy_ || sceneId < 1 || sceneId > 255 || group < 0 || group > 3)
        return SaveSceneResult::Failed;
    if (Project* old = findProjectOfScene(sceneId, group)) {
        if (!askYesNo(replaceScenePlanQuestion(sceneId)))
            return SaveSceneResult::Kept;
        old->project()->remove(old);
    }
    auto plan = std::make_unique<Project>();
    plan->setCaption(name);
    if (name == u"_")
        plan->setSceneId(sceneId);
    plan->callByCycle = true;
    if (permitOption)
        plan->user = QString::fromUtf16(permittedAdmin ? kUserAdmin : kUserSuper);
    auto& ctrl = plan->add<ProjectCtrlItem>();
    ctrl.setSceneId(sceneId);
    ctrl.setMonId(group);

    const std::vector<PlanChannel> windows = devices_.wallWindowInputs();
    // Matrix routes feeding the windows' inputs, first matrix of each signal kind.
    for (ComType k : {ComType::ctMatrixVga, ComType::ctMatrixVideo, ComType::ctMatrixDVI,
                      ComType::ctMatrixHDMI, ComType::ctMatrixSDI}) {
        if (!devices_.isDeviceEnabled(k))
            continue;
        QStringList lines;
        for (const PlanChannel& c : windows) {
            if (c.matrixInput != 0 && hasMatrixKind(c, k))
                appendOnce(lines, QStringLiteral("%1=%2").arg(c.matrixInput).arg(c.matrixPort));
        }
        if (lines.isEmpty())
            continue;
        auto& routes = plan->add<ProjectMatrixItem>();
        routes.setComType(k);
        routes.setCaption(routes.defaultCaption() + QStringLiteral(" - ") + comTypeToStr(k));
        routes.setCmds(lines);
    }

    const OEMConfig& edition = getOEMConfig();
    if (edition.supportDecoder && devices_.hasDecoderInputs()) {
        QStringList modeLines;
        QStringList sourceLines;
        const std::vector<PlanChannel> all = devices_.channels();
        const auto addSource = [&sourceLines](const PlanChannel& c) {
            if (!c.sourceId.isEmpty())
                appendOnce(
                    sourceLines,
                    QStringLiteral("%1,%2,%3").arg(c.sourceId).arg(c.channel).arg(c.subChannel));
        };
        for (const PlanChannel& w : windows) {
            if (!w.decoder)
                continue;
            // The decoder's mode is its main entry's (a sub-input keeps none of its own).
            int mode = w.mode;
            if (w.subChannel > 0) {
                const auto main = devices_.findChannel(w.channel, 0);
                mode = main ? main->mode : 0;
            }
            if (w.subChannel > 0 || w.mode == 0) {
                addSource(w);
            } else if (w.mode >= 1 && w.mode <= 4) {
                for (int sub = 1; sub <= subInputCount(w.mode); ++sub) {
                    if (const auto s = devices_.findChannel(w.channel, sub))
                        addSource(*s);
                }
            } else {
                // Single-cycle mode: the entries listed after the input for its channel.
                auto it = std::find_if(all.begin(), all.end(), [&w](const PlanChannel& c) {
                    return c.channel == w.channel && c.subChannel == w.subChannel;
                });
                if (it != all.end()) {
                    for (++it; it != all.end() && it->channel == w.channel && it->listed; ++it)
                        addSource(*it);
                }
            }
            if (w.netDecoderKind)
                appendOnce(modeLines, QStringLiteral("%1,%2").arg(w.channel).arg(mode & 0x7F));
        }
        if (!modeLines.isEmpty())
            plan->add<ProjectDecoderModeItem>().setCmds(modeLines);
        if (!sourceLines.isEmpty())
            plan->add<ProjectDecoderItem>().setCmds(sourceLines);
    }
    if (edition.supportVNC && devices_.hasVNCInputs()) {
        QStringList lines;
        for (const PlanChannel& w : windows) {
            if (w.vnc && !w.sourceId.isEmpty())
                appendOnce(
                    lines,
                    QStringLiteral("%1,%2,%3").arg(w.sourceId).arg(w.channel).arg(w.subChannel));
        }
        if (!lines.isEmpty())
            plan->add<ProjectVNCItem>().setCmds(lines);
    }
    root_->append(std::move(plan));
    const bool saved = save();
    rebuildProjectList();
    return saved ? SaveSceneResult::Saved : SaveSceneResult::Failed;
}

int ProjectHelper::removeProjectsOfMissingScenes(int group, const std::bitset<256>& scenes) {
    if (busy_ || group < 0 || group > 3)
        return 0;
    int removed = 0;
    for (int i = root_->count() - 1; i >= 0; --i) {
        ProjectItem* item = root_->at(i);
        if (!item->isPlan())
            continue;
        for (const auto& step : static_cast<const Project&>(*item).items()) {
            if (step->kind() != StepKind::Ctrl || step->sceneId() <= 0 || step->monId() != group)
                continue;
            const int id = step->sceneId();
            if (id > 255 || !scenes.test(size_t(id))) {
                root_->remove(item);
                ++removed;
                break;
            }
        }
    }
    if (removed > 0) {
        save();
        rebuildProjectList();
    }
    return removed;
}

int ProjectHelper::removeProjectsOfScenes(int group, std::span<const int> sceneIds) {
    if (busy_)
        return 0;
    int removed = 0;
    for (int id : sceneIds) {
        if (Project* plan = findProjectOfScene(id, group); plan && plan->project()) {
            plan->project()->remove(plan);
            ++removed;
        }
    }
    if (removed > 0) {
        save();
        rebuildProjectList();
    }
    return removed;
}

// --- Search --------------------------------------------------------------------------------

Project* ProjectHelper::findProject(const QString& text, int mode, const Project* selected) const {
    const int n = int(projects_.size());
    if (text.isEmpty() || n == 0 || mode < 1 || mode > 3)
        return nullptr;
    int a = selected ? indexOf(selected) : -1;
    if (a < 0)
        a = 0;
    const int step = mode == 2 ? -1 : 1;
    int i = mode == 1 ? a : ((a + (mode == 2 ? -1 : 1)) % n + n) % n;
    for (int tested = 0; tested < n; ++tested) {
        Project* p = projects_[size_t(i)];
        if (p->shownCaption().contains(text, Qt::CaseSensitive) && mayCall(*p))
            return p;
        i = ((i + step) % n + n) % n;
        if (i == a)
            break;
    }
    return nullptr;
}

}  // namespace vx::plans

/*
 * Carries out plan steps on the main window's devices and answers what the plan dialogs ask.
 * Lookups copy the window's channel entries into plain PlanChannel values and leave placeholders
 * out. Source switches wait their turn in one shared queue, controller lines run as a chain that
 * sends one line at a time, and commands for other links go to the device manager. Outcomes come
 * back through callbacks, so a call's return value often means only that the work was handed over.
 * The optional window parts in parts_ are tested before use.
 */
#include "main/services/main_plan_devices.h"

#include "drivers/matrix/matrix_driver.h"
#include "drivers/matrix/matrix_state.h"
#include "drivers/panels/display_walls.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "main/capture/capture_clients.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/oplog/operation_log_texts.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/main_window.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_display_walls.h"
#include "main/shell/window_matrices.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_list_model.h"
#include "scenes/scene_operations.h"
#include "wall/wnd_mgr.h"

#include "foundation/device/window_commands.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace vx {

// Only wall kind 0 has several groups: ctLargeScr3 gives {0, 2}, while ctLargeLeft gives {1, 0},
// as the other kinds appear in group 0 alone. Callers pass the pair straight to walls().control(),
// so the numbering here has to match the one used there.
std::optional<std::pair<int, int>> displayWallOfLink(ComType link) {
    switch (link) {
        case ComType::ctLargeScr:
            return std::pair{0, 0};
        case ComType::ctLargeLeft:
            return std::pair{1, 0};
        case ComType::ctLargeRight:
            return std::pair{2, 0};
        case ComType::ctLargeTop:
            return std::pair{3, 0};
        case ComType::ctLargeBottom:
            return std::pair{4, 0};
        case ComType::ctLargeScr2:
            return std::pair{0, 1};
        case ComType::ctLargeScr3:
            return std::pair{0, 2};
        case ComType::ctLargeScr4:
            return std::pair{0, 3};
        default:
            return std::nullopt;
    }
}

// The kinds are tested in turn: controller, matrix, display wall. A link that is none of them gets
// no wall from displayWallOfLink and so counts as disabled.
bool MainPlanDevices::deviceEnabled(ComType kind) const {
    if (kind == ComType::ctCtrl)
        return !getOEMConfig().channelVersion;
    // The check gets a way to read the settings of any matrix kind, since one matrix's validity
    // can depend on its partner's settings.
    if (matrix::isMatrixKind(kind))
        return matrix::isMatrixEnabled([](ComType k) { return getIniSetting().matrix(k); }, kind);
    const std::optional<std::pair<int, int>> wall = displayWallOfLink(kind);
    if (!wall || !parts_.displayWalls)
        return false;
    const LargeControl* c = parts_.displayWalls->walls().control(wall->first, wall->second);
    return c && c->protocol();
}

// --- Scenes --------------------------------------------------------------------------------

void MainPlanDevices::recallControllerScene(int sceneId, int group,
                                            std::function<void(SceneRecall)> done) {
    // Without scene operations the refusal is reported inside this call, so `done` must be ready
    // to run before the method returns.
    if (!parts_.scenes) {
        done(SceneRecall::NotRecalled);
        return;
    }
    // `done` hears of a refusal at once, of a read once it ended.
    parts_.scenes->operations().recallScene(
        sceneId, group, false, [done = std::move(done)](SceneRecallResult r) {
            // Only Done and NoReply keep a meaning of their own; any other result is told as
            // NotRecalled.
            done(r == SceneRecallResult::Done      ? SceneRecall::Recalled
                 : r == SceneRecallResult::NoReply ? SceneRecall::Unanswered
                                                   : SceneRecall::NotRecalled);
        });
}

// Without the scene part this returns false and drops `sent` without calling it.
bool MainPlanDevices::recallLargeScreenScene(int sceneId, int group,
                                             std::function<void(bool)> sent) {
    return parts_.scenes && parts_.scenes->recallLargeScreenScene(sceneId, group, std::move(sent));
}

// A missing scene part restricts nothing: every group may be operated.
bool MainPlanDevices::mayOperateGroup(int group) const {
    return !parts_.scenes || parts_.scenes->isGroupValid(group);
}

// The fallback 0xF has its four low bits set, one for each of the groups 0 to 3.
int MainPlanDevices::wallGroupsPresent() const {
    return parts_.scenes ? parts_.scenes->wallGroupsPresent() : 0xF;
}

// --- Inputs --------------------------------------------------------------------------------

plans::PlanChannel MainPlanDevices::describe(const ChannelData& e) const {
    plans::PlanChannel c;
    c.channel = e.channel;
    c.subChannel = e.subChannel;
    c.decoder = e.isDecoder();
    c.netDecoderKind = e.isNetDecoder();
    c.vnc = e.isVNC();
    c.strmMediaMapped = e.isStrmMediaMapped();
    c.listed = e.hasNode();
    c.mode = int(e.getDecoderMode());
    c.sourceId = e.getInMapIDStr();
    c.matrixInput = e.inMapInput;
    c.name = e.getDisplayName();
    // Without wall operations there is no search, and matrixKinds and matrixPort keep their
    // defaults.
    if (parts_.wallOps) {
        const FreeInputSearch search = parts_.wallOps->search();
        // Bit k of matrixKinds stands for the ComType with index k: an input on the kinds with
        // indexes 3 and 5 would get 0x28. The loop relies on the matrix kinds lying next to each
        // other in the enum, from ctMatrixVga to ctMatrixAudio, both included.
        for (int k = toIndex(ComType::ctMatrixVga); k <= toIndex(ComType::ctMatrixAudio); ++k) {
            if (search.isMatrixChannel(ComType(k), &e))
                c.matrixKinds |= 1u << k;
        }
        c.matrixPort = search.matrixOutputPort(e);
    }
    return c;
}

// A placeholder counts as no channel, as in channels() and wallWindowInputs(), so plans get the
// same answer from each lookup.
std::optional<plans::PlanChannel> MainPlanDevices::findChannel(int channel, int subChannel) const {
    const ChannelData* e = window_.context().channels().findChannel(channel, subChannel);
    if (!e || e->isPlaceholder())
        return std::nullopt;
    return describe(*e);
}

std::vector<plans::PlanChannel> MainPlanDevices::channels() const {
    std::vector<plans::PlanChannel> out;
    const ChannelList& list = window_.context().channels();
    for (const auto& e : list.channels()) {
        if (!e->isPlaceholder())
            out.push_back(describe(*e));
    }
    return out;
}

// The list follows the canvas's window order and is not freed of duplicates: an input found for
// two windows is listed twice. It is empty when there is no canvas.
std::vector<plans::PlanChannel> MainPlanDevices::wallWindowInputs() const {
    std::vector<plans::PlanChannel> out;
    const WndMgr* canvas = window_.currentCanvas();
    if (!canvas)
        return out;
    const ChannelList& list = window_.context().channels();
    for (int i = 0; i < canvas->getWndCount(); ++i) {
        const ChannelData* e = list.getWndChannel(canvas->getWnd(i), false);
        if (e && !e->isPlaceholder())
            out.push_back(describe(*e));
    }
    return out;
}

bool MainPlanDevices::hasDecoderInputs() const {
    return window_.context().channels().decoderInputsPresent;
}

bool MainPlanDevices::hasVNCInputs() const {
    return window_.context().channels().vncInputsPresent;
}

// --- Network sources -----------------------------------------------------------------------

bool MainPlanDevices::decoderSourceExists(const QString& id) const {
    return window_.context().services().decoderSources->findSource(id).has_value();
}

// The mode belongs to the input's main entry, sub-channel 0. True means that the change was handed
// to the decoder part, not that a device confirmed it.
bool MainPlanDevices::setDecoderWorkMode(int channel, int mode) {
    ChannelData* e = window_.context().channels().findChannel(channel, 0);
    // The range is checked before the cast to WndMode below; valid modes run from 0 to kModeCount
    // - 1.
    if (!parts_.decoders || !e || e->isPlaceholder() || mode < 0 || mode >= ChannelData::kModeCount)
        return false;
    parts_.decoders->setDecoderWorkMode(e, WndMode(mode), true);
    return true;
}

// The switches go out without waiting (a card answers on the card worker), each once the one
// before it answered; a switch handed over counts as done (the plan runner goes on without
// waiting), and its outcome is reported when it came.
bool MainPlanDevices::switchDecoderSource(const QString& id, int channel, int subChannel,
                                          std::function<void(bool)> outcome) {
    MainServices* services = &window_.context().services();
    // The task may run after this method has returned, so it holds its own copies of the arguments
    // and looks up sourceSwitching only when its turn comes.
    switches_.add([services, id, channel, subChannel,
                   outcome = std::move(outcome)](std::function<void(bool)> done) {
        // The false is showErrors: a failing plan switch opens no box, and the failure is told
        // through `outcome` alone.
        services->sourceSwitching->switchDecSourceLater(
            id, channel, false, subChannel, [done = std::move(done), outcome](bool ok) {
                // `done` releases the queue for the next switch and must be called on success and
                // failure alike; the caller's `outcome` is optional and comes second.
                done(ok);
                if (outcome)
                    outcome(ok);
            });
    });
    return true;
}

// This switch does not pass through switches_, so it keeps no order with the queued ones. Without
// the decoder part it returns false and `outcome` is never called.
bool MainPlanDevices::switchStreamServerSource(const QString& id, int channel, int windowIndex,
                                               std::function<void(bool)> outcome) {
    return parts_.decoders && parts_.decoders->switchStrmServerSource(id, channel, windowIndex,
                                                                      false, std::move(outcome));
}

bool MainPlanDevices::setPreConnectSource(int channel, int subChannel, const QString& id) {
    return parts_.decoders && parts_.decoders->setPreConnectSource(channel, subChannel, id);
}

// The client's id is handed out rather than the pointer, so the caller holds nothing that points
// into the client list.
std::optional<QString> MainPlanDevices::findVNCClient(const QString& name) const {
    if (!parts_.captureClients)
        return std::nullopt;
    const VNCClient* c = parts_.captureClients->clients().findByName(name);
    return c ? std::optional<QString>(c->idStr) : std::nullopt;
}

bool MainPlanDevices::switchVNCSource(const QString& clientId, int channel, int subChannel,
                                      std::function<void(bool)> outcome) {
    MainServices* services = &window_.context().services();
    // Capture clients share the queue with decoder sources, which keeps the order of a step that
    // mixes both.
    switches_.add([services, clientId, channel, subChannel,
                   outcome = std::move(outcome)](std::function<void(bool)> done) {
        services->sourceSwitching->switchVNCSourceLater(
            clientId, channel, subChannel, [done = std::move(done), outcome](bool ok) {
                done(ok);
                if (outcome)
                    outcome(ok);
            });
    });
    return true;
}

// --- Device links --------------------------------------------------------------------------

matrix::MatrixDriver* MainPlanDevices::matrixDriver(ComType kind) const {
    // The namespace must stay: an unqualified call would find this member function and recurse.
    return matrix::matrixDriver(kind);
}

MatrixSet MainPlanDevices::matrixSettings(ComType kind) const {
    return getIniSetting().matrix(kind);
}

namespace {

// The run of a step's controller lines (see sendControllerLines).
struct ControllerLinesRun {
    QByteArrayList lines;
    // Index of the next line to send; the run is over once it reaches the number of lines.
    qsizetype next = 0;
    QPointer<QObject> receiver;
    // Tells a receiver that has been destroyed from one that was never given, as the QPointer is
    // null in both cases.
    bool guarded = false;
    // Starts true and can only fall, so a run without lines ends as fully answered.
    bool allAnswered = true;
    // Decides whether the walls are read again at the end; one line taken is enough.
    bool anyTaken = false;
    std::optional<quint64> waitingFor;  // the queued window line whose outcome is awaited
    // Cut when the run ends or is abandoned; until then the connected handler keeps the run alive.
    QMetaObject::Connection finished;
    std::function<void(bool)> done;
};

}  // namespace

// Runs as a chain: each call of the step sends one line, and that line's result calls the step
// again. A failed line does not stop the rest. For example, a window line the queue refuses
// followed by a device command that is sent leaves allAnswered false and anyTaken true, so online
// the walls are read again and `done` gets false.
void MainPlanDevices::sendControllerLines(const QByteArrayList& lines, QObject* receiver,
                                          std::function<void(bool)> done) {
    auto run = std::make_shared<ControllerLinesRun>();
    run->lines = lines;
    run->receiver = receiver;
    run->guarded = receiver != nullptr;
    run->done = std::move(done);
    DeviceMagr* magr = &magr_;
    MainScenes* scenes = parts_.scenes;
    auto step = std::make_shared<std::function<void()>>();
    // The connection gets only a weak pointer, so that it does not add to what keeps the step
    // alive; the step already holds itself.
    const std::weak_ptr<std::function<void()>> weakStep = step;
    run->finished = QObject::connect(
        magr, &DeviceMagr::frameFinished, magr, [run, weakStep](const QueuedFrameResult& r) {
            // The signal reports every queued frame, the operator's included, so only the one this
            // run waits for may move it on.
            if (!run->waitingFor || r.id != *run->waitingFor)
                return;
            // Cleared before the step runs, because the step may store the id of the next window
            // line here.
            run->waitingFor.reset();
            // Only a confirmed outcome counts as answered, while frameTaken decides separately
            // whether the walls may have changed.
            run->allAnswered = run->allAnswered && r.outcome == FrameOutcome::Confirmed;
            run->anyTaken = run->anyTaken || frameTaken(r.outcome);
            if (const auto next = weakStep.lock())
                (*next)();
        });
    *step = [run, magr, scenes, step] {
        // The step holds itself until the run ends; it lets go on a later turn, not while it
        // runs.
        const auto release = [magr, step] {
            // Emptying the function breaks the cycle of the step holding itself. Done at once, it
            // would destroy the lambda that is still executing.
            QTimer::singleShot(0, magr, [step] { *step = nullptr; });
        };
        // Checked before each line, so a receiver that goes away midway stops the lines that
        // follow, but not one already sent.
        if (run->guarded && !run->receiver) {
            QObject::disconnect(run->finished);
            release();  // nothing more goes out; nobody is told
            return;
        }
        if (run->next >= run->lines.size()) {
            QObject::disconnect(run->finished);
            // The canvas follows what the controller took (offline it shows what was sent).
            if (run->anyTaken && !magr->offlineMode() && scenes)
                scenes->readWallsAgain();
            // Taken out of the run before the call, so the run no longer owns the callback while
            // it executes.
            const auto done = std::move(run->done);
            release();
            if (done)
                done(run->allAnswered);
            return;
        }
        const QByteArray line = run->lines.at(run->next++);
        // Window lines return here and wait for frameFinished; other lines fall through and are
        // answered by their own callback.
        if (windowFrameInfo(line)) {
            run->waitingFor = magr->enqueue(line, kWindowCommandTimeoutMs);
            // No id means the line was not queued and no signal will come for it. The run goes on
            // by itself, through the event loop rather than by a nested call, so many refused
            // lines do not deepen the stack.
            if (!run->waitingFor) {
                run->allAnswered = false;
                QTimer::singleShot(0, magr, [step] {
                    if (*step)
                        (*step)();
                });
            }
            return;
        }
        // No receiver is passed on: the run checks its own at the next step, and it needs this
        // callback to get there and release itself.
        magr->sendDeviceCommandsLater({line}, ComType::ctCtrl, nullptr,
                                      [run, step](int, bool sent) {
                                          run->allAnswered = run->allAnswered && sent;
                                          run->anyTaken = run->anyTaken || sent;
                                          if (*step)
                                              (*step)();
                                      });
    };
    (*step)();
}

void MainPlanDevices::sendDeviceCommands(const QByteArrayList& commands, ComType kind,
                                         QObject* receiver, std::function<void(DeviceSend)> done) {
    // The controller path knows just two results: Done when every line was answered, otherwise
    // Unanswered, even if some lines were taken.
    if (kind == ComType::ctCtrl) {
        sendControllerLines(commands, receiver, [done = std::move(done)](bool all) {
            if (done)
                done(all ? DeviceSend::Done : DeviceSend::Unanswered);
        });
        return;
    }
    magr_.sendDeviceCommandsLater(commands, kind, receiver,
                                  [done = std::move(done)](int outcome, bool all) {
                                      if (done)
                                          done(deviceSendOf(outcome, all));
                                  });
}

void MainPlanDevices::sendSwitchCommands(const QByteArrayList& commands, ComType kind,
                                         std::vector<std::pair<int, int>> routes,
                                         QObject* receiver, std::function<void(DeviceSend)> done) {
    // Left unanswered and answered later, the routes show then (see matrixSwitchAnsweredLate).
    magr_.sendSwitchCommandsLater(commands, kind, std::move(routes), receiver,
                                  [done = std::move(done)](int outcome, bool all) {
                                      if (done)
                                          done(deviceSendOf(outcome, all));
                                  });
}

// Updates the displayed status only; nothing is sent to the matrix from here.
void MainPlanDevices::recordMatrixRoute(ComType kind, int input, int output) {
    if (parts_.matrices)
        parts_.matrices->setMatrixStatus(kind, input, output);
}

// Nothing is returned when the link has no wall in use, and `sent` is then not called; otherwise
// the value is what sendCmdLines answered.
std::optional<bool> MainPlanDevices::sendDisplayWallLines(ComType kind, const QStringList& lines,
                                                          std::function<void(bool)> sent) {
    const std::optional<std::pair<int, int>> wall = displayWallOfLink(kind);
    LargeControl* c = wall && parts_.displayWalls
                          ? parts_.displayWalls->walls().control(wall->first, wall->second)
                          : nullptr;
    if (!c || !c->protocol())
        return std::nullopt;
    return c->sendCmdLines(lines, std::move(sent));
}

// --- Operator ------------------------------------------------------------------------------

void MainPlanDevices::showStatusText(const QString& text) {
    window_.setPlanStatusText(text);
}

void MainPlanDevices::logPlanNotice(const QString& text) {
    window_.context().operationLog().addOperationLog(QString::fromLatin1(oplog::kPlan), text);
}

// Qt stacks override cursors, so each busy call needs its own restore. The counter ignores surplus
// calls: after two setBusy(true), a third setBusy(false) does nothing instead of removing a cursor
// set elsewhere.
void MainPlanDevices::setBusy(bool busy) {
    if (busy) {
        ++busyCursors_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busyCursors_ > 0) {
        --busyCursors_;
        QApplication::restoreOverrideCursor();
    }
}

// --- What the plan dialogs read ------------------------------------------------------------

bool MainPlanDevices::channelVersion() const {
    return getOEMConfig().channelVersion;
}

bool MainPlanDevices::supportDecoder() const {
    return getOEMConfig().supportDecoder;
}

bool MainPlanDevices::supportVNC() const {
    return getOEMConfig().supportVNC;
}

std::vector<plans::PlanDecoderSource> MainPlanDevices::decoderSources() const {
    std::vector<plans::PlanDecoderSource> out;
    const CatalogueSources* catalogue = decoderCatalogue(window_.context().services());
    // Catalogue positions start at 1 and include activeCount(). The null test comes first in the
    // condition, so a missing catalogue gives an empty list.
    for (int i = 1; catalogue && i <= catalogue->activeCount(); ++i) {
        if (const codecs::DecSource* s = catalogue->sourceAt(i))
            out.push_back({s->idStr(), s->dispName()});
    }
    return out;
}

std::vector<plans::PlanCaptureClient> MainPlanDevices::captureClients() const {
    std::vector<plans::PlanCaptureClient> out;
    if (parts_.captureClients) {
        for (const VNCClient& c : parts_.captureClients->clients().items())
            out.push_back({c.idStr, c.displayName()});
    }
    return out;
}

// Valid settings alone are not enough, since a matrix can be enabled while no driver object exists
// for it.
bool MainPlanDevices::isMatrixReady(ComType link) const {
    return matrix::isMatrixKind(link) && deviceEnabled(link) && matrixDriver(link) != nullptr;
}

// The panels are used without a null test, so the services must have been completed first, as
// completeWithUnavailable does.
QStringList MainPlanDevices::matrixInputNames(ComType link) const {
    return window_.context().services().matrixPanels->matrixInputNames(link);
}

// Asks the walls of kind 0 in groups 0 to 3 and stops at the first that can load scenes; the other
// wall kinds are not considered.
bool MainPlanDevices::canRecallPanelScenes() const {
    for (int group = 0; parts_.displayWalls && group < 4; ++group) {
        const LargeControl* c = parts_.displayWalls->walls().control(0, group);
        if (c && c->canLoadScene())
            return true;
    }
    return false;
}

const UserMgr& MainPlanDevices::users() const {
    return userMgr();
}

// Tree image 1 is for groups; every other index, known or not, gets image 0.
QIcon MainPlanDevices::inputImage(int index) const {
    return planTreeImage(index == plans::ProjectListModel::kGroupImage ? 1 : 0);
}

// A negative index means no image and gives an empty icon.
QIcon MainPlanDevices::buttonImage(int index) const {
    return index < 0 ? QIcon() : planButtonImage(index);
}

}  // namespace vx

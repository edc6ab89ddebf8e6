/*
 * Answers the remote control's requests out of the main window's own objects: canvases, wall
 * operations, scenes, plans, display walls and users. addRemoteControl() makes one RemoteControl
 * that two service adapters share; MainRemoteConsole then registers itself as its console and
 * withdraws when destroyed. Queries are answered at once from the current state, while the calls
 * named "Later" hand their outcome to a callback. Several of the parts given to the console may be
 * null, and methods that test for this answer as if the feature were absent.
 */
#include "main/services/remote_console.h"

#include "drivers/panels/display_walls.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/window_commands.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/users/user_mgr.h"
#include "foundation/util/off_window.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/oplog/operation_log_texts.h"
#include "main/channels/free_input_search.h"
#include "main/services/main_services.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_source_panels.h"
#include "main/sources/input_source_panels.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_runner.h"
#include "remote/remote_control.h"
#include "remote/web_page.h"
#include "scenes/scene_store.h"
#include "scenes/scene_terms.h"
#include "wall/signal_type.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QTabWidget>

#include <set>

namespace vx {
namespace {

// Shares the control with RemotePageServer and the console, so it lives until the last holder lets
// go, in whatever order they are destroyed.
class RemoteServiceStart final : public RemoteControlService {
public:
    explicit RemoteServiceStart(std::shared_ptr<remote::RemoteControl> control)
        : control_(std::move(control)) {}
    ServiceStart startWebService(int port) override {
        const remote::HttpService::Start s = control_->startService(port);
        return s.ok ? ServiceStart::started() : ServiceStart::failed(s.error);
    }

private:
    std::shared_ptr<remote::RemoteControl> control_;
};

class RemotePageServer final : public WebControlServer {
public:
    explicit RemotePageServer(std::shared_ptr<remote::RemoteControl> control)
        : control_(std::move(control)) {}
    ServiceStart setPort(int port) override { return outcome(control_->setPagePort(port)); }
    ServiceStart setActive(bool active) override { return outcome(control_->setPageActive(active)); }
    int port() const override { return control_->page().port(); }
    bool isActive() const override { return control_->page().isActive(); }
    bool showSettings(QWidget* parent) override {
        control_->showSettings(parent, userMgr().isAdmin());
        return true;  // the dialog was there (OK or Cancel)
    }

private:
    // Three outcomes come from two fields: ok is started, not ok with a text is a failure to be
    // told, and not ok without a text is no failure but a page that does not run. A start that
    // really fails therefore has to fill in its error.
    ServiceStart outcome(const remote::HttpService::Start& s) const {
        if (s.ok)
            return ServiceStart::started();
        if (!s.error.isEmpty())
            return ServiceStart::failed(s.error);
        return ServiceStart::notAvailable();  // switched off
    }
    std::shared_ptr<remote::RemoteControl> control_;
};

// Lets shownDecoderInputs() pass over inputs of other types before it looks for their windows.
bool isShownDecoderType(SignalType t) {
    return t == SignalType::DECODER || t == SignalType::DECODER2 || t == SignalType::DECODERII ||
           t == SignalType::IPH2 || t == SignalType::IPH24K;
}

}  // namespace

// The control has no console yet when this returns; it gets one when the returned pointer is
// handed to MainRemoteConsole.
std::shared_ptr<remote::RemoteControl> addRemoteControl(MainServices& services) {
    remote::PageStyle style;
    style.backBlue = getOEMConfig().htmlBackBlue;
    auto control = std::make_shared<remote::RemoteControl>(style);
    services.remoteControl = std::make_unique<RemoteServiceStart>(control);
    services.webControlServer = std::make_unique<RemotePageServer>(control);
    return control;
}

MainRemoteConsole::MainRemoteConsole(std::shared_ptr<remote::RemoteControl> control, Parts parts)
    : control_(std::move(control)), p_(parts) {
    control_->setConsole(this);
    // Callers refused, summarised, in the operation log.
    MainWindow* window = p_.window;
    // Captures the window and not this, as the log is reached through the window alone.
    control_->onRefusalLog = [window](const QString& line) {
        window->context().operationLog().addOperationLog(QString::fromLatin1(oplog::kNetwork), line);
    };
}

// The flag is lowered for source switches still under way: their callbacks hold a copy of alive_
// and leave the wall operations alone once it is false. The control may live on in the services,
// so it must lose both the log callback and its pointer to this console.
MainRemoteConsole::~MainRemoteConsole() {
    *alive_ = false;
    control_->onRefusalLog = {};
    control_->setConsole(nullptr);
}

remote::WallSize MainRemoteConsole::wallSize(int group) const {
    const WndMgr* c = p_.window->canvas(group);
    if (!c)
        return {};
    // Filled by position, so the order has to follow the members of WallSize.
    return {c->rowCount(), c->colCount(), c->combWidth(), c->combHeight()};
}

// Line spacing comes from combSpcH and column spacing from combSpcW. Both are read from the
// current canvas, whatever group a request is about, and are 0 without one.
int MainRemoteConsole::lineSpacing() const {
    const WndMgr* c = p_.window->currentCanvas();
    return c ? c->combSpcH() : 0;
}

int MainRemoteConsole::colSpacing() const {
    const WndMgr* c = p_.window->currentCanvas();
    return c ? c->combSpcW() : 0;
}

remote::LogicSize MainRemoteConsole::logicSize(int group) const {
    // The group indexes three arrays below. It is tested while still signed, because the cast to
    // size_t would turn -1 into a huge index.
    if (group < 0 || group >= IniSetting::kGroupCount)
        return {};
    const IniSetting& s = getIniSetting();
    const auto g = size_t(group);
    return {s.fullWidth[g], s.fullHeight[g], s.fullMode[g]};
}

int MainRemoteConsole::currentWallGroup() const {
    return p_.wallOps->currentGroup();
}

void MainRemoteConsole::selectWallGroup(int group) {
    QTabWidget* tabs = p_.window->wallTabs();
    // A group without a tab is ignored silently, and the tab already in front is not set again.
    if (tabs && group >= 0 && group < tabs->count() && tabs->currentIndex() != group)
        tabs->setCurrentIndex(group);
}

void MainRemoteConsole::followUserSwitch() {
    control_->service().service().followUserSwitch();
}

void MainRemoteConsole::keepValidGroup() {
    control_->service().service().keepValidGroup();
}

bool MainRemoteConsole::isGroupValid(int group) const {
    return p_.scenes->isGroupValid(group);
}

bool MainRemoteConsole::controllerHasGroups() const {
    return p_.scenes->controllerHasGroups();
}

QString MainRemoteConsole::title() const {
    return p_.window->windowTitle();
}

// The text comes from the live action, so the remote side names a button as the window does; the
// fallback serves windows without that action. The name is read as Latin-1, the fallback as
// null-terminated UTF-16.
QString MainRemoteConsole::actionText(const char* name, const char16_t* fallback) const {
    const QAction* a = p_.window->action(QLatin1String(name));
    return a ? a->text() : QString::fromUtf16(fallback);
}

QString MainRemoteConsole::wallControlCaption() const {
    return actionText("actVeltrix", u"屏幕控制");
}

QString MainRemoteConsole::openWallCaption() const {
    return actionText("actScrOpen", u"开屏");
}

QString MainRemoteConsole::closeWallCaption() const {
    return actionText("actScrClose", u"关屏");
}

std::vector<remote::InputEntry> MainRemoteConsole::remoteInputs() const {
    std::vector<remote::InputEntry> out;
    for (const ChannelData* e : p_.wallOps->channels().validChannels()) {
        out.push_back({e->channel, e->subChannel, e->getDisplayName(),
                       signalTypeName(e->signalType), e->typeIndex, e->hasNode()});
    }
    return out;
}

int MainRemoteConsole::indexOfInput(int channel, int subChannel) const {
    // Refused before the lookup, so that an entry without a channel number cannot be found by
    // accident.
    if (channel <= 0)
        return -1;
    return p_.wallOps->channels().indexOfChannel(channel, subChannel);
}

// Walks channels() where remoteInputs() walks validChannels(), so a position in one list must not
// be used in the other. The optional is always filled here: an empty list is an answer as well.
std::optional<std::vector<std::pair<int, int>>> MainRemoteConsole::inputChannels() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : p_.wallOps->channels().channels())
        out.emplace_back(e->channel, e->subChannel);
    return out;
}

bool MainRemoteConsole::renameInput(int index, const QString& name) {
    return p_.sources && p_.sources->panels().renameChannel(index, name);
}

// No value means that there are no preview cards in use, which callers can tell from an enabled
// card whose address is empty.
std::optional<QString> MainRemoteConsole::previewCardIP() const {
    if (!p_.sources)
        return std::nullopt;
    const codecs::PreviewCards& cards = p_.sources->previewCards();
    if (!cards.enabled)
        return std::nullopt;
    return cards.cardIP;
}

bool MainRemoteConsole::wallReady() const {
    // A connection that runs has not decided yet (its question may still be open, offline
    // already set while it asks).
    if (p_.connection && p_.connection->connection().connecting())
        return false;
    // Without a device manager, or offline, there is nothing to wait for and the wall counts as
    // ready; otherwise the manager has to be active.
    return !p_.magr || p_.magr->offlineMode() || p_.magr->active();
}

// The windows the controller shows as far as the console knows: a window whose command the
// controller did not confirm (marked on the canvas), or whose command still waits for its
// answer (queued is not done), is listed where the controller last reported or confirmed it,
// and not at all when it never took it.
std::vector<remote::WindowEntry> MainRemoteConsole::windows() const {
    std::vector<remote::WindowEntry> out;
    const WndMgr* c = p_.window->currentCanvas();
    if (!c)
        return out;
    std::set<int> waiting;
    bool allWaiting = false;  // the wall's windows are being closed
    // Offline no command is awaited, so only the window's own mark can make it unconfirmed.
    if (p_.magr && !p_.magr->offlineMode()) {
        // Waiting frames carry the group in the device's numbering, so the current wall group is
        // translated before the two are compared.
        const int deviceGroup =
            p_.connection ? p_.connection->connection().getDeviceGroupNo(currentWallGroup()) : 0;
        for (const QByteArray& frame : p_.magr->queue().framesWaiting()) {
            const std::optional<WindowFrameInfo> info = windowFrameInfo(frame);
            if (!info || info->group != deviceGroup)
                continue;
            // A close-all names no single window, so it puts each window of the wall in doubt,
            // also those without a waiting frame of their own.
            if (info->kind == WindowFrameKind::CloseAll)
                allWaiting = true;
            else
                waiting.insert(info->wndId);
        }
    }
    // Skipped windows leave gaps in the layers: of three windows with the second left out, the
    // others are listed with layers 1 and 3.
    for (int i = 0; i < c->getWndCount(); ++i) {
        const WndObj* w = c->getWnd(i);
        const bool unconfirmed = w->unconfirmed || allWaiting || waiting.count(w->wndId) > 0;
        if (unconfirmed && !w->heldRect)
            continue;
        // Example: window 7 is moved from left 0 to left 500 and its frame still waits. Its id is
        // in the waiting set, so it is listed at heldRect, with left 0 if that is the confirmed
        // place. Once the frame is done and the window is unmarked, wndRect gives 500.
        const Rect r = unconfirmed ? *w->heldRect : w->wndRect;
        // The layer is the window's place in the canvas's list (asked per window, it would
        // walk the list again for each).
        out.push_back({w->wndId, w->caption, w->channel, w->subChannel, r.left, r.top, r.width(),
                       r.height(), i + 1});
    }
    return out;
}

int MainRemoteConsole::openWindow(int wndId, int channel, int subChannel, int left, int top,
                                  int width, int height) {
    return p_.wallOps->openWindow(wndId, channel, subChannel, left, top, width, height);
}

bool MainRemoteConsole::closeWindow(int wndId) {
    return p_.wallOps->deleteWndById(wndId);
}

void MainRemoteConsole::closeAllWindows(int group) {
    p_.wallOps->closeAllWindows(group);
}

bool MainRemoteConsole::setWindowInput(int wndId, int channel, int subChannel) {
    WndMgr* c = p_.window->currentCanvas();
    WndObj* w = c ? c->findWnd(wndId) : nullptr;
    const ChannelData* entry = p_.wallOps->channels().findChannel(channel, subChannel);
    // Channel has to be 1 to 255 and sub-channel 0 to 255, as both are narrowed to std::uint8_t
    // below, where 256 would turn into 0. The window is not touched until all tests have passed.
    if (!w || !entry || channel <= 0 || channel > 255 || subChannel < 0 || subChannel > 255)
        return false;
    w->channel = std::uint8_t(channel);
    w->subChannel = std::uint8_t(subChannel);
    // The type has to change together with the channel, and wndMoved() comes last so that it finds
    // the window complete.
    w->wndType = entry->signalType;
    p_.wallOps->wndMoved(*w);
    return true;
}

// True means that the window was found and the change passed on, not that the controller took it.
// commandMark() and whenCommandsEnd() are there to learn that.
bool MainRemoteConsole::setWindowRect(int wndId, int left, int top, int width, int height) {
    WndMgr* c = p_.window->currentCanvas();
    WndObj* w = c ? c->findWnd(wndId) : nullptr;
    if (!w)
        return false;
    w->wndRect = Rect::fromSize(left, top, width, height);
    p_.wallOps->wndMoved(*w);
    return true;
}

bool MainRemoteConsole::setWindowLayer(int wndId, int layer) {
    WndMgr* c = p_.window->currentCanvas();
    WndObj* w = c ? c->findWnd(wndId) : nullptr;
    if (!w)
        return false;
    p_.wallOps->setWndZOrder(*w, layer);
    return true;
}

// To be taken before a batch of commands: whenCommandsEnd() then tells the batch from frames
// queued earlier. This rests on ids that grow in queue order.
quint64 MainRemoteConsole::commandMark() const {
    return p_.magr ? p_.magr->queue().lastQueuedId() : 0;
}

// Example: the mark is 10 and the commands queued frames 11 to 13, so last is 13. Results up to 10
// or above 13 are passed over, one refused frame among 11 to 13 makes the answer false, and the
// result of 13 calls done. Frames queued after this call do not prolong the wait.
void MainRemoteConsole::whenCommandsEnd(quint64 mark, std::function<void(bool)> done) {
    DeviceMagr* magr = p_.magr;
    const quint64 last = magr ? magr->queue().lastQueuedId() : mark;
    // Nothing was queued since the mark, so done runs before this function returns; callers must
    // be ready for that.
    if (last <= mark) {
        done(true);
        return;
    }
    // Every queued frame ends with one result, in queue order: the last one ends the wait.
    auto* follower = new QObject(magr);
    auto taken = std::make_shared<bool>(true);
    // The follower is the context of the connection, so deleting it ends the connection. As a
    // child of the manager it also goes when the manager does.
    QObject::connect(magr, &DeviceMagr::frameFinished, follower,
                     [follower, mark, last, taken, done = std::move(done)](
                         const QueuedFrameResult& r) mutable {
                         if (r.id <= mark || r.id > last || !done)
                             return;
                         *taken = *taken && frameTaken(r.outcome);
                         if (r.id != last)
                             return;
                         // deleteLater() because the follower's own slot is still running. done is
                         // emptied before it is called, so a result that arrives while it runs
                         // cannot call it a second time.
                         follower->deleteLater();
                         std::exchange(done, nullptr)(*taken);
                     });
}

std::vector<remote::DecoderSourceEntry> MainRemoteConsole::decoderSources() const {
    return decoderSourceList()->entries;
}

// Gives the cached list while catalogue and revision are unchanged; otherwise it copies the
// catalogue and indexes the copy, at once or on a worker. The result is shared and const, so a
// caller may keep it while a newer list takes its place here.
std::shared_ptr<const remote::DecoderSourceList> MainRemoteConsole::decoderSourceList() const {
    const MainServices& s = p_.window->context().services();
    const DecoderSources* sources = s.decoderSources.get();
    // A catalogue without a revision cannot be compared with the cached list, so its list is built
    // again at each call.
    const std::optional<std::uint64_t> revision = sources->listRevision();
    // The owner is compared as well, since another catalogue may carry the same revision number.
    if (sourceList_ && revision && sources == sourceListOwner_ && *revision == sourceListRevision_)
        return sourceList_;
    // A list being indexed for this revision comes later; meanwhile the last one serves.
    if (revision && sources == indexingOwner_ && *revision == indexingRevision_)
        return sourceList_ ? sourceList_ : std::make_shared<remote::DecoderSourceList>();
    // The entries are copied here (the catalogue is the window's); a large list is indexed on
    // a worker.
    auto list = std::make_shared<remote::DecoderSourceList>();
    const int count = sources->activeCount();
    list->entries.reserve(std::size_t(count));
    list->classes.reserve(std::size_t(count));
    // Positions in the catalogue start at 1. Entries and classes are filled in step, so one index
    // serves both; a position without a source is left out of both, and count is only their upper
    // bound.
    for (int i = 1; i <= count; ++i) {
        if (const std::optional<DecSourceInfo> info = s.sourceSwitching->decSourceAt(i)) {
            list->entries.push_back({info->idStr, info->dispName});
            list->classes.push_back(FreeInputSearch::decSourceClass(*info));
        }
    }
    constexpr int kIndexAtOnce = 8192;
    // 8192 sources are still indexed here, 8193 go to the worker. Without a revision even a large
    // list is indexed at once, because a late answer could not be matched with the catalogue it
    // was made from.
    if (count <= kIndexAtOnce || !revision) {
        list->index();
        sourceList_ = list;
        sourceListOwner_ = sources;
        sourceListRevision_ = revision.value_or(0);
        return list;
    }
    // Noted before the worker starts, so that further calls for the same revision find the request
    // and do not start another.
    indexingOwner_ = sources;
    indexingRevision_ = *revision;
    // The first function runs on the worker and captures nothing but the list. The second one
    // changes members of the console, so it has to run on the window's thread.
    runOffWindow<std::shared_ptr<const remote::DecoderSourceList>>(
        answers_.get(),
        [list] {
            list->index();
            return std::shared_ptr<const remote::DecoderSourceList>(list);
        },
        [this, owner = static_cast<const void*>(sources),
         made = *revision](std::shared_ptr<const remote::DecoderSourceList> indexed) {
            // Drops an answer that was overtaken: if revision 5 is at the worker and 6 was sent
            // after it, 5 is thrown away on arrival. The owner is kept as a bare address, for
            // comparison only.
            if (owner != indexingOwner_ || made != indexingRevision_)
                return;
            indexingOwner_ = nullptr;
            sourceList_ = std::move(indexed);
            sourceListOwner_ = owner;
            sourceListRevision_ = made;
        });
    // The worker has only been started, so the answer is the previous list, or an empty one when
    // there is none. The new list is seen by a call made after the worker's answer came in.
    return sourceList_ ? sourceList_ : std::make_shared<remote::DecoderSourceList>();
}

std::vector<QString> MainRemoteConsole::namedDecoderSources() const {
    return p_.wallOps->search().namedDecSourceIds();
}

bool MainRemoteConsole::hasDecoderSource(const QString& id) const {
    return p_.window->context().services().decoderSources->findSource(id).has_value();
}

// No value has two causes the caller cannot tell apart: the id is unknown, or no free input was
// found for the source.
std::optional<std::pair<int, int>> MainRemoteConsole::inputForDecoderSource(const QString& id) const {
    const std::optional<DecSourceInfo> source =
        p_.window->context().services().decoderSources->findSource(id);
    if (!source)
        return std::nullopt;
    const ChannelData* e = p_.wallOps->search().findFreeInputForDecSource(*source, false);
    if (!e)
        return std::nullopt;
    return std::pair<int, int>{e->channel, e->subChannel};
}

std::vector<remote::ShownInput> MainRemoteConsole::shownDecoderInputs(const QString& id) const {
    std::vector<remote::ShownInput> out;
    // An empty id means no filter, so the decoder inputs that have a window are all listed. With a
    // known source only those that can take it remain.
    const std::optional<DecSourceInfo> source =
        id.isEmpty() ? std::nullopt : p_.window->context().services().decoderSources->findSource(id);
    const FreeInputSearch search = p_.wallOps->search();
    for (const auto& e : p_.wallOps->channels().channels()) {
        if (!isShownDecoderType(e->signalType))
            continue;
        const WndObj* w = p_.wallOps->findChannelWnd(e->channel, e->subChannel);
        if (!w || (source && !search.canTakeDecSource(*e, &*source)))
            continue;
        out.push_back({e->channel, e->subChannel, w->caption});
    }
    return out;
}

bool MainRemoteConsole::decoderSourceMatchesInput(const QString& id, int channel,
                                                  int subChannel) const {
    const std::optional<DecSourceInfo> source =
        p_.window->context().services().decoderSources->findSource(id);
    const ChannelData* e = channel > 0 ? p_.wallOps->channels().findChannel(channel, subChannel) : nullptr;
    // The order of the tests matters, as the last one dereferences both the source and the input.
    return source && e && p_.wallOps->search().canTakeDecSource(*e, &*source);
}

std::optional<std::vector<std::pair<int, int>>> MainRemoteConsole::inputsTakingDecoderSource(
    const QString& id) const {
    std::vector<std::pair<int, int>> out;
    const std::optional<DecSourceInfo> source =
        p_.window->context().services().decoderSources->findSource(id);
    // An unknown id gives an empty list and not nullopt: the question is answered, no input takes
    // it.
    if (!source)
        return out;
    const FreeInputSearch search = p_.wallOps->search();
    for (const auto& e : p_.wallOps->channels().channels()) {
        if (e->channel > 0 && search.canTakeDecSource(*e, &*source))
            out.emplace_back(e->channel, e->subChannel);
    }
    return out;
}

void MainRemoteConsole::switchDecoderSourceLater(const QString& id, int channel, int subChannel,
                                                 std::function<void(bool)> done) {
    p_.window->context().services().sourceSwitching->switchDecSourceLater(
        id, channel, false, subChannel,
        [alive = alive_, wallOps = p_.wallOps, done = std::move(done)](bool switched) {
            // The flag is a shared copy, so it can still be read after the console is gone, which
            // a captured this would not allow. Captions are renewed before done runs, so that done
            // finds them up to date; done is called whether or not the switch worked.
            if (switched && *alive)
                wallOps->updateAllWndCaptions();
            done(switched);
        });
}

std::vector<remote::SceneEntry> MainRemoteConsole::scenes() const {
    std::vector<remote::SceneEntry> out;
    // Asks for the names of group 0, whatever group is current.
    for (const SceneEntry& e : p_.scenes->operations().names(0))
        out.push_back({QString::number(e.id), e.name});
    return out;
}

// The remote calls that reach the controller: the exchange runs off the window's thread and
// `done` is called on it once the scene is on the wall (or the recall or store failed; a
// failure is told in the status bar and the operation log, never in a box).
void MainRemoteConsole::recallSceneLater(int id, int group,
                                         std::function<void(remote::RecallOutcome)> done) {
    p_.scenes->operations().recallScene(
        id, group, false, [done = std::move(done)](SceneRecallResult r) {
            // Results other than Done, Busy and NoReply are folded into Failed, so a new
            // SceneRecallResult is reported as Failed until it gets a branch here.
            done(r == SceneRecallResult::Done      ? remote::RecallOutcome::Recalled
                 : r == SceneRecallResult::Busy    ? remote::RecallOutcome::Busy
                 : r == SceneRecallResult::NoReply ? remote::RecallOutcome::NoAnswer
                                                   : remote::RecallOutcome::Failed);
        });
}

void MainRemoteConsole::saveSceneLater(int id, const QString& name, int group,
                                       std::function<void(bool)> done) {
    p_.scenes->operations().saveSceneToDevice(id, name, group, false, FailureNotice::Report,
                                              std::move(done));
}

QString MainRemoteConsole::storedSceneName(const QString& name) const {
    return scene::cleanSceneName(name);
}

bool MainRemoteConsole::scenesBusy() const {
    return p_.scenes && p_.scenes->isBusy();
}

void MainRemoteConsole::recallWallSceneLater(int id, int group, std::function<void(bool)> done) {
    // The callback is needed in two places, by the recall and by the refusal below, and a moved
    // std::function could serve only one of them. It runs once as long as recallLargeScreenScene()
    // does not call back when it returns false.
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(done));
    if (!p_.scenes ||
        !p_.scenes->recallLargeScreenScene(id, group, [shared](bool sent) { (*shared)(sent); }))
        (*shared)(false);
}

bool MainRemoteConsole::plansAvailable() const {
    return p_.plans && p_.plans->available();
}

std::vector<remote::PlanEntry> MainRemoteConsole::plans() const {
    std::vector<remote::PlanEntry> out;
    if (!p_.plans)
        return out;
    // A line for the controller as a whole acts on every group it has.
    const int present = p_.scenes ? p_.scenes->wallGroupsPresent() : 0xF;
    // No plan is left out and the order is kept, because the position in this list is the index
    // that accountMayCallPlan() and runPlan() expect.
    for (const plans::Project* plan : p_.plans->helper().projects())
        out.push_back({plan->caption(), planButtonCaption(*plan), plan->user,
                       plan->wallGroups(present)});
    return out;
}

bool MainRemoteConsole::accountMayCallPlan(int index, const remote::Account& account) const {
    if (!p_.plans)
        return false;
    const std::vector<plans::Project*>& list = p_.plans->helper().projects();
    if (index < 0 || index >= int(list.size()))
        return false;
    // The plan's rule is judged for the remote account, not for the operator logged in at the
    // console. The last argument tells whether the rule is the name of a known user.
    const QString& rule = list[size_t(index)]->user;
    return plans::userRuleAdmits(rule, account.name, account.mode, userMgr().indexOf(rule) >= 0);
}

bool MainRemoteConsole::accountMayCallScene(int id, int group,
                                            const remote::Account& account) const {
    const EncryptIniFile* ini = p_.window->context().deviceData();
    if (!ini)
        return true;
    // The right is stored by group and id, so the same scene id may admit an account in one group
    // and not in another.
    const QString power = scene::readListAttrs(*ini, group, id).userPower;
    return scene::canCallScene(power, account.mode, account.name, userMgr());
}

remote::PlanRun MainRemoteConsole::runPlan(int index) {
    return runPlanLater(index, {});
}

remote::PlanRun MainRemoteConsole::runPlanLater(
    int index, std::function<void(bool ok, const QString& why)> ended) {
    if (!p_.plans)
        return remote::PlanRun::NotFound;
    plans::ProjectHelper::PlanEnded whenEnded;
    // Without a callback whenEnded stays empty. Otherwise an empty failure list means success, and
    // several failures become one text with spaces between them.
    if (ended) {
        whenEnded = [ended = std::move(ended)](const QStringList& failures) {
            ended(failures.isEmpty(), failures.join(u' '));
        };
    }
    // The return value tells how the call was received; how the plan ended comes through the
    // callback. The switch has no default, so a compiler can warn when a CallResult is added.
    switch (p_.plans->helper().callProjectAt(index, std::move(whenEnded))) {
        case plans::CallResult::Ran:
            return remote::PlanRun::Ran;
        case plans::CallResult::Busy:
            return remote::PlanRun::Busy;
        case plans::CallResult::Refused:
            return remote::PlanRun::Refused;
        case plans::CallResult::GroupRefused:
            return remote::PlanRun::GroupRefused;
        case plans::CallResult::NotFound:
            return remote::PlanRun::NotFound;
    }
    return remote::PlanRun::NotFound;
}

bool MainRemoteConsole::wallPowerAvailable(int group) const {
    return p_.displayWalls && p_.displayWalls->isAvailable(0, group);
}

void MainRemoteConsole::switchWallLater(
    bool on, int group, std::function<void(remote::WallPowerOutcome, const QString&)> done) {
    using remote::WallPowerOutcome;
    auto shared = std::make_shared<std::function<void(WallPowerOutcome, const QString&)>>(
        std::move(done));
    // False without display walls or when openCloseAll() refuses. In both cases done is called
    // below, before this function returns, with Failed and no text; otherwise the cell results
    // bring the outcome later.
    const bool started =
        p_.displayWalls &&
        p_.displayWalls->openCloseAll(0, on, group, true, [shared](const CellCommandResult& r) {
            QString why;
            const WallPowerOutcome outcome = remote::wallPowerOutcomeOf(r, &why);
            (*shared)(outcome, why);
        });
    if (!started)
        (*shared)(WallPowerOutcome::Failed, QString());
}

bool MainRemoteConsole::wallBusy(int group) const {
    // As the wall's own power command sees it.
    const LargeControl* c = p_.displayWalls ? p_.displayWalls->control(0, group) : nullptr;
    // An edition without large screens is not busy, even if a control exists for the group.
    return getOEMConfig().supportLargeScr && c && c->isBusy();
}

bool MainRemoteConsole::hasDisplayWall(int group) const {
    const LargeControl* c = p_.displayWalls ? p_.displayWalls->control(0, group) : nullptr;
    // A control alone is not enough: it also needs a protocol to count as a display wall.
    return c && c->protocol();
}

bool MainRemoteConsole::wallScenesAvailable(int group) const {
    const LargeControl* c = p_.displayWalls ? p_.displayWalls->control(0, group) : nullptr;
    return c && c->canLoadScene();
}

std::optional<remote::Account> MainRemoteConsole::account(const QString& name) const {
    const UserMgr& users = userMgr();
    const int i = users.indexOf(name);
    if (i < 0)
        return std::nullopt;
    const UserItem& u = users.UserCollection.at(i);
    return remote::Account{u.UserName, u.UserType, u.group()};
}

remote::Account MainRemoteConsole::operatorAccount() const {
    const UserMgr& users = userMgr();
    // A current group of 0 or below goes out as 15, while a positive one such as 3 stays as it is.
    return {users.CurrentUser, users.CurrentUserMode, users.CurrentGroup <= 0 ? 15 : users.CurrentGroup};
}

void followUserSwitches(WindowUiState& ui, WindowConnection& connection, MainRemoteConsole& remote) {
    // The window moves to its first group before the remote service follows the switch, so the
    // service finds the new group in place. The console is captured by reference and is not the
    // connection's context, so it must live as long as either signal can come.
    QObject::connect(&ui, &WindowUiState::userSwitched, &connection, [&connection, &remote] {
        connection.selectFirstGroup();
        remote.followUserSwitch();
    });
    QObject::connect(&connection, &WindowConnection::groupTabsUpdated, &connection,
                     [&remote] { remote.keepValidGroup(); });
}

}  // namespace vx

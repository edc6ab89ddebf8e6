/*
 * Turns canvas signals, remote requests and operator actions into changes of the wall canvases and
 * the matching commands to the controller. Moves, sizes and layers changed on a canvas reach the
 * sender through the connections made in attach(), and a deletion with notification reaches it
 * through wndDelete(), so canvases have to be attached before either works. A window the
 * controller does not know yet is removed without notification instead. Source drops and source
 * switches go to the drop object, and cell painting and previews go to the delegates. The
 * operator's window actions check the rights before they change a window.
 */
#include "main/wallops/wall_operations.h"

#include "foundation/config/oem_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_store.h"
#include "main/channels/free_input_search.h"
#include "main/connection/controller_info.h"
#include "main/connection/wall_groups.h"
#include "main/context/main_context.h"
#include "main/look/shell_texts.h"
#include "main/services/not_available.h"
#include "main/services/window_dialogs.h"
#include "main/wallops/source_panels.h"
#include "main/wallops/window_captions.h"
#include "main/wallops/window_crop.h"
#include "main/wallops/window_rules.h"
#include "wall/key_state.h"
#include "wall/wnd_mgr.h"

#include <QPointer>
#include <QRandomGenerator>
#include <climits>
#include <vector>

namespace vx {

WallOpsOptions WallOpsOptions::fromEdition(const OEMConfig& e) {
    WallOpsOptions o;
    o.alwaysCreateNewWndOnDrop = e.alwaysCreateNewWndOnDrop;
    o.wndTypeColor = e.wndTypeColor;
    o.hideCombSetup = e.hideCombSetup;
    o.useInputSrcCloseDlg = e.useInputSrcCloseDlg;
    o.supportVNC = e.supportVNC;
    o.supportDecoder = e.supportDecoder;
    // The edition's flag says the opposite, so it is turned round here.
    o.showWndInfo = !e.wndNoInfo;
    return o;
}

namespace {

// Sets a flag for a scope.
class FlagScope {
public:
    // The earlier value is put back rather than false, so a nested scope leaves the flag set until
    // the outermost one ends.
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// A new window needs a signal type: editNewWnd() discards one that still has NoType, so a source
// without a type is given DVI.
SignalType orDVI(SignalType type) {
    return type == SignalType::NoType ? SignalType::DVI : type;
}

}  // namespace

WallOperations::WallOperations(MainContext& context, ControllerChannel& controller,
                               const ControllerInfo& controllerInfo, SourcePanels& panels,
                               WallOpsOptions options, Environment environment)
    : context_(context),
      info_(controllerInfo),
      panels_(&panels),
      options_(options),
      env_(std::move(environment)),
      sender_(controller, [this]() -> OperationLogWriter& { return context_.operationLog(); }),
      presence_(context),
      clients_(context),
      drops_(std::make_unique<SourceDrop>(*this)) {
    // Hooks the caller supplied stay as they are. The four filled in here can afterwards be called
    // without a test for empty; saveLayout gets no default, so its caller has to test it.
    if (!env_.rights)
        env_.rights = [] { return currentWallRights(getOEMConfig(), userMgr()); };
    if (!env_.groupAllowed) {
        env_.groupAllowed = [this](int group) {
            GroupPermit permit;
            permit.supportGroupPermit = getOEMConfig().supportGroupPermit;
            permit.userGroupMask = userMgr().CurrentGroup;
            // Without group permits every group passes and the user's mask plays no part.
            return !permit.supportGroupPermit || vx::isGroupValid(group, info_, permit);
        };
    }
    if (!env_.ctrlHeld)
        env_.ctrlHeld = [] { return ctrlKeyDown(); };
    if (!env_.random)
        env_.random = [] { return QRandomGenerator::global()->generate(); };
}

WallOperations::~WallOperations() {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        // A canvas that has since been given another owner keeps it; the others must not hold a
        // pointer to this object after it is gone.
        if (WndMgr* c = context_.canvas(g); c && c->owner() == this)
            c->setOwner(nullptr);
    }
}

void WallOperations::attachCanvases() {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (WndMgr* c = context_.canvas(g))
            attach(*c);
    }
}

// Call this once for a canvas: a second call would connect the lambdas again, and each move,
// resize or layer change would then be sent twice.
void WallOperations::attach(WndMgr& canvas) {
    canvas.setOwner(this);
    canvas.setShowWndInfo(options_.showWndInfo);
    WndMgr* c = &canvas;
    // With this object as the context, Qt drops the connection when either side is destroyed, so
    // the captured pointers stay valid. The group is read when the signal arrives, not when it is
    // connected.
    connect(c, &WndMgr::wndResize, this, [this, c](WndObj* wnd, Rect, Rect) {
        if (wnd)
            sender_.sendSize(deviceGroupNo(c->group()), *wnd);
    });
    connect(c, &WndMgr::wndMove, this, [this, c](WndObj* wnd, Rect, Rect) {
        if (wnd)
            sender_.move(deviceGroupNo(c->group()), *wnd);
    });
    connect(c, &WndMgr::wndZOrder, this, [this, c](WndObj* wnd, int layer) {
        if (wnd)
            sender_.setZOrder(deviceGroupNo(c->group()), wnd->wndId, layer);
    });
    connect(c, &WndMgr::wndDragDrop, this,
            [this, c](const DropSourceInfo& source, const WndHitInfo& hit) {
                drops_->onWndDragDrop(*c, source, hit);
            });
}

// The slot the canvas occupies in the context decides first. A canvas found in no slot answers
// with its own group number, and a sender that is no canvas counts as the current group.
int WallOperations::groupOf(const QObject* sender) const {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (context_.canvas(g) == sender)
            return g;
    }
    const auto* canvas = qobject_cast<const WndMgr*>(sender);
    return canvas ? canvas->group() : currentGroup();
}

// --- Groups and lookups --------------------------------------------------------------------

int WallOperations::currentGroup() const {
    return currentWallGroup(info_.hasGroups, context_.currentGroup());
}

WndMgr* WallOperations::currentCanvas() const {
    return context_.canvas(currentGroup());
}

int WallOperations::deviceGroupNo(int group) const {
    return vx::deviceGroupNo(group, info_.hasGroups);
}

WndObj* WallOperations::selectedWnd() const {
    const WndMgr* canvas = currentCanvas();
    // The selected item may be something other than a window; the cast then gives null, as it does
    // with nothing selected.
    return canvas ? dynamic_cast<WndObj*>(canvas->selected()) : nullptr;
}

WndObj* WallOperations::findChannelWnd(int channel, int subChannel) const {
    return presence_.findChannelWnd(channel, subChannel);
}

bool WallOperations::isChannelOnWall(int channel, int subChannel) const {
    return presence_.isChannelOnWall(channel, subChannel);
}

bool WallOperations::isChannelInMultiWnd(int channel, int subChannel) const {
    // The sub-channel only decides whether the question applies; windows are compared by channel
    // alone. Asked for channel 5, sub-channel 2, a window on channel 5, sub-channel 1 in a mode
    // other than wmSingle gives true.
    if (subChannel <= 0)
        return false;
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        const WndMgr* canvas = context_.canvas(g);
        for (int i = 0; canvas && i < canvas->getWndCount(); ++i) {
            const WndObj* w = canvas->getWnd(i);
            if (w->mode != WndMode::wmSingle && w->channel == channel)
                return true;
        }
    }
    return false;
}

FreeInputSearch WallOperations::search() const {
    // A new search is put together on every call, and the three services are dereferenced here, so
    // they must be set before anything asks for an input or a caption.
    MainServices& s = context_.services();
    return FreeInputSearch(context_.channels(), presence_, *s.matrixPanels, *s.decoderSources,
                           *s.meetingSources, clients_,
                           ChannelSearchOptions::fromEdition(info_.deviceKind));
}

ChannelList& WallOperations::channels() const {
    return context_.channels();
}

// The quiet check: it shows no message and does not look at the group permit, unlike
// mayRunOrTell().
bool WallOperations::mayRun(WallAction action) const {
    return vx::mayRun(action, env_.rights());
}

bool WallOperations::mayRunOrTell(WallAction action) const {
    const WallRightsFacts facts = env_.rights();
    if (vx::mayRun(action, facts))
        return groupAllowedOrTell(currentGroup());
    // The same facts are tried again with userMode 0 to find the reason for the refusal. If the
    // action would then run, the user's rights stop it and the rights text is shown; otherwise the
    // feature itself is not available.
    WallRightsFacts admin = facts;
    admin.userMode = 0;
    if (vx::mayRun(action, admin))
        showError(rightsErrorText(), env_.dialogParent);
    else
        showFeatureNotAvailable(env_.dialogParent);
    return false;
}

bool WallOperations::groupAllowedOrTell(int group) const {
    if (env_.groupAllowed(group))
        return true;
    // Groups count from 0 in the code and from 1 in the message, so group 0 is shown as 1.
    showError(shellText("SWallGroupRefused").arg(group + 1), env_.dialogParent);
    return false;
}

bool WallOperations::ctrlHeld() const {
    return env_.ctrlHeld();
}

InputFreeing WallOperations::inputFreeing() {
    InputFreeing::Hooks hooks;
    // The hook captures this object, so the returned value must not outlive it.
    hooks.closeInputWindows = [this](ChannelData* entry) {
        if (entry)
            closeChannelWindows(*entry);
    };
    hooks.inputSrcSelForm = env_.inputSrcSelForm;
    return InputFreeing(*context_.services().windowDialogs, options_.useInputSrcCloseDlg,
                        std::move(hooks), env_.dialogParent);
}

void WallOperations::discardWnd(WndMgr& canvas, WndObj* wnd) {
    // Without notification wndDelete() is not run, so no close command goes out for a window the
    // controller never opened. A null window, or one no longer on the canvas, is left alone.
    const int index = wnd ? canvas.model().indexOf(wnd) : -1;
    if (index >= 0)
        canvas.deleteWnd(index, false);
}

void WallOperations::deleteWithNotification(WndMgr& canvas, int index) {
    // While the flag is set wndDelete() skips its rights check, because the caller has already
    // decided; the close command is still sent from there.
    FlagScope own(ownDelete_);
    canvas.deleteWnd(index, true);
}

// --- Remote entries ------------------------------------------------------------------------

int WallOperations::openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                               int height) {
    WndMgr* canvas = currentCanvas();
    // Both refusals come before any change, so a bad rectangle does not cost the caller the window
    // that already has this id.
    const Rect rect = Rect::fromSize(left, top, width, height);
    if (!canvas || !isSendableRect(rect))
        return -1;
    // An unknown channel, or one without a signal, still opens a window, with an empty caption and
    // NoType to start with.
    QString caption;
    SignalType type = SignalType::NoType;
    if (const ChannelData* e = channels().findChannel(channel, subChannel);
        e && e->signalType != SignalType::NoType) {
        caption = e->getDisplayName();
        type = e->signalType;
    }
    // The old window with this id goes first, with its close command, so that two windows never
    // share the id on the canvas.
    if (wndId > 0)
        deleteWndById(wndId);
    WndObj* wnd = canvas->addWnd();
    wnd->wndId = chooseWndId(WndIdSource::Remote, wndId, wnd->wndId);
    wnd->caption = caption;
    wnd->channel = std::uint8_t(channel);
    wnd->subChannel = std::uint8_t(subChannel);
    wnd->wndType = type;
    wnd->wndRect = rect;
    canvas->setSelected(wnd);
    // This may replace the caption set above, so it has to run before the window is handed to the
    // sender.
    updateWndCaption(*wnd);
    canvas->redraw();
    sender_.open(currentDeviceGroupNo(), *wnd);
    return wnd->wndId;
}

void WallOperations::wndMoved(WndObj& wnd) {
    updateWndCaption(wnd);
    if (WndMgr* c = currentCanvas())
        c->redraw();
    sender_.move(currentDeviceGroupNo(), wnd);
}

void WallOperations::setWndZOrder(WndObj& wnd, int layer) {
    WndMgr* canvas = currentCanvas();
    // A window of another group's canvas is refused here, since only the current canvas is
    // reordered.
    if (!canvas || canvas->model().indexOf(&wnd) < 0)
        return;
    canvas->setWndZOrder(&wnd, layer);
    if (wnd.wndGroup != 0) {
        // The other members of the window group are collected before any of them is moved, so a
        // change of order during the calls cannot make the walk skip or repeat one.
        std::vector<WndObj*> members;
        for (int i = 0; i < canvas->getWndCount(); ++i) {
            WndObj* w = canvas->getWnd(i);
            if (w != &wnd && w->wndGroup == wnd.wndGroup)
                members.push_back(w);
        }
        for (WndObj* w : members)
            canvas->setWndZOrder(w, canvas->getWndCount());
    }
    canvas->redraw();
}

void WallOperations::closeAllWindows(int group) {
    WndMgr* canvas = context_.canvas(group);
    if (!canvas)
        return;
    // No rights are checked here; closeAllCurrent() does that for the operator. One command closes
    // the whole group on the controller, and the scene attributes are saved once the canvas is
    // empty.
    canvas->clearWnds();
    sender_.closeAll(deviceGroupNo(group));
    context_.services().scenePanel->saveSceneWindowAttrs(0, group);
    panels_->invalidateSourceLists();
}

bool WallOperations::deleteWndById(int wndId) {
    WndMgr* canvas = currentCanvas();
    // Only the current group's canvas is searched: an id that exists in another group gives false.
    const int index = canvas ? canvas->indexOfWnd(wndId) : -1;
    if (index < 0)
        return false;
    deleteWithNotification(*canvas, index);
    return true;
}

void WallOperations::closeChannelWindows(const ChannelData& entry) {
    // The entry may be one the window closing changes: copy its address first.
    const int channel = entry.channel;
    const int subChannel = entry.subChannel;
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = context_.canvas(g);
        // Walking down from the end, a deletion shifts only windows already looked at. The range
        // is tested again because a notification may take further windows with it.
        for (int i = canvas ? canvas->getWndCount() - 1 : -1; i >= 0; --i) {
            if (i >= canvas->getWndCount())
                continue;
            const WndObj* w = canvas->getWnd(i);
            if (w->channel == channel && w->subChannel == subChannel)
                deleteWithNotification(*canvas, i);
        }
    }
}

bool WallOperations::showChannelOnScreen(const ChannelData* entry, int screenNo, bool fullWall) {
    WndMgr* canvas = currentCanvas();
    if (!entry || !canvas)
        return false;
    const std::optional<Rect> rect = screenWindowRect(canvas->model(), screenNo, fullWall);
    if (!rect || !isSendableRect(*rect))
        return false;
    // The id follows from the screen number, so showing another input on the same screen finds the
    // earlier window and changes it instead of stacking a second one.
    const int id = chooseWndId(WndIdSource::ScreenWindow, screenNo, 0);
    WndObj* wnd = canvas->findWnd(id);
    const bool isNew = wnd == nullptr;
    if (isNew) {
        wnd = canvas->addWnd();
        wnd->wndId = id;
    }
    wnd->channel = entry->channel;
    wnd->subChannel = entry->subChannel;
    wnd->wndType = entry->signalType;
    wnd->wndRect = *rect;
    // The caption first, so the record names what the window now shows.
    updateWndCaption(*wnd);
    const int group = currentDeviceGroupNo();
    if (isNew) {
        sender_.open(group, *wnd);
    } else {
        // The command and its log record are sent apart here: the window is moved, then raised,
        // and recorded last. A new window needs only the open.
        sender_.sendMove(group, *wnd);
        canvas->setWndZOrder(wnd, canvas->getWndCount());
        sender_.logMove(group, *wnd);
    }
    canvas->setSelected(wnd);
    canvas->redraw();
    return true;
}

void WallOperations::showDecSourceOnScreen(const DecSourceInfo& source, int screenNo, bool fullWall,
                                           std::function<void(bool)> done) {
    const ChannelData* e = search().findFreeInputForDecSource(source, true);
    // With no free input the answer comes at once, before this method returns; otherwise it comes
    // when the switch has been answered.
    if (!e) {
        done(false);
        return;
    }
    // The numbers are kept instead of the pointer, because the channel list can change before the
    // switch is answered. The entry is looked up again in the callback.
    const int channel = e->channel;
    const int subChannel = e->subChannel;
    context_.services().sourceSwitching->switchDecSourceLater(
        source.idStr, channel, false, subChannel,
        [self = QPointer<WallOperations>(this), channel, subChannel, screenNo, fullWall,
         done = std::move(done)](bool switched) {
            // When this object is gone by the time of the answer, done is not called at all, so a
            // caller must not rely on it for cleaning up.
            if (!self)
                return;
            // A failed switch and an entry that has disappeared meanwhile both give null, and then
            // done gets false without a window being touched.
            const ChannelData* shown =
                switched ? self->channels().findChannel(channel, subChannel) : nullptr;
            done(shown && self->showChannelOnScreen(shown, screenNo, fullWall));
        });
}

// --- Captions ------------------------------------------------------------------------------

void WallOperations::updateWndCaption(WndObj& wnd) {
    // A window whose channel is not in the list keeps the caption it has. The source lists are
    // repainted in either case, since their marks for used inputs follow the windows.
    if (const ChannelData* e = channels().findChannel(wnd.channel, wnd.subChannel))
        applyWndCaption(wnd, *e, search());
    panels_->invalidateSourceLists();
}

void WallOperations::updateAllWndCaptions() {
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = context_.canvas(g);
        if (!canvas)
            continue;
        for (int i = 0; i < canvas->getWndCount(); ++i)
            updateWndCaption(*canvas->getWnd(i));
        canvas->redraw();
    }
}

void WallOperations::updateMatrixChannelInput(ComType kind, int matrixInput, int port) {
    const FreeInputSearch s = search();
    const ChannelList& list = channels();
    bool changed = false;
    for (const auto& e : list.channels()) {
        if (!s.isMatrixChannel(kind, e.get()))
            continue;
        // In link mode the wiring is read from the mapping fields, and only device 1 counts;
        // otherwise the entry's typeIndex is its port.
        const bool wired =
            list.matrixLinkMode ? e->inMapDev == 1 && e->inMapPort == port : e->typeIndex == port;
        if (!wired)
            continue;
        // The comparison has to come before the two assignments. Outside link mode, an entry with
        // typeIndex 2, mapped input 3 and mapped port 2 that gets input 5 on port 2 sets the flag;
        // the same call again leaves it false and the captions are not redone.
        changed = changed || e->inMapInput != matrixInput || e->inMapPort != port;
        e->inMapInput = matrixInput;
        e->inMapPort = port;
        // The entry is written even when nothing changed; with no device data open the new mapping
        // lives only in memory.
        if (EncryptIniFile* file = context_.deviceData())
            saveChannelData(*file, list, e.get());
    }
    if (changed)
        updateAllWndCaptions();
}

// --- Window actions ------------------------------------------------------------------------

bool WallOperations::applyProperties(WndObj& wnd, const WindowPropertyValues& v) {
    // The rectangle is tested before anything is written, so a refused one leaves both the caption
    // and the position as they were.
    const Rect rect = Rect::fromSize(v.x, v.y, v.width, v.height);
    if (!isSendableRect(rect))
        return false;
    wnd.caption = v.caption;
    wnd.wndRect = rect;
    return true;
}

void WallOperations::placeNewWnd(WndObj& wnd, QSize size) {
    const QPoint origin = newWndOrigin(env_.random(), env_.random());
    wnd.wndRect = Rect::fromSize(origin.x(), origin.y(), size.width(), size.height());
}

bool WallOperations::propertyDialogAvailable() const {
    if (context_.services().windowDialogs->available())
        return true;
    showFeatureNotAvailable(env_.dialogParent);
    return false;
}

bool WallOperations::editNewWnd(WndMgr& canvas, WndObj& wnd) {
    WindowPropertyValues v{wnd.caption, wnd.wndRect.left, wnd.wndRect.top, wnd.wndRect.width(),
                           wnd.wndRect.height()};
    // The tests run in this order so that the values are written only after the dialog was
    // accepted and the window has a type. After false the window has been discarded and the caller
    // must not use it again.
    if (!context_.services().windowDialogs->editWindowProperty(v, env_.dialogParent) ||
        wnd.wndType == SignalType::NoType || !applyProperties(wnd, v)) {
        discardWnd(canvas, &wnd);
        return false;
    }
    return true;
}

bool WallOperations::newWnd() {
    WndMgr* canvas = currentCanvas();
    if (!canvas || canvas->channelMode() || !mayRunOrTell(WallAction::CreateWindow))
        return false;
    DropSourceInfo src;
    if (panels_->useCustomInputSrc()) {
        src = panels_->describeSelectedCustomSource();
        // Only these four kinds can fill a window made from the menu of sources; every other kind,
        // stNone included, ends here without a message.
        switch (src.srcType) {
            case DropSourceType::stController:
            case DropSourceType::stMatrix:
            case DropSourceType::stVNC:
            case DropSourceType::stDecSource:
                break;
            default:
                return false;
        }
        // A controller source needs a real input number, while the other kinds may still have
        // none, because doWndCreateOrSwitch() looks for their input later.
        if (src.srcType == DropSourceType::stController && src.channel <= 0)
            return false;
    } else {
        const std::optional<SelectedChannelInfo> sel = panels_->selectedChannelInfo();
        if (!sel || sel->placeholder || sel->channel <= 0)
            return false;
        src.srcType = DropSourceType::stController;
        src.type = sel->signalType;
        src.channel = sel->channel;
        src.subChannel = sel->subChannel;
        src.subWinIdx = sel->cropPos;
        src.caption = sel->caption;
    }
    // In output-channel mode the window takes its input channel's id: never a second one.
    if (info_.windowsNumberedByInput() && src.srcType == DropSourceType::stController &&
        canvas->findWnd(src.channel)) {
        showInformation(wndIdTakenText(src.channel));
        return false;
    }
    // Asked before the window is added, so a missing dialog leaves nothing on the canvas to take
    // back.
    if (!propertyDialogAvailable())
        return false;
    WndObj* wnd = canvas->addWnd();
    wnd->caption = src.caption;
    wnd->channel = std::uint8_t(src.channel);
    wnd->subChannel = std::uint8_t(src.subChannel);
    wnd->wndType = orDVI(src.type);
    // The random position and the size of one cell are only the dialog's starting values;
    // editNewWnd() writes what the operator accepts.
    placeNewWnd(*wnd, QSize(canvas->combWidth(), canvas->combHeight()));
    applyCropToWnd(*wnd, channels(), src.channel, src.subWinIdx, src.subChannel);
    if (!editNewWnd(*canvas, *wnd))
        return false;
    canvas->setSelected(wnd);
    canvas->redraw();
    // Passing false marks the window as one made for this source, not an existing selected one.
    // This call also sends the open, so none follows here.
    if (!drops_->doWndCreateOrSwitch(currentGroup(), wnd, false)) {
        // Nothing reached the controller: the window goes again.
        discardWnd(*canvas, wnd);
        return false;
    }
    // The drop may have put the window on another input than the one set above, as with a matrix
    // source, so the caption is worked out from the channel it has now.
    updateWndCaption(*wnd);
    return true;
}

bool WallOperations::newWndNumbered(int number) {
    WndMgr* canvas = currentCanvas();
    if (!canvas || number < 1 || !mayRunOrTell(WallAction::NumberedWindow))
        return false;
    // The number becomes the window's id, so a window that already has it refuses the action,
    // whichever input it shows.
    if (canvas->findWnd(number)) {
        showInformation(wndIdTakenText(number));
        return false;
    }
    // Window N shows input channel N (its last entry in the list, so a decoder's last pane):
    // without such an input there is nothing to show.
    const ChannelData* entry = channels().lastEntry(number);
    if (!entry)
        return false;
    // The tree is only made to follow; the source is taken from the entry itself, so the result
    // does not depend on what the tree has selected.
    panels_->selectChannelNode(number);
    const std::optional<SelectedChannelInfo> sel = selectedChannelInfo(entry, nullptr);
    if (!sel || sel->placeholder || !propertyDialogAvailable())
        return false;
    WndObj* wnd = canvas->addWnd();
    wnd->wndId = chooseWndId(WndIdSource::NewWndAction, number, wnd->wndId);
    wnd->caption = sel->caption;
    wnd->channel = std::uint8_t(sel->channel);
    wnd->subChannel = std::uint8_t(sel->subChannel);
    wnd->wndType = orDVI(sel->signalType);
    placeNewWnd(*wnd, numberedNewWndSize(canvas->combWidth(), canvas->combHeight()));
    applyCropToWnd(*wnd, channels(), sel->channel, sel->cropPos, sel->subChannel);
    if (!editNewWnd(*canvas, *wnd))
        return false;
    canvas->setSelected(wnd);
    updateWndCaption(*wnd);
    canvas->redraw();
    // The source is already a controller input, so nothing has to be switched and the open goes
    // straight out. If it fails the window is removed quietly, as the controller does not have it.
    if (!sender_.open(currentDeviceGroupNo(), *wnd)) {
        discardWnd(*canvas, wnd);
        return false;
    }
    return true;
}

bool WallOperations::closeSelectedWnd() {
    WndMgr* canvas = currentCanvas();
    WndObj* wnd = selectedWnd();
    if (!canvas || !wnd || !mayRunOrTell(WallAction::CloseWindow))
        return false;
    // Read before the deletion, because the window must not be touched afterwards.
    const int windowGroup = wnd->wndGroup;
    deleteWithNotification(*canvas, canvas->model().indexOf(wnd));
    // Group 0 means the window belongs to no group; without this test closing one single window
    // would close all the ungrouped ones.
    if (windowGroup != 0) {
        for (int i = canvas->getWndCount() - 1; i >= 0; --i) {
            if (i < canvas->getWndCount() && canvas->getWnd(i)->wndGroup == windowGroup)
                deleteWithNotification(*canvas, i);
        }
    }
    return true;
}

bool WallOperations::closeAllCurrent() {
    WndMgr* canvas = currentCanvas();
    if (!canvas || canvas->channelMode() || !mayRunOrTell(WallAction::CloseAll))
        return false;
    closeAllWindows(currentGroup());
    return true;
}

bool WallOperations::wndTop() {
    WndObj* wnd = selectedWnd();
    if (!wnd || !mayRunOrTell(WallAction::ChangeLayer))
        return false;
    // INT_MAX lies beyond any window's layer and so asks for the top. Going through setWndZOrder()
    // takes the window's group along, which wndUp() and wndDown() do not.
    setWndZOrder(*wnd, INT_MAX);
    return true;
}

bool WallOperations::wndBottom() {
    WndObj* wnd = selectedWnd();
    if (!wnd || !mayRunOrTell(WallAction::ChangeLayer))
        return false;
    setWndZOrder(*wnd, -1);
    return true;
}

bool WallOperations::wndUp() {
    WndObj* wnd = selectedWnd();
    if (!wnd || !mayRunOrTell(WallAction::ChangeLayer))
        return false;
    // The canvas cannot be null here: the selected window was taken from it. Only this window
    // changes its layer; the other members of its group stay where they are.
    currentCanvas()->setWndZOrder(wnd, wnd->getLayer() + 1);
    return true;
}

bool WallOperations::wndDown() {
    WndObj* wnd = selectedWnd();
    if (!wnd || !mayRunOrTell(WallAction::ChangeLayer))
        return false;
    currentCanvas()->setWndZOrder(wnd, wnd->getLayer() - 1);
    return true;
}

bool WallOperations::toggleWndLock() {
    WndMgr* canvas = currentCanvas();
    WndObj* wnd = selectedWnd();
    if (!canvas || !wnd)
        return false;
    // The new state comes from the selected window and is given to its whole group, so a mixed
    // group becomes uniform: with the selected one unlocked and another locked, all end up locked.
    const bool locked = !wnd->locked;
    wnd->locked = locked;
    if (wnd->wndGroup != 0) {
        for (int i = 0; i < canvas->getWndCount(); ++i) {
            if (canvas->getWnd(i)->wndGroup == wnd->wndGroup)
                canvas->getWnd(i)->locked = locked;
        }
    }
    canvas->redraw();
    // No command is sent to the controller for a lock; it is kept with the scene's window
    // attributes.
    context_.services().scenePanel->saveSceneWindowAttrs(0, currentGroup());
    return true;
}

bool WallOperations::toggleCanvasLock() {
    WndMgr* canvas = currentCanvas();
    if (!canvas)
        return false;
    canvas->setLocked(!canvas->locked());
    // The hook is optional: without it the lock changes on the canvas but no layout is saved.
    if (env_.saveLayout)
        env_.saveLayout();
    return true;
}

bool WallOperations::editWndProperties() {
    WndMgr* canvas = currentCanvas();
    WndObj* wnd = selectedWnd();
    if (!canvas || !wnd || options_.hideCombSetup || !mayRunOrTell(WallAction::EditProperties) ||
        !propertyDialogAvailable())
        return false;
    WindowPropertyValues v{wnd->caption, wnd->wndRect.left, wnd->wndRect.top, wnd->wndRect.width(),
                           wnd->wndRect.height()};
    // Cancelling, or a rectangle that cannot be sent, leaves the window as it was and sends
    // nothing; unlike editNewWnd(), a failure here does not remove it.
    if (!context_.services().windowDialogs->editWindowProperty(v, env_.dialogParent) ||
        !applyProperties(*wnd, v))
        return false;
    const int group = currentDeviceGroupNo();
    sender_.sendMove(group, *wnd);
    // Other windows on the same channel take this window's signal type, whatever their
    // sub-channel. The log record is written after that.
    for (int i = 0; i < canvas->getWndCount(); ++i) {
        WndObj* w = canvas->getWnd(i);
        if (w->channel == wnd->channel)
            w->wndType = wnd->wndType;
    }
    sender_.logMove(group, *wnd);
    canvas->redraw();
    return true;
}

// --- WallCanvasOwner -----------------------------------------------------------------------

void WallOperations::wndCreating(QObject* sender, int, int, bool& allow, SignalType& wndType,
                                 QString&) {
    // Refused until proven otherwise: each early return below leaves the canvas without a new
    // window.
    allow = false;
    const WndMgr* canvas = context_.canvas(groupOf(sender));
    if (!canvas || !mayRun(WallAction::CreateWindow))
        return;
    // This stays 0 for custom sources that are not controller inputs, and the check for a taken
    // window number is then skipped, since their input is not known yet.
    int channel = 0;
    SignalType type = SignalType::NoType;
    if (panels_->useCustomInputSrc()) {
        const DropSourceInfo src = panels_->describeSelectedCustomSource();
        if (src.srcType == DropSourceType::stNone ||
            (src.srcType == DropSourceType::stController && src.channel <= 0))
            return;
        if (src.srcType == DropSourceType::stController)
            channel = src.channel;
        type = src.type;
    } else {
        const std::optional<SelectedChannelInfo> sel = panels_->selectedChannelInfo();
        if (!sel || sel->placeholder || sel->channel <= 0 ||
            sel->signalType == SignalType::NoType || sel->signalType == SignalType::NETGround)
            return;
        channel = sel->channel;
        type = sel->signalType;
    }
    // With input 7 selected and a window 7 already on the canvas, the operator is told so and the
    // drawing is refused.
    if (info_.windowsNumberedByInput() && channel > 0 && canvas->findWnd(channel)) {
        showInformation(wndIdTakenText(channel));
        return;
    }
    allow = true;
    wndType = type;
}

void WallOperations::wndCreate(QObject* sender, WndObj& wnd, bool& allow) {
    // The drawn window is filled from the source selected at this moment, and the result tells the
    // canvas whether the source was handled.
    allow = drops_->doWndCreateOrSwitch(groupOf(sender), &wnd, false);
}

void WallOperations::wndPaint(QObject*, WndObj& wnd, bool&) {
    if (options_.wndTypeColor)
        wnd.color = wndTypeColor(wnd.wndType);
}

void WallOperations::wndDelete(QObject* sender, WndObj& wnd, bool& allow) {
    // The canvas's own deletions (Delete key, caption button) need the right to close; a
    // refused one says why.
    if (!ownDelete_ && !mayRunOrTell(WallAction::CloseWindow)) {
        allow = false;
        return;
    }
    // Deletions with notification all send their close from here, so a caller must not send
    // another. The window still exists at this point and its id can be read.
    const int group = groupOf(sender);
    sender_.close(deviceGroupNo(group), wnd.wndId);
    context_.services().scenePanel->saveSceneWindowAttrs(0, group);
    panels_->invalidateSourceLists();
}

QImage WallOperations::wndPreview(QObject* sender, WndObj& wnd) {
    // The delegates are asked in order and the first one with a picture wins; a null image means
    // that none has one.
    for (WallCanvasOwner* d : delegates_) {
        if (QImage picture = d->wndPreview(sender, wnd); !picture.isNull())
            return picture;
    }
    return QImage();
}

bool WallOperations::getCellMode(QObject* sender, int row, int col) {
    // One delegate saying yes is enough, and those after it are not asked.
    for (WallCanvasOwner* d : delegates_) {
        if (d->getCellMode(sender, row, col))
            return true;
    }
    return false;
}

void WallOperations::cellPaint(QObject* sender, int row, int col, TColor& color, QString& text,
                               BorderFlags& borders) {
    // The same references go to every delegate in turn, so a later one sees what an earlier one
    // set and can overwrite it.
    for (WallCanvasOwner* d : delegates_)
        d->cellPaint(sender, row, col, color, text, borders);
}

void WallOperations::getCellId(QObject* sender, int row, int col, QString& id, int& size,
                               TColor& fontColor) {
    for (WallCanvasOwner* d : delegates_)
        d->getCellId(sender, row, col, id, size, fontColor);
}

void WallOperations::smallScrPaint(QObject* sender, SmallScr& screen, QString& text,
                                   QString& chlName, BorderFlags& borders) {
    for (WallCanvasOwner* d : delegates_)
        d->smallScrPaint(sender, screen, text, chlName, borders);
}

void WallOperations::getDropSource(QObject*, const DragSourceRef& source, DropSourceInfo& info) {
    // Reset first, so that nothing from an earlier drag remains and a source the panels do not
    // describe stays without a type.
    info = DropSourceInfo();
    info.subWinIdx = -1;  // no crop unless the source is one
    panels_->describeDragSource(source, info);
}

void WallOperations::beforeWndZoom(QObject* sender, bool& allow) {
    // All delegates are asked even after a refusal, so with differing answers the last one to
    // write the flag decides.
    for (WallCanvasOwner* d : delegates_)
        d->beforeWndZoom(sender, allow);
}

}  // namespace vx

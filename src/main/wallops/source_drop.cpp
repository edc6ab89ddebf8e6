/*
 * Puts sources on the wall's windows, whether dropped, double-clicked, drawn for or taken from a
 * thumbnail. A source that needs an input goes one way: choose the window or screen it is for,
 * find an input that can take it, route it there, then change the window and send open or move. If
 * no input is free, the operator is asked to release one and the search runs again. Decoder and
 * VNC switches can answer after the caller has returned, so their callbacks hold copies and check
 * the canvas, the window and this object again before using them.
 */
#include "main/wallops/source_drop.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_tree_rules.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"
#include "main/channels/signal_sets.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/oplog/comm_log_channel.h"
#include "main/services/source_switching.h"
#include "main/wallops/source_panels.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_crop.h"
#include "main/wallops/window_rules.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QPointer>

namespace vx {

// One drop on a canvas. The window under the point is looked up again whenever it is
// needed: a window the operator closed while freeing an input no longer counts.
struct SourceDrop::Drop {
    // Copies of a Drop share this reference, so a callback that comes later may use it only after
    // canvasAlive().
    WndMgr& canvas;
    DropSourceInfo source;
    WndHitInfo hit;
    // Ctrl as it was at the drop, also for a drop finished later.
    bool ctrlHeld = false;
    // A drop finished later (after a card answered) checks that its canvas is still there.
    QPointer<WndMgr> guard{&canvas};

    bool canvasAlive() const { return !guard.isNull(); }
    // The canvas is tested first, because its model is gone with it; a window the model no longer
    // holds gives null.
    WndObj* window() const {
        return canvasAlive() && hit.wnd && canvas.model().indexOf(hit.wnd) >= 0 ? hit.wnd : nullptr;
    }
};

namespace {

const QString kCom = QStringLiteral("Com");

// The answer of a switch that may come after the caller returned: taken at once, the caller
// goes on with it; later, `later` gets it.
class LeafAnswer {
public:
    // later is called only for an answer that comes after the caller is marked as returned; an
    // earlier one is kept for cameAtOnce and outcome.
    explicit LeafAnswer(std::function<void(bool)> later)
        : state_(std::make_shared<State>()), later_(std::move(later)) {}
    // Leaving the scope also counts as returning, so an answer after an early exit still reaches
    // later.
    ~LeafAnswer() { state_->returned = true; }
    LeafAnswer(const LeafAnswer&) = delete;
    LeafAnswer& operator=(const LeafAnswer&) = delete;

    // The callback shares the state and copies later, so it stays usable when this object is gone.
    std::function<void(bool)> take() {
        return [state = state_, later = later_](bool ok) {
            if (!state->returned) {
                state->atOnce = ok;
                return;
            }
            later(ok);
        };
    }
    // Marks the caller as returned unless the answer came already.
    bool cameAtOnce() {
        // This tests whether an answer is there, not what it says: a refusal given at once returns
        // true here, and outcome() then gives false.
        if (state_->atOnce)
            return true;
        state_->returned = true;
        return false;
    }
    bool outcome() const { return state_->atOnce.value_or(false); }

private:
    struct State {
        bool returned = false;
        std::optional<bool> atOnce;
    };
    std::shared_ptr<State> state_;
    std::function<void(bool)> later_;
};

QString switchFailedText() {
    return resText("sDecSourceSwitchFail");
}

QString decIndexText(int index, int channel, int subChannel) {
    return QStringLiteral("DecIndex=%1 Channel=%2 SubChannel=%3")
        .arg(index)
        .arg(channel)
        .arg(subChannel);
}

QString channelText(int channel, int subChannel) {
    return QStringLiteral("Channel=%1 SubChannel=%2").arg(channel).arg(subChannel);
}

bool isSplitMode(WndMode mode) {
    return mode == WndMode::wmSub4 || mode == WndMode::wmTwo || mode == WndMode::wmSub9 ||
           mode == WndMode::wmSub16;
}

}  // namespace

// Asked anew at each step, because the window can close while an input is freed. Callers such as
// createOrMoveChannelWnd use window() unchecked after a false answer, so a drop without a window
// has to count as new.
bool SourceDrop::isNewWnd(Drop& d) const {
    return isNewWndDrop(ops_.options().alwaysCreateNewWndOnDrop, d.ctrlHeld, d.window() != nullptr);
}

bool SourceDrop::streamFed(const WndObj* wnd) const {
    const ChannelData* main = wnd ? ops_.channels().findChannel(wnd->channel, 0) : nullptr;
    return main && !main->isPlaceholder() && main->isStrmMediaMapped();
}

// Gives null both for no window and for a placeholder entry, so callers have one test for a window
// without a usable input.
ChannelData* SourceDrop::inputOf(const WndObj* wnd, bool usePane) const {
    if (!wnd)
        return nullptr;
    ChannelData* e = ops_.channels().getWndChannel(wnd, usePane);
    return e && !e->isPlaceholder() ? e : nullptr;
}

// Sends nothing to the device: it refreshes the canvas after a switch that left the window on the
// same input, or ahead of the open or move that the caller sends.
void SourceDrop::showSwitched(WndMgr& canvas, WndObj& wnd) {
    canvas.setSelected(&wnd);
    ops_.updateWndCaption(wnd);
    canvas.redraw();
}

// --- The drop ------------------------------------------------------------------------------

void SourceDrop::onWndDragDrop(WndMgr& canvas, const DropSourceInfo& source,
                               const WndHitInfo& hit) {
    // Ctrl is read once here and travels in the Drop, so that a key released while a card is
    // answering does not change whether a window is made.
    Drop d{canvas, source, hit, ops_.ctrlHeld()};
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    const auto kind = ComType(source.matrix);
    if (canvas.channelMode() && hit.inCell) {
        if (source.srcType == DropSourceType::stMatrix) {
            // The range is set before the switch because PanelMatrixSwitching takes the target
            // panels from the canvas; equal corners make it one cell. Other source types do
            // nothing in direct mode.
            canvas.setCellRange(Rect(hit.col, hit.row, hit.col, hit.row));
            switching.doSwitchMatrixInput(kind, source.channel);
        }
        return;
    }
    // Without the right to make windows, a drop that would make one switches nothing first,
    // and says why.
    if (hit.inCell && isNewWnd(d) && !ops_.mayRunOrTell(WallAction::CreateWindow))
        return;
    if (hit.inCell) {
        switch (source.srcType) {
            case DropSourceType::stController:
                createOrMoveChannelWnd(d, source.caption, source.channel, source.subChannel,
                                       source.type);
                break;
            case DropSourceType::stVNC:
                dropVNC(d);
                break;
            case DropSourceType::stDecSource:
                dropDecSource(d);
                break;
            case DropSourceType::stRDVSource:
                dropMeetingSource(d);
                break;
            case DropSourceType::stMatrix:
                dropMatrix(d);
                break;
            case DropSourceType::stNone:
                break;
        }
        return;
    }
    if (hit.hitType == WndHitType::htSmallScr && hit.smallScr &&
        source.srcType == DropSourceType::stMatrix) {
        // Kind, group and range must be in place before the switch: PanelMatrixSwitching reads
        // them to find the side wall, and scrGroup 2, say, leads to wall kind 3.
        SmallScr& scr = *hit.smallScr;
        canvas.setCellRangeKind(1);
        canvas.setCellRangeGroup(scr.scrGroup);
        canvas.setSelected(&scr);
        canvas.setCellRange(Rect(scr.col, scr.row, scr.col, scr.row));
        switching.doSwitchMatrixInput(kind, source.channel);
    }
}

// Points a new or the existing window at the given input and returns whether the device command
// went out. New or existing is decided again here, so a window closed while a card was answering
// is replaced by a new one on the screen of the drop.
bool SourceDrop::createOrMoveChannelWnd(Drop& d, const QString& caption, int channel,
                                        int subChannel, SignalType type) {
    // A placeholder (channel 0) is no input: nothing is opened on channel 0.
    if (channel <= 0)
        return false;
    WndMgr& canvas = d.canvas;
    const int group = ops_.deviceGroupNo(canvas.group());
    if (isNewWnd(d)) {
        // onWndDragDrop tells the operator about a missing right; this quiet check covers a drop
        // that turned into a new window only later, when its window was closed.
        if (!ops_.mayRun(WallAction::CreateWindow))
            return false;
        Rect rect;
        // Full mode covers the whole canvas, an LED wall gives the screen in the dropped column,
        // and otherwise the window fills the screen at the row and column of the drop.
        if (canvas.fullMode()) {
            rect = Rect(0, 0, canvas.fullWidth(), canvas.fullHeight());
        } else if (canvas.ledWallMode()) {
            if (d.hit.col < 0 || d.hit.col >= canvas.getLEDCount())
                return false;
            rect = canvas.getLEDScreenRect(d.hit.col);
        } else {
            rect = canvas.getScreenRect(d.hit.row, d.hit.col);
        }
        // Tested before addWnd, so a rectangle that cannot be sent leaves no window on the canvas.
        if (!isSendableRect(rect))
            return false;
        WndObj* wnd = canvas.addWnd();
        wnd->caption = caption;
        wnd->channel = std::uint8_t(channel);
        wnd->subChannel = std::uint8_t(subChannel);
        wnd->wndType = type;
        applyCropToWnd(*wnd, ops_.channels(), channel, d.source.subWinIdx, subChannel);
        wnd->wndRect = rect;
        showSwitched(canvas, *wnd);
        return ops_.sender().open(group, *wnd);
    }
    WndObj* wnd = d.window();
    wnd->caption = caption;
    wnd->channel = std::uint8_t(channel);
    wnd->subChannel = std::uint8_t(subChannel);
    wnd->wndType = type;
    // The pane chosen for the former input does not carry over, so it starts at 0; the mode comes
    // from the new entry, and stays as it was when no entry is found.
    wnd->activeSub = 0;
    if (const ChannelData* e = ops_.channels().findChannel(channel, subChannel))
        wnd->mode = e->isMultiCVBS() ? e->getCVBSMode() : e->getDecoderMode();
    applyCropToWnd(*wnd, ops_.channels(), channel, d.source.subWinIdx, subChannel);
    showSwitched(canvas, *wnd);
    return ops_.sender().move(group, *wnd);
}

// attempt does the whole search and switch: an empty answer ends the loop, on success and on
// failure alike, and a pick list asks the operator to release an input before the next try. It
// must search afresh each time, because the release changes what is free. The round limit ends the
// loop even when the released inputs keep not fitting.
void SourceDrop::retryWithFreedInput(const std::function<std::optional<InputPickList>()>& attempt) {
    InputFreeing freeing = ops_.inputFreeing();
    for (int round = 0; round < kMaxFreeRounds; ++round) {
        const std::optional<InputPickList> busy = attempt();
        if (!busy || !freeing.pickWindow(*busy))
            return;
    }
}

void SourceDrop::dropVNC(Drop& d) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    const int position = d.source.channel;
    const std::optional<ScreenCaptureClient> client = switching.vncClientAt(position);
    if (!client)
        return;
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        WndObj* w = d.window();
        // Reusing the window's own input needs no window command, because the window stays on its
        // channel and only the picture behind it changes.
        if (!isNewWnd(d)) {
            const ChannelData* e = inputOf(w, false);
            if (e && e->canShowVNCClient(client->kind)) {
                // A decoder opening the client's stream answers later; the window shows the
                // switch once it did.
                switching.switchVNCSourceLater(
                    client->idStr, w->channel, w->subChannel,
                    [this, alive = std::weak_ptr(alive_), drop = d](bool ok) {
                        if (alive.expired() || !ok)
                            return;
                        // The copied drop finds its window again here; when it was closed in the
                        // meantime, the switch stands and the canvas is left alone.
                        if (WndObj* shown = drop.window())
                            showSwitched(drop.canvas, *shown);
                    });
                return std::nullopt;
            }
        }
        const FreeInputSearch search = ops_.search();
        if (ChannelData* e = search.findFreeInputForVNC(client->idStr)) {
            // Copied out of the entry for the callback, so that it does not depend on e still
            // pointing to a valid entry when it runs.
            const int channel = e->channel;
            const int subChannel = e->subChannel;
            const SignalType type = e->signalType;
            // The window is made or moved only once the client is on the input, so a refusal
            // leaves the canvas as it was. mutable is needed because createOrMoveChannelWnd takes
            // the Drop copy by non-const reference.
            switching.switchVNCSourceLater(client->idStr, channel, 0,
                                           [this, alive = std::weak_ptr(alive_), drop = d, channel,
                                            subChannel, type](bool ok) mutable {
                                               if (!alive.expired() && ok && drop.canvasAlive())
                                                   createOrMoveChannelWnd(drop, drop.source.caption,
                                                                          channel, subChannel,
                                                                          type);
                                           });
            return std::nullopt;
        }
        return vncPickList(search);
    });
}

void SourceDrop::dropDecSource(Drop& d) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    const int position = d.source.channel;
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        WndObj* w = d.window();
        // A window counts as a decoder window by its own type or by a main input fed from a
        // stream, and then keeps its input. w is used unchecked because isNewWnd was false.
        if (!isNewWnd(d) && (isDecoderType(w->wndType) || streamFed(w))) {
            // A split window on sub-channel 0 sends to its active pane: wmSub4 with activeSub 3
            // gives 3. A window already on sub-channel 2 gives 2, split or not.
            const int sub =
                isSplitMode(w->mode) && w->subChannel == 0 ? w->activeSub : w->subChannel;
            postCommLog(QStringLiteral("OnWndDragDrop"), kCom,
                        decIndexText(position, w->channel, sub));
            const std::optional<DecSourceInfo> source = switching.decSourceAt(position);
            if (!source) {
                showInformation(switchFailedText());
                return std::nullopt;
            }
            // The card answers later; the window shows the switch once it did.
            switching.switchDecSourceLater(
                source->idStr, w->channel, true, sub,
                [this, alive = std::weak_ptr(alive_), drop = d](bool ok) {
                    // A switch that failed told why itself.
                    if (alive.expired() || !ok)
                        return;
                    if (WndObj* shown = drop.window())
                        showSwitched(drop.canvas, *shown);
                });
            return std::nullopt;
        }
        // A position of 0 or below names no source for a free input, so it is logged and the drop
        // ends without asking the operator to release anything.
        if (position <= 0) {
            // Without a window under the point the line names channel 0.
            postCommLog(QStringLiteral("OnWndDragDrop"), kCom,
                        QStringLiteral("(DecSourceIndex = 0) ") +
                            channelText(w ? w->channel : 0, w ? w->subChannel : 0) + u' ');
            return std::nullopt;
        }
        const std::optional<DecSourceInfo> source = switching.decSourceAt(position);
        if (!source)
            return std::nullopt;
        const FreeInputSearch search = ops_.search();
        if (ChannelData* e = search.findFreeInputForDecSource(*source, false)) {
            postCommLog(QStringLiteral("FindFreeInputForDecSource"), kCom,
                        decIndexText(position, e->channel, e->subChannel));
            const int channel = e->channel;
            const int subChannel = e->subChannel;
            const SignalType type = e->signalType;
            // The card is asked first and the window follows on its yes; if the canvas has closed
            // by then, the input keeps the source and no window is made.
            switching.switchDecSourceLater(source->idStr, channel, true, subChannel,
                                           [this, alive = std::weak_ptr(alive_), drop = d, channel,
                                            subChannel, type](bool ok) mutable {
                                               if (!alive.expired() && ok && drop.canvasAlive())
                                                   createOrMoveChannelWnd(drop, drop.source.caption,
                                                                          channel, subChannel,
                                                                          type);
                                           });
            return std::nullopt;
        }
        return decoderPickList(search, &*source);
    });
}

void SourceDrop::dropMeetingSource(Drop& d) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    const int position = d.source.channel;
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        WndObj* w = d.window();
        // This switch answers at once, so no guards are needed. When it fails, the code goes on to
        // a free input, and createOrMoveChannelWnd then moves the same window to it.
        if (!isNewWnd(d) && isDecoderType(w->wndType) &&
            switching.switchRDVSourceByIndex(position, w->channel, true, w->subChannel)) {
            showSwitched(d.canvas, *w);
            return std::nullopt;
        }
        const std::optional<QString> id = switching.meetingSourceIdAt(position);
        if (!id)
            return std::nullopt;
        const FreeInputSearch search = ops_.search();
        if (ChannelData* e = search.findFreeInputForRDVSource(*id, false)) {
            if (switching.switchRDVSourceByIndex(position, e->channel, true, e->subChannel))
                createOrMoveChannelWnd(d, d.source.caption, e->channel, e->subChannel,
                                       e->signalType);
            return std::nullopt;
        }
        return decoderPickList(search, nullptr);
    });
}

// 0 stands for no matrix port, which switchMatrixLeaf tests for. With link mode on, inMapDev 1 and
// inMapPort 7 give 7, and inMapDev 2 gives 0; with it off, the entry's typeIndex is the port.
int SourceDrop::matrixPortOf(const ChannelData& entry) const {
    if (ops_.channels().matrixLinkMode)
        return entry.inMapDev == 1 ? entry.inMapPort : 0;
    return entry.typeIndex;
}

// Brings a second-level source down to the first-level matrix, changing kind and input in place.
// For input 12 and a link with linkState 3 and linkNo 7, input 12 is routed to port 3 of the
// second matrix, and the caller goes on with input 7 of its partner. A first-level source passes
// unchanged.
bool SourceDrop::cascadeToFirstLevel(ComType& kind, int& input) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    bool routed = !isSecondMatrix(kind);
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        if (!isSecondMatrix(kind)) {
            routed = true;
            return std::nullopt;
        }
        const FreeInputSearch search = ops_.search();
        const std::optional<MatrixLinkStatus> link = search.findLinkedPort(kind, input);
        if (!link)
            return matrixLinkPickList(search, kind);
        // On a refusal kind and input still hold the caller's values and routed stays false, so
        // callers stop before they route the first level.
        if (!switching.routeMatrixInput(kind, input, link->linkState))
            return std::nullopt;
        input = link->linkNo;
        kind = matrixPartner(kind);
        routed = !isSecondMatrix(kind);
        return std::nullopt;
    });
    return routed;
}

// Finds an input the matrix can feed, routes the source to it and returns its entry; null means
// that the matrix refused, the pick asked for no retry or the rounds ran out. The caller still has
// to point a window at the entry.
ChannelData* SourceDrop::routeToFreeInput(WndMgr& canvas, ComType kind, int input,
                                          const Rect& target) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    InputFreeing freeing = ops_.inputFreeing();
    ChannelData* given = nullptr;
    for (int round = 0; round < kMaxFreeRounds; ++round) {
        const FreeInputSearch search = ops_.search();
        const std::optional<MatrixInputMatch> match =
            search.findInputForMatrixSource(kind, input, target, given, canvas.model().shape);
        if (match && match->entry) {
            // If the matrix refuses this port, the search ends rather than moving on to another
            // input.
            if (!switching.routeMatrixInput(kind, input, match->port))
                return nullptr;
            return match->entry;
        }
        const MatrixPick pick = freeing.pickMatrixWindow(matrixPickList(search, kind));
        if (!pick.retry)
            return nullptr;
        // The picked entry is handed to the next search, which is why this loop stands apart from
        // retryWithFreedInput: that one carries nothing from round to round.
        given = pick.entry;
    }
    return nullptr;
}

void SourceDrop::dropMatrix(Drop& d) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    auto kind = ComType(d.source.matrix);
    int input = d.source.channel;
    // The second level has to be routed first, since it settles the first-level kind and input
    // that the tests below compare with the window.
    if (!cascadeToFirstLevel(kind, input))
        return;
    if (!isNewWnd(d)) {
        WndObj* w = d.window();
        const ChannelData* e = inputOf(w, false);
        // The window already shows an input of this matrix, so rerouting its port changes the
        // picture without a window command; a refusal ends the drop and does not look for a free
        // input.
        if (e && ops_.search().isMatrixChannel(kind, e)) {
            if (switching.routeMatrixInput(kind, input, matrixPortOf(*e)))
                showSwitched(d.canvas, *w);
            return;
        }
    }
    const Rect cell = d.canvas.getScreenRect(d.hit.row, d.hit.col);
    if (ChannelData* e = routeToFreeInput(d.canvas, kind, input, cell))
        createOrMoveChannelWnd(d, d.source.caption, e->channel, e->subChannel, e->signalType);
}

// --- Drawn windows and the custom source list ----------------------------------------------

bool SourceDrop::doWndCreateOrSwitch(int group, WndObj* wnd, bool switchSelected) {
    // A drawn window comes in as wnd with switchSelected false; a double click passes null with
    // switchSelected true, and the target is found below. A true result can also mean that a card
    // has yet to answer, in which case finishCreateOrSwitch runs from the callback.
    WndMgr* canvas = ops_.context().canvas(group);
    if (!canvas || (wnd && isTooSmallDrawn(wnd->wndRect)))
        return false;
    bool created = false;
    // The current cell wins over the selected window. created marks the window made for it, so
    // that a failed switch takes it away again; a selection that is no WndObj leaves wnd null.
    if (switchSelected && !wnd) {
        if (canvas->hasCurrentCell()) {
            if (!ops_.mayRunOrTell(WallAction::CreateWindow))
                return false;
            const QPoint cell = canvas->currentCell();  // column, row
            wnd = canvas->addWnd();
            wnd->wndRect = canvas->getScreenRect(cell.y(), cell.x());
            canvas->setSelected(wnd);
            created = true;
        } else {
            wnd = dynamic_cast<WndObj*>(canvas->selected());
        }
    }

    bool handled = false;
    // A card may answer after this returns: the window is finished then (a window made or
    // drawn for the switch goes again when it failed); an answer that came at once finishes
    // it here as before.
    LeafAnswer answer([this, alive = std::weak_ptr(alive_), group, guard = QPointer<WndMgr>(canvas),
                       wnd, discard = created || !switchSelected, switchSelected](bool ok) {
        // The canvas or the window may be gone by now, so both are tested before use. discard
        // covers a drawn window too, because its caller was already told true; an answer at once
        // goes by created instead, and the caller of a drawn window gets false.
        if (alive.expired() || !guard || (wnd && guard->model().indexOf(wnd) < 0))
            return;
        finishCreateOrSwitch(group, *guard, wnd, discard, switchSelected, ok);
    });
    SourcePanels& panels = ops_.panels();
    if (panels.useCustomInputSrc()) {
        if (const std::optional<CustomSourceLeaf> leaf = panels.selectedCustomSource()) {
            switch (leaf->kind) {
                case CustomSourceLeaf::Kind::Controller:
                    handled = switchControllerLeaf(*canvas, wnd, leaf->channel, leaf->subChannel);
                    break;
                case CustomSourceLeaf::Kind::Matrix:
                    handled =
                        switchMatrixLeaf(*canvas, wnd, switchSelected, leaf->matrix, leaf->channel);
                    break;
                case CustomSourceLeaf::Kind::VNC:
                    switchVNCLeaf(*canvas, wnd, switchSelected, leaf->idStr, answer.take());
                    // Without an answer yet, the callback finishes the window later and true only
                    // means that the switch is under way; going on here would finish it twice.
                    if (!answer.cameAtOnce())
                        return true;
                    handled = answer.outcome();
                    break;
                case CustomSourceLeaf::Kind::DecSource:
                    if (switchSelected) {
                        // The operator's double click: the card answers later, and the window
                        // is finished (or dropped again) then.
                        switchDecSourceLeaf(
                            *canvas, wnd, leaf->idStr,
                            [this, alive = std::weak_ptr(alive_), group,
                             guard = QPointer<WndMgr>(canvas), wnd, created](bool ok) {
                                if (alive.expired() || !guard ||
                                    (wnd && guard->model().indexOf(wnd) < 0))
                                    return;
                                // This path finishes through the callback even when it answers at
                                // once, so answer is not used and the true below says nothing
                                // about the outcome.
                                finishCreateOrSwitch(group, *guard, wnd, created, true, ok);
                            });
                        return true;
                    }
                    switchDecSourceLeaf(*canvas, wnd, leaf->idStr, answer.take());
                    if (!answer.cameAtOnce())
                        return true;
                    handled = answer.outcome();
                    break;
                case CustomSourceLeaf::Kind::Other:
                    break;
            }
        }
    } else {
        handled = switchFromInputTrees(*canvas, wnd);
    }
    return finishCreateOrSwitch(group, *canvas, wnd, created, switchSelected, handled);
}

// Ends a switch, either at once or from a card's callback. A window made for it goes again if the
// switch or the opening fails.
bool SourceDrop::finishCreateOrSwitch(int group, WndMgr& canvas, WndObj* wnd, bool created,
                                      bool switchSelected, bool handled) {
    if (created && !handled) {
        WallOperations::discardWnd(canvas, wnd);
        return false;
    }
    if (!handled || !wnd)
        return handled;
    // The caption first, so the record names what the window now shows.
    ops_.updateWndCaption(*wnd);
    const int deviceGroup = ops_.deviceGroupNo(group);
    // A drawn window (switchSelected false) and one made for a cell still have to be opened; a
    // double click on an existing window (switchSelected true, created false) moves it.
    const bool sent = !switchSelected || created ? ops_.sender().open(deviceGroup, *wnd)
                                                 : ops_.sender().move(deviceGroup, *wnd);
    if (!sent && created)
        WallOperations::discardWnd(canvas, wnd);
    return sent;
}

// Only rewrites the window; finishCreateOrSwitch sends the command once this has returned true. In
// direct mode it declines and changes nothing.
bool SourceDrop::switchControllerLeaf(WndMgr& canvas, WndObj* wnd, int channel, int subChannel) {
    const ChannelData* e = ops_.channels().findChannel(channel, subChannel);
    if (!e || e->isPlaceholder() || e->signalType == SignalType::NoType || !wnd ||
        canvas.channelMode())
        return false;
    wnd->channel = e->channel;
    wnd->subChannel = e->subChannel;
    wnd->wndType = e->signalType;
    wnd->caption = e->getDisplayName();
    canvas.redraw();
    return true;
}

// Prefers to leave a selected window on its input and reroute the matrix behind it. The window's
// channel changes only when that input is not fed by the matrix or the window is a drawn one;
// switchMatrixIntoWnd tells the two outcomes apart by comparing the channel before and after.
bool SourceDrop::switchMatrixLeaf(WndMgr& canvas, WndObj* wnd, bool switchSelected, ComType kind,
                                  int input) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    if (!wnd) {
        switching.doSwitchMatrixInput(kind, input);
        return false;
    }
    const ChannelData* chan = inputOf(wnd, true);
    // Takes the kind as an argument, as kind changes further down and the window's input is tested
    // again with the new value.
    auto fedWithPort = [&](ComType k) {
        return switchSelected && chan && ops_.search().isMatrixChannel(k, chan) &&
               matrixPortOf(*chan) > 0;
    };
    if (fedWithPort(kind)) {
        if (isSecondMatrix(kind) &&
            ops_.context().services().matrixPanels->isMatrixPortListed(kind, chan->inMapInput)) {
            for (const MatrixLinkStatus& link :
                 ops_.context().services().matrixPanels->matrixLinks(kind)) {
                // The link wanted is the one behind the first-level input already in use, so that
                // the first level can stay on it. With inMapInput 7 and a link of linkNo 7 and
                // linkState 3, second-level input 12 goes to port 3, and kind and input become the
                // partner and 7.
                if (link.linkNo != chan->inMapInput)
                    continue;
                if (!switching.routeMatrixInput(kind, input, link.linkState))
                    return false;
                kind = matrixPartner(kind);
                input = chan->inMapInput;
                break;
            }
        }
        // Reached with the partner after a matching link, or with a first-level source from the
        // start. A second-level kind without a matching link falls through to the general cascade.
        if (isPrimaryMatrix(kind))
            return switching.routeMatrixInput(kind, input, matrixPortOf(*chan));
    }
    if (!cascadeToFirstLevel(kind, input))
        return false;
    // The cascade may have changed kind, so the window's own input is tried again before another
    // one is taken; a kind of neither level gets its direct route here.
    if (fedWithPort(kind))
        return switching.routeMatrixInput(kind, input, matrixPortOf(*chan));
    ChannelData* e = routeToFreeInput(canvas, kind, input, wnd->wndRect);
    if (!e)
        return false;
    wnd->channel = e->channel;
    wnd->subChannel = e->subChannel;
    canvas.redraw();
    return true;
}

// The answer goes to done, which may run before this returns; doWndCreateOrSwitch tells the two
// cases apart with LeafAnswer. A missing window, an offline client or direct mode is refused at
// once.
void SourceDrop::switchVNCLeaf(WndMgr& canvas, WndObj* wnd, bool switchSelected, const QString& id,
                               std::function<void(bool)> done) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    const std::optional<ScreenCaptureClient> client =
        ops_.options().supportVNC && !canvas.channelMode() && wnd ? switching.findVNCClient(id)
                                                                  : std::nullopt;
    if (!client || !client->online) {
        done(false);
        return;
    }
    const ChannelData* chan = inputOf(wnd, true);
    if (switchSelected && chan && chan->canShowVNCClient(client->kind)) {
        switching.switchVNCSourceLater(client->idStr, chan->channel, chan->subChannel,
                                       std::move(done));
        return;
    }
    // Tells a request under way from an attempt that ended with no input, so that done(false)
    // below does not follow a switch whose callback reports by itself.
    bool sent = false;
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        const FreeInputSearch search = ops_.search();
        ChannelData* e = search.findFreeInputForVNC(client->idStr);
        if (!e)
            return vncPickList(search);
        const int channel = e->channel;
        const int subChannel = e->subChannel;
        sent = true;
        switching.switchVNCSourceLater(
            client->idStr, channel, 0,
            [alive = std::weak_ptr(alive_), guard = QPointer<WndMgr>(&canvas), wnd, channel,
             subChannel, done](bool ok) {
                // The window takes the input once the input took the client.
                const bool shown =
                    ok && !alive.expired() && guard && guard->model().indexOf(wnd) >= 0;
                if (shown) {
                    // Set before done runs, because done can lead to finishCreateOrSwitch, which
                    // sends the window as it stands then.
                    wnd->channel = std::uint8_t(channel);
                    wnd->subChannel = std::uint8_t(subChannel);
                    guard->redraw();
                }
                // A client that reached the input but lost its window counts as a failure, since
                // there is nothing left to open or move.
                done(shown);
            });
        return std::nullopt;
    });
    if (!sent)
        done(false);
}

void SourceDrop::switchDecSourceLeaf(WndMgr& canvas, WndObj* wnd, const QString& id,
                                     std::function<void(bool)> done) {
    SourceSwitching& switching = *ops_.context().services().sourceSwitching;
    // send may hold switching by reference because it is called only inside this function; the
    // callbacks given to it carry their own copies.
    const auto send = [&switching](const QString& idStr, int channel, int subChannel,
                                   std::function<void(bool)> then) {
        switching.switchDecSourceLater(idStr, channel, true, subChannel, std::move(then));
    };
    const std::optional<DecSourceInfo> source =
        ops_.options().supportDecoder && wnd
            ? ops_.context().services().decoderSources->findSource(id)
            : std::nullopt;
    if (!source) {
        done(false);
        return;
    }
    const ChannelData* chan = inputOf(wnd, true);
    // A window on a decoder input keeps it whether it was drawn or selected; switchVNCLeaf does
    // this for a selected window only.
    if (chan && chan->isDecoder()) {
        postCommLog(QStringLiteral("DoWndCreateOrSwitch"), kCom,
                    channelText(chan->channel, chan->subChannel));
        send(source->idStr, chan->channel, chan->subChannel, std::move(done));
        return;
    }
    bool sent = false;
    retryWithFreedInput([&]() -> std::optional<InputPickList> {
        const FreeInputSearch search = ops_.search();
        ChannelData* e = search.findFreeInputForDecSource(*source, false);
        if (!e)
            return decoderPickList(search, &*source);
        postCommLog(QStringLiteral("FindFreeInputForDecSource"), kCom,
                    channelText(e->channel, e->subChannel));
        const int channel = e->channel;
        const int subChannel = e->subChannel;
        sent = true;
        send(source->idStr, channel, subChannel,
             [alive = std::weak_ptr(alive_), guard = QPointer<WndMgr>(&canvas), wnd, channel,
              subChannel, done](bool ok) {
                 // The window takes the input once the card took the source.
                 const bool shown =
                     ok && !alive.expired() && guard && guard->model().indexOf(wnd) >= 0;
                 if (shown) {
                     wnd->channel = std::uint8_t(channel);
                     wnd->subChannel = std::uint8_t(subChannel);
                     guard->redraw();
                 }
                 done(shown);
             });
        return std::nullopt;
    });
    if (!sent)
        done(false);
}

// Fills the window from the selection in the input trees and leaves the sending to
// finishCreateOrSwitch. Channel 0 or a placeholder is turned away before the window is changed.
bool SourceDrop::switchFromInputTrees(WndMgr& canvas, WndObj* wnd) {
    if (!wnd)
        return false;
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    if (!sel || sel->placeholder || sel->channel <= 0)
        return false;
    wnd->caption = sel->caption;
    wnd->channel = std::uint8_t(sel->channel);
    wnd->subChannel = std::uint8_t(sel->subChannel);
    wnd->wndType = sel->signalType;
    applyCropToWnd(*wnd, ops_.channels(), sel->channel, sel->cropPos, sel->subChannel);
    // Where windows carry the number of their input, the id is chosen from the new channel, with
    // the present id handed in as well.
    if (ops_.controllerInfo().windowsNumberedByInput())
        wnd->wndId = chooseWndId(WndIdSource::ChannelMode, sel->channel, wnd->wndId);
    if (wnd->wndType == SignalType::NoType)
        return false;
    canvas.redraw();
    return true;
}

// --- Double click and thumbnails -----------------------------------------------------------

bool SourceDrop::switchMatrixIntoWnd(int group, WndObj& wnd, ComType kind, int input) {
    WndMgr* canvas = ops_.context().canvas(group);
    if (!canvas)
        return false;
    // Remembered because switchMatrixLeaf may either reroute the matrix behind the window or put
    // it on another input. With channel 5 before and after, the window needs no command and a
    // refresh is enough; a change from 5 to 9 has to be sent as a move.
    const int channel = wnd.channel;
    const int subChannel = wnd.subChannel;
    if (!switchMatrixLeaf(*canvas, &wnd, true, kind, input))
        return false;
    if (wnd.channel == channel && wnd.subChannel == subChannel) {
        showSwitched(*canvas, wnd);
        return true;
    }
    canvas->setSelected(&wnd);
    ops_.updateWndCaption(wnd);
    canvas->redraw();
    return ops_.sender().move(ops_.deviceGroupNo(group), wnd);
}

bool SourceDrop::activateCustomSource() {
    SourcePanels& panels = ops_.panels();
    WndMgr* canvas = ops_.currentCanvas();
    if (!canvas || !panels.useCustomInputSrc())
        return false;
    const std::optional<CustomSourceLeaf> leaf = panels.selectedCustomSource();
    if (!leaf)
        return false;
    // In direct mode or with a side screen selected there is no window to fill, so only a matrix
    // source is accepted. true means that the request was passed on, as doSwitchMatrixInput gives
    // no result.
    if (canvas->channelMode() || dynamic_cast<SmallScr*>(canvas->selected())) {
        if (leaf->kind == CustomSourceLeaf::Kind::Matrix) {
            ops_.context().services().sourceSwitching->doSwitchMatrixInput(leaf->matrix,
                                                                           leaf->channel);
            return true;
        }
        // A group only opens or closes in the list.
        if (leaf->kind != CustomSourceLeaf::Kind::Other)
            showError(resText("SDstChannelNeedMatrix"));
        return false;
    }
    // A group only opens or closes in the list; a source needs a window or an empty screen.
    if (leaf->kind != CustomSourceLeaf::Kind::Other && !canvas->hasCurrentCell() &&
        !dynamic_cast<WndObj*>(canvas->selected())) {
        showInformation(inputNeedsTargetText());
        return false;
    }
    // Null with switchSelected true lets doWndCreateOrSwitch take the current cell or the selected
    // window, one of which is there by now unless the leaf is a group.
    return doWndCreateOrSwitch(ops_.currentGroup(), nullptr, true);
}

bool SourceDrop::putSelectedChannelOnWall(const SelectedChannelInfo& sel) {
    // Every way this ends without a window command is told.
    WndMgr* canvas = ops_.currentCanvas();
    if (!canvas)
        return false;
    if (canvas->channelMode()) {
        showError(resText("SDstChannelNeedMatrix"));
        return false;
    }
    // An empty slot or an absent card is no source: no window is opened on channel 0.
    if (sel.placeholder || sel.channel <= 0 || sel.signalType == SignalType::NoType) {
        showInformation(inputNoSignalText(sel.caption));
        return false;
    }
    // A current cell wins over a selected window, as in doWndCreateOrSwitch. The tests from here
    // to addWnd change no window's contents, so they can end the call with nothing to undo.
    const bool isNew = canvas->hasCurrentCell();
    auto* selected = dynamic_cast<WndObj*>(canvas->selected());
    if (!isNew && !selected) {
        showInformation(inputNeedsTargetText());
        return false;
    }
    // A network background is opened into a cell, never switched into a window.
    if (!isNew && sel.signalType == SignalType::NETGround) {
        showInformation(netGroundNeedsCellText());
        return false;
    }
    // Windows numbered by their input: the input's own window, when another one shows it, is
    // selected instead, and a new window takes the input's number.
    const bool numbered = ops_.controllerInfo().windowsNumberedByInput();
    if (numbered) {
        // own equal to selected passes: putting channel 7 again on the selected window that
        // already shows it is an ordinary switch.
        if (WndObj* own = canvas->findWnd(sel.channel); own && own != selected) {
            canvas->setSelected(own);
            showInformation(wndIdTakenText(sel.channel));
            return false;
        }
    }
    WndObj* wnd = selected;
    if (isNew) {
        if (!ops_.mayRunOrTell(WallAction::CreateWindow))
            return false;
        const QPoint cell = canvas->currentCell();  // column, row
        wnd = canvas->addWnd();
        // currentCell holds the column in x and the row in y, while getScreenRect wants the row
        // first.
        wnd->wndRect = canvas->getScreenRect(cell.y(), cell.x());
        if (numbered)
            wnd->wndId = chooseWndId(WndIdSource::ChannelMode, sel.channel, wnd->wndId);
        canvas->setSelected(wnd);
    }
    wnd->channel = std::uint8_t(sel.channel);
    wnd->subChannel = std::uint8_t(sel.subChannel);
    wnd->wndType = sel.signalType;
    applyCropToWnd(*wnd, ops_.channels(), sel.channel, sel.cropPos, sel.subChannel);
    ops_.updateWndCaption(*wnd);
    canvas->redraw();
    const int group = ops_.currentDeviceGroupNo();
    const bool sent = isNew ? ops_.sender().open(group, *wnd) : ops_.sender().move(group, *wnd);
    // Only a window made here is removed when the command fails; a selected one stays on the
    // canvas.
    if (!sent && isNew)
        WallOperations::discardWnd(*canvas, wnd);
    return sent;
}

bool SourceDrop::dropThumbnail(QPoint clientPoint, const ChannelData& input) {
    WndMgr* canvas = ops_.currentCanvas();
    if (!canvas || input.isPlaceholder())
        return false;
    const WndHitInfo hit = canvas->gestureHitTest(clientPoint.x(), clientPoint.y());
    const int group = ops_.currentDeviceGroupNo();
    // A thumbnail on a window swaps its input and keeps its rectangle; this path does not ask for
    // the right to create windows.
    if (hit.hitType == WndHitType::htClient && hit.wnd) {
        WndObj& w = *hit.wnd;
        w.channel = input.channel;
        w.subChannel = input.subChannel;
        w.wndType = input.signalType;
        w.caption = input.getDisplayName();
        const bool sent = ops_.sender().sendSize(group, w);
        canvas->setSelected(&w);
        canvas->redraw();
        ops_.updateAllWndCaptions();
        return sent;
    }
    // The hit type is tested first, so the message about a missing right appears only for a drop
    // on a screen.
    if (hit.hitType != WndHitType::htScreen || !ops_.mayRunOrTell(WallAction::CreateWindow))
        return false;
    const ScreenAt at = canvas->screenAtPoint(clientPoint);
    if (!at.found)
        return false;
    Rect rect;
    // An LED wall uses the screen in that column; a canvas narrower than it is high, such as 1080
    // by 1920, uses its whole content; anything else uses the one screen under the point.
    if (canvas->ledWallMode())
        rect = canvas->getLEDScreenRect(at.col);
    else if (canvas->combWidth() < canvas->combHeight())
        rect = canvas->getContentRect();
    else
        rect = canvas->getScreenRect(at.row, at.col);
    if (!isSendableRect(rect))
        return false;
    WndObj* wnd = canvas->addWnd();
    wnd->channel = input.channel;
    wnd->subChannel = input.subChannel;
    wnd->wndType = input.signalType;
    wnd->caption = input.getDisplayName();
    wnd->wndRect = rect;
    // Opened with its "WindowCreate" record, as a drop from a source list; a command the
    // device manager refused leaves no window behind.
    if (!ops_.sender().open(group, *wnd)) {
        WallOperations::discardWnd(*canvas, wnd);
        return false;
    }
    // Selected only once the open went out, so a refused window is not made the selection before
    // it is discarded.
    canvas->setSelected(wnd);
    canvas->redraw();
    ops_.updateAllWndCaptions();
    return true;
}

}  // namespace vx

/*
 * Carries out the layout commands on the current wall: crops of inputs, split layouts, fitting,
 * window groups and ratios, pre-editing and a few controller settings. A command takes canvas,
 * window or input from the present selection and gives up when one it needs is missing. Changes go
 * to the local objects and, where the controller must follow, are sent to it as well. Work that
 * outlasts its call is the split layout, held as a job in a member, and the VGA adjustment, which
 * waits for a read on the controller's worker.
 */
#include "main/layout/layout_tools.h"
#include "main/layout/split_layout_job.h"

#include "foundation/app/refused_files.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/device/window_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_store.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/layout/split_layout.h"
#include "main/look/shell_texts.h"
#include "main/rights/rights_checks.h"
#include "main/services/not_available.h"
#include "main/sources/controller_reads.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_crop.h"
#include "main/wallops/window_rules.h"
#include "wall/wnd_mgr.h"

#include <QApplication>

#include <algorithm>

namespace vx {

namespace {

QString duplicateCropText(const QString& name) {
    // The text carries a "%s" where the name of the existing crop goes.
    return shellText("SCropExists").replace(QStringLiteral("%s"), name);
}

bool sameRect(const SubWinData& crop, int l, int t, int r, int b) {
    // Only equal edges count as the same crop; overlapping crops are allowed.
    return crop.rect.left == l && crop.rect.top == t && crop.rect.right == r &&
           crop.rect.bottom == b;
}

// A drop source a split layout can use.
bool usableKind(DropSourceType kind) {
    return kind == DropSourceType::stController || kind == DropSourceType::stMatrix ||
           kind == DropSourceType::stVNC || kind == DropSourceType::stDecSource;
}

}  // namespace

LayoutTools::LayoutTools(MainContext& context, WallOperations& ops, DeviceMagr& controller,
                         const ControllerInfo& info, Hooks hooks)
    : context_(context),
      ops_(ops),
      controller_(controller),
      info_(info),
      hooks_(std::move(hooks)) {}

WndMgr* LayoutTools::canvas() const {
    return ops_.currentCanvas();
}

WndObj* LayoutTools::selectedWnd() const {
    return ops_.selectedWnd();
}

int LayoutTools::deviceGroup() const {
    return ops_.currentDeviceGroupNo();
}

// --- Crops -----------------------------------------------------------------------------------

QString LayoutTools::defaultCropName(int number) {
    return resText("SDefSubWinCaption") + QString::number(number);
}

// Gives the first crop with exactly these edges, or null. The pointer belongs to the input and is
// good only as long as that crop stays in its list.
const SubWinData* LayoutTools::findDuplicateCrop(const ChannelData& input, int l, int t, int r,
                                                 int b, const SubWinData* except) {
    for (const auto& crop : input.subWins) {
        if (crop.get() != except && sameRect(*crop, l, t, r, b))
            return crop.get();
    }
    return nullptr;
}

ChannelData* LayoutTools::selectedInput() const {
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    // A placeholder row stands for no input, so it is treated like no selection.
    if (!sel || sel->placeholder)
        return nullptr;
    return context_.channels().findChannel(sel->channel, sel->subChannel);
}

std::optional<int> LayoutTools::selectedCropIndex() const {
    const std::optional<SelectedChannelInfo> sel = ops_.panels().selectedChannelInfo();
    // A negative position means that the input itself is selected and not one of its crops; valid
    // positions count from 0.
    if (!sel || sel->cropPos < 0)
        return std::nullopt;
    return sel->cropPos;
}

// The values are both the proposal and the result. False stands for a cancelled dialog as well as
// for one that is not available, which the operator is told here, so callers just stop.
bool LayoutTools::editCropValues(SourceCropValues& values, std::optional<CropPreview> preview) {
    WindowDialogs& dialogs = *context_.services().windowDialogs;
    if (!dialogs.available()) {
        showFeatureNotAvailable(hooks_.dialogParent);
        return false;
    }
    return dialogs.editSourceCrop(values, std::move(preview), hooks_.dialogParent);
}

// Call it after the input has been changed. Without device data nothing is written, but the tree
// still gets its refresh.
void LayoutTools::saveInput(const ChannelData& input) {
    if (EncryptIniFile* data = context_.deviceData())
        saveChannelData(*data, context_.channels(), &input);
    if (hooks_.refreshInputTree)
        hooks_.refreshInputTree(input);
}

bool LayoutTools::addCrop() {
    // With a crop selected there is nothing to add to: a new crop needs the input itself to be
    // selected.
    if (selectedCropIndex())
        return false;
    ChannelData* input = selectedInput();
    if (!input)
        return false;
    SourceCropValues v;
    // Only a proposal: an input with two crops offers number 3. After a deletion the number may
    // already be in use, as names need not be unique.
    v.caption = defaultCropName(int(input->subWins.size()) + 1);
    if (!editCropValues(v, std::nullopt))
        return false;
    // A caption of blanks falls back to the proposed name.
    if (v.caption.trimmed().isEmpty())
        v.caption = defaultCropName(int(input->subWins.size()) + 1);
    // Checked before anything is created, so a refusal leaves the input unchanged.
    if (const SubWinData* twin = findDuplicateCrop(*input, v.left, v.top, v.right, v.bottom)) {
        showInformation(duplicateCropText(twin->caption), hooks_.dialogParent);
        return false;
    }
    auto crop = std::make_unique<SubWinData>();
    // The crop keeps a plain pointer back to its input, while the input owns the crop.
    crop->owner = input;
    crop->caption = v.caption;
    crop->rect = Rect(v.left, v.top, v.right, v.bottom);
    input->subWins.push_back(std::move(crop));
    saveInput(*input);
    return true;
}

bool LayoutTools::editCrop() {
    const std::optional<int> index = selectedCropIndex();
    ChannelData* input = selectedInput();
    // The index comes from the panel and the list from the channel data, so it is checked against
    // the list before use.
    if (!index || !input || *index >= int(input->subWins.size()))
        return false;
    SubWinData& crop = *input->subWins[size_t(*index)];
    // The dialog works on copies; the crop is changed only after the checks below have passed.
    SourceCropValues v{crop.caption, crop.rect.left, crop.rect.top, crop.rect.right,
                       crop.rect.bottom};
    if (!editCropValues(v, std::nullopt))
        return false;
    if (v.caption.trimmed().isEmpty())
        v.caption = defaultCropName(*index + 1);
    // The crop itself is no duplicate, nor is a crop of the same name.
    for (const auto& other : input->subWins) {
        if (other.get() != &crop && other->caption != v.caption &&
            sameRect(*other, v.left, v.top, v.right, v.bottom)) {
            showInformation(duplicateCropText(other->caption), hooks_.dialogParent);
            return false;
        }
    }
    crop.caption = v.caption;
    crop.rect = Rect(v.left, v.top, v.right, v.bottom);
    saveInput(*input);
    ops_.updateAllWndCaptions();
    return true;
}

bool LayoutTools::deleteCrop() {
    const std::optional<int> index = selectedCropIndex();
    ChannelData* input = selectedInput();
    if (!index || !input || *index >= int(input->subWins.size()))
        return false;
    if (!askYesNo(resText("SDeleteQuery"), true, hooks_.dialogParent))
        return false;
    // This destroys the crop and moves the later ones down: with three crops, deleting index 1
    // turns index 2 into index 1. Indexes and pointers taken before must not be used afterwards.
    input->subWins.erase(input->subWins.begin() + *index);
    saveInput(*input);
    return true;
}

// Turns the part of the input that the selected window shows into a stored crop. If the input
// already has a crop matching the window, that one is edited; otherwise a new one is made once the
// dialog has been accepted.
bool LayoutTools::setWndCrop() {
    WndObj* wnd = selectedWnd();
    if (!context_.channels().cropsSupported || !wnd)
        return false;
    ChannelData* input = context_.channels().getWndChannel(wnd, false);
    if (!input)
        return false;
    SubWinData* existing = input->findSubWinForWnd(*wnd);
    SourceCropValues v;
    if (existing) {
        v.caption = existing->caption;
    } else {
        v.caption = defaultCropName(int(input->subWins.size()) + 1);
    }
    // The dialog starts from the window's present rectangle, also when a matching crop exists.
    v.left = wnd->subRect.left;
    v.top = wnd->subRect.top;
    v.right = wnd->subRect.right;
    v.bottom = wnd->subRect.bottom;
    CropPreview preview;
    // Rectangle and valid flag are handed over as they are before the dialog can preview anything.
    preview.crop = wnd->subRect;
    preview.cropValid = wnd->subValid;
    const int group = deviceGroup();
    const int wndId = wnd->wndId;
    WndMgr* c = canvas();
    // Called while the dialog is open. It looks the window up by its id each time, so a preview
    // for a window that has gone in the meantime does nothing. Otherwise it changes the window
    // itself and sends the change to the device group noted above.
    preview.apply = [this, c, wndId, group](const Rect& crop, bool valid) {
        WndObj* w = c ? c->findWnd(wndId) : nullptr;
        if (!w)
            return;
        w->subValid = valid;
        w->subRect = crop;
        ops_.sender().sendMove(group, *w);
    };
    if (!editCropValues(v, std::move(preview)))
        return false;
    // Four zeros describe no crop at all, so nothing is stored for them.
    if (v.left == 0 && v.top == 0 && v.right == 0 && v.bottom == 0)
        return false;
    SubWinData* crop = existing;
    if (!crop) {
        auto made = std::make_unique<SubWinData>();
        made->owner = input;
        // The plain pointer is taken before the move; it stays good because only the ownership
        // moves and not the object.
        crop = made.get();
        input->subWins.push_back(std::move(made));
    }
    // A new crop is already in the list here, so the size is its number: after two earlier crops
    // it is 3, the same as the name proposed above.
    if (v.caption.trimmed().isEmpty())
        v.caption = defaultCropName(int(input->subWins.size()));
    crop->caption = v.caption;
    crop->rect = Rect(v.left, v.top, v.right, v.bottom);
    // The window shows the crop now (the dialog previewed it on the controller).
    wnd->subValid = true;
    wnd->subRect = crop->rect;
    saveInput(*input);
    ops_.updateAllWndCaptions();
    return true;
}

// --- Split layouts -----------------------------------------------------------------------------

bool LayoutTools::splitLayout(int tag) {
    // Clears the current wall and fills it with windows that all show one source, in the
    // arrangement chosen by the tag. True means that the job was started, not that its windows are
    // open.
    WndMgr* c = canvas();
    if (!c)
        return false;
    // The wall is cleared and filled again: both rules apply.
    if (!ops_.mayRunOrTell(WallAction::CloseAll) || !ops_.mayRunOrTell(WallAction::CreateWindow))
        return false;
    // The source first: without one the wall is left as it is.
    DropSourceInfo source;
    SourcePanels& panels = ops_.panels();
    if (panels.useCustomInputSrc()) {
        // A custom source of a kind that cannot be used is turned into none, so that one check
        // below covers both an unsuitable and a missing source.
        source = panels.describeSelectedCustomSource();
        if (!usableKind(source.srcType))
            source.srcType = DropSourceType::stNone;
    } else if (const std::optional<SelectedChannelInfo> sel = panels.selectedChannelInfo();
               sel && !sel->placeholder) {
        source.srcType = DropSourceType::stController;
        source.channel = sel->channel;
        source.subChannel = sel->subChannel;
        source.type = sel->signalType;
        source.caption = sel->caption;
        source.subWinIdx = sel->cropPos;
    }
    if (source.srcType == DropSourceType::stNone) {
        showInformation(shellText("SSelectSourceFirst"), hooks_.dialogParent);
        return false;
    }

    // Override cursors are stacked, so each one set needs one restore. The job dropped here does
    // not get to its finished step, which is why its wait cursor is taken back by hand before the
    // new one is set.
    if (split_ && split_->running()) {
        split_.reset();  // the new choice replaces the layout under way
        QApplication::restoreOverrideCursor();
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Noted once, so that all windows of this job go to the same device group even if the operator
    // switches walls meanwhile.
    const int group = deviceGroup();
    // The selection is given up first, so that it does not refer to a window that is about to be
    // cleared.
    c->setSelected(nullptr);
    c->clearWnds();
    // The canvas is emptied above and the controller here; both have to start the layout without
    // windows.
    ops_.sender().closeAll(group);
    WallGrid wall{c->rowCount(),   c->colCount(), c->combWidth(),
                  c->combHeight(), c->combSpcW(), c->combSpcH()};
    SplitLayoutJob::Steps steps;
    // The source is captured by value because the job goes on after this method and its local
    // variables have ended. The job lives in a member of this object, which is what the captured
    // pointer relies on.
    steps.prepare = [this, source](WndObj& wnd) {
        wnd.caption = source.caption;
        wnd.channel = std::uint8_t(source.channel);
        wnd.subChannel = std::uint8_t(source.subChannel);
        // Channel and sub-channel are set before this, and the crop before the caption, so that
        // the caption is made for the finished source.
        applyCropToWnd(wnd, context_.channels(), source.channel, source.subWinIdx,
                       source.subChannel);
        ops_.updateWndCaption(wnd);
        // After the caption, which takes the input's type: a source without one is DVI.
        wnd.wndType = source.type == SignalType::NoType ? SignalType::DVI : source.type;
    };
    steps.open = [this, group](const WndObj& wnd) { ops_.sender().open(group, wnd); };
    steps.progress = [this](int percent) {
        if (hooks_.setProgress)
            hooks_.setProgress(percent);
    };
    steps.finished = [](int) { QApplication::restoreOverrideCursor(); };
    // Stored before it starts, so that splitRunning() already knows the job during its first step.
    split_ = std::make_unique<SplitLayoutJob>(*c, splitLayoutRects(tag, wall), std::move(steps));
    split_->start();
    return true;
}

LayoutTools::~LayoutTools() {
    // A job cut off by the destruction cannot restore the cursor itself. The member still exists
    // while this body runs, so its state can be asked here.
    if (split_ && split_->running())
        QApplication::restoreOverrideCursor();
}

bool LayoutTools::splitRunning() const {
    return split_ && split_->running();
}

// --- Fitting, groups, ratios ---------------------------------------------------------------

void LayoutTools::fit(const std::function<void(WndMgr&, WndObj*)>& how) {
    WndMgr* c = canvas();
    WndObj* wnd = selectedWnd();
    // Does nothing without a canvas or a window and does not report it; the callers check the
    // selection themselves to give their result.
    if (c && wnd)
        how(*c, wnd);
}

bool LayoutTools::maxToSingleScreen() {
    if (!selectedWnd())
        return false;
    fit([](WndMgr& c, WndObj* w) { c.fitWndToCell(w); });
    return true;
}

bool LayoutTools::maxToCurScreen() {
    if (!selectedWnd())
        return false;
    fit([](WndMgr& c, WndObj* w) { c.fitWndToCells(w); });
    return true;
}

bool LayoutTools::maxToFullScreen() {
    if (!selectedWnd())
        return false;
    fit([](WndMgr& c, WndObj* w) { c.maximizeWnd(w); });
    return true;
}

bool LayoutTools::maxAllToSingleScreen() {
    WndMgr* c = canvas();
    if (!c)
        return false;
    for (int i = 0; i < c->getWndCount(); ++i) {
        WndObj* w = c->getWnd(i);
        // Locked windows and members of a group keep their place; group 0 means that a window is
        // in no group.
        if (!w->locked && w->wndGroup == 0)
            c->fitWndToCell(w);
    }
    return true;
}

bool LayoutTools::setWndGroup(int group) {
    WndMgr* c = canvas();
    WndObj* wnd = selectedWnd();
    // The range is checked before the cast to one byte, where 256 would turn into 0.
    if (!c || !wnd || group < 0 || group > 4)
        return false;
    // Group 0 takes the window out of its group and leaves its lock as it is.
    wnd->wndGroup = std::uint8_t(group);
    if (group > 0) {
        for (int i = 0; i < c->getWndCount(); ++i) {
            const WndObj* other = c->getWnd(i);
            // A window that joins takes over the lock of the first other member found: if that one
            // is locked, it becomes locked too. In an empty group it keeps its own lock.
            if (other != wnd && other->wndGroup == group) {
                wnd->locked = other->locked;
                break;
            }
        }
    }
    c->redraw();
    context_.services().scenePanel->saveSceneWindowAttrs(0, c->group());
    return true;
}

bool LayoutTools::setRatio(int ratio) {
    WndMgr* c = canvas();
    WndObj* wnd = selectedWnd();
    // Refused before the cast to one byte, where -1 would turn into 255.
    if (!c || !wnd || ratio < 0 || ratio > 4)
        return false;
    wnd->ratio = std::uint8_t(ratio);
    context_.services().scenePanel->saveSceneWindowAttrs(0, c->group());
    return true;
}

// --- Pre-editing -----------------------------------------------------------------------------

void LayoutTools::preEditEnter() {
    // A second call changes nothing. The mode ends through preEditApply() or preEditCancel(),
    // which both switch the commands on again.
    if (preEditing_)
        return;
    preEditing_ = true;
    // From here on changes stay on the canvas and do not reach the controller.
    controller_.setCommandsEnabled(false);
    if (hooks_.preEditButtons)
        hooks_.preEditButtons(true);
}

void LayoutTools::preEditApply() {
    // Has to come first: the close and open commands below would not go out while commands are
    // disabled.
    controller_.setCommandsEnabled(true);
    preEditing_ = false;
    if (WndMgr* c = canvas()) {
        const int group = deviceGroup();
        // No record is kept of the single edits, so the controller's windows are closed and all
        // windows of the canvas opened anew.
        ops_.sender().closeAll(group);
        WindowCommands commands(controller_);
        // The windows are opened between prepare and execute, so that they belong to one switch;
        // keep the three parts in this order.
        commands.prepareSwitch();
        for (int i = 0; i < c->getWndCount(); ++i)
            ops_.sender().open(group, *c->getWnd(i));
        commands.executeSwitch();
    }
    if (hooks_.preEditButtons)
        hooks_.preEditButtons(false);
}

void LayoutTools::preEditCancel() {
    // The wall is refreshed last, when commands are possible again and the mode has ended.
    controller_.setCommandsEnabled(true);
    preEditing_ = false;
    if (hooks_.preEditButtons)
        hooks_.preEditButtons(false);
    if (hooks_.refreshCurrentWall)
        hooks_.refreshCurrentWall();
}

// --- Canvas and controller ---------------------------------------------------------------------

void LayoutTools::setAlpha(int alpha) {
    if (WndMgr* c = canvas())
        c->setForeAlpha(std::clamp(alpha, 1, 100));
    if (hooks_.saveLayout)
        hooks_.saveLayout();
}

void LayoutTools::toggleSmallScrVisible() {
    IniSetting& settings = getIniSetting();
    // A copy of the values from before the change. The settings are a shared object, so a failed
    // save has to put the old state back there.
    const IniSettingValues before = settings;
    settings.smallScrVisible = !settings.smallScrVisible;
    // Not stored: the monitors stay as they were, and the operator is told.
    QString notWritten;
    if (!settings.saveNowOrRestore(before, &notWritten)) {
        showError(fileNotWrittenText(notWritten), hooks_.dialogParent);
        return;
    }
    if (WndMgr* c = canvas())
        c->setSmallScrVisible(settings.smallScrVisible);
}

bool LayoutTools::outputChannelMode(int mode) {
    // The mode clears the wall: the same rule as clearing it.
    if (!ops_.mayRunOrTell(WallAction::CloseAll))
        return false;
    // A failed clearing stops the change only if windows are still there; an empty wall, or no
    // canvas, lets the mode be written.
    if (!ops_.closeAllCurrent() && canvas() && canvas()->getWndCount() > 0)
        return false;
    WallLayoutCommands(controller_).writeLayerMode(mode, deviceGroup());
    return true;
}

void LayoutTools::testWnd() {
    if (!checkRight(Right::Admin, hooks_.dialogParent))
        return;
    ControllerDialogs& dialogs = *context_.services().controllerDialogs;
    if (!dialogs.available()) {
        showFeatureNotAvailable(hooks_.dialogParent);
        return;
    }
    const int group = ops_.currentGroup();
    // The group serves as an index here, so it is kept within the four entries: 5 would read entry
    // 3.
    const WallGroupGeometry& g = info_.groups[size_t(std::clamp(group, 0, 3))];
    const Resulation& t = g.combination.timing;
    // The group's size and the refresh rate its output timing names.
    dialogs.showScreenTest(info_.hasGroups, g.screenHeight, g.screenWidth, t.vsync, group,
                           hooks_.dialogParent);
}

// The input is that of the selected window or the one selected in the source list. True means that
// the adjustment was sent or its check was started; a card without the feature is reported later.
bool LayoutTools::vgaAuto(bool ofWindow) {
    const ChannelData* input = nullptr;
    if (ofWindow) {
        if (const WndObj* wnd = selectedWnd())
            input = context_.channels().getWndChannel(wnd, false);
    } else {
        input = selectedInput();
    }
    if (!input || input->signalType != SignalType::VGA)
        return false;
    // Copied as a number, because the pointer to the input may no longer be good when the worker's
    // answer arrives.
    const int channel = input->channel;
    // Inputs with this card kind get their own command at once, without asking for the feature
    // first.
    if (input->vgaCardKind == 1) {
        InputParamCommands(controller_).writeWrv3(channel);
        return true;
    }
    // Whether the card has the feature is read on the worker; the adjustment follows.
    readController(
        controller_.jobs(), context_, alive_.get(),
        [channel](ControllerChannel& ch) {
            bool on = false;
            // Only the return code counts: a negative one means that the card lacks the feature,
            // and the value read into the flag is not needed.
            return InputParamCommands(ch).readVGAAuto(channel, on);
        },
        [this, channel](int result) {
            if (result >= 0)
                InputParamCommands(controller_).writeVGAAuto(channel, false, true);
            else
                showError(resText("SInputCardNotSupport"), hooks_.dialogParent);
        });
    return true;
}

}  // namespace vx

/*
 * Ties the controller's channel tree and the custom source tree to the channel list, the stored
 * settings, the property menu and the wall. A connection fills the channel list and rebuilds the
 * controller tree from it; renames and link edits change the entries, save them and refresh both
 * trees. A right click records the list in menuList_, turns its current item into facts and shows
 * or hides the shared menu actions from them. Some facts are read from the device and arrive
 * later, so their answers carry channel numbers and are matched against the menu still offered. In
 * the other direction, a window selected on the wall is followed into the trees after a short
 * delay.
 */
#include "main/sources/input_source_panels.h"

#include "main/look/shell_texts.h"
#include "main/rights/rights_checks.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/controller_channel.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/scene_commands.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_list_loader.h"
#include "main/channels/channel_names.h"
#include "main/channels/channel_store.h"
#include "main/channels/controller_card_report.h"
#include "main/channels/signals_file.h"
#include "main/channels/source_captions.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/services/not_available.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/user_rights.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/controller_reads.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_src_lookup.h"
#include "main/sources/input_status_poller.h"
#include "main/sources/source_group_rules.h"
#include "main/sources/source_tree_widget.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace vx {
namespace {

// The name becomes the action's object name and, in lower case, its key in actions_ and handlers_.
// applyOffer addresses the items by the same names, so a name changed in one place has to change
// in the other as well.
struct MenuItemDef {
    const char* name;
    const char* text;  // the name of its shell text
};

// The property menu in its order; the mode items go into the "工作模式" sub-menu.
constexpr MenuItemDef kPropertyItems[] = {
    {"actRename", "SInMenuRename"},
    {"actAddSubWin", "SInMenuAddCrop"},
    {"actDelSubWin", "SInMenuDelCrop"},
    {"actEditSubWin", "SInMenuEditCrop"},
    {"actVGAAuto", "SInMenuVgaAuto"},
    {"actEncoderNetSet", "SInMenuNetSet"},
    {"actEncoderUserSet", "SInMenuUserSet"},
    {"actEncoderVideoSet", "SInMenuVideoSet"},
    {"actEncoderOsdSet", "SInMenuOsdSet"},
    {"actShowFlagChl", "SInMenuShowLogo"},
    {"actChlFlag", "SInMenuLogoSet"},
    {"actInputPropCfg", "SInMenuCardCfg"},
    {"actInputInfo", "SInMenuSourceInfo"},
    {"btnClearVideoSource", "SInMenuClearSource"},
    {"btnDecodingCapability", "SInMenuDecodeCap"},
    {"btnConnStatus", "SInMenuConnStatus"},
    {"btnPreLike", "SInMenuPreview"},
    {"btnDecoderSetup", "SInMenuDecoderSetup"},
    {"btnReadDDR3Status", "SInMenuDdr3"},
    {"btnSetupInBackground", "SInMenuNoSignalColor"},
    {"btnEDIDModify", "SInMenuEdid"},
};

// These become checkable items, since applyOffer gives them a check mark besides their visibility.
constexpr MenuItemDef kModeItems[] = {
    {"btnDecoderModeSingle", "SInModeSingle"},
    {"btnDecoderModeDOne", "SInModeFour"},
    {"btnVGADVIModeCIF", "SInModeNine"},
    {"btnDecorderIIMode16", "SInModeSixteen"},
};

// A host without a layout is left as it is, which is the case for the hosts the constructor makes
// itself; the panel has already been given its host when it was constructed.
void addToHost(QWidget* host, QWidget* panel) {
    if (!host)
        return;
    if (QLayout* layout = host->layout())
        layout->addWidget(panel);
}

// The callers take an empty optional as "no new name" and leave without saving. They test the
// optional and not the text, so an empty string would count as a name.
std::optional<QString> askNewName(const QString& current, QWidget* parent) {
    TextPromptRequest request;
    request.caption = resText("SRenameCap");
    request.label = resText("SRenamePrompt");
    request.text = current;
    request.parent = parent;
    return askText(request);
}

}  // namespace

// The names run in menu order: 21 property items, the sub-menu, its 4 modes and the rename menu's
// item. That makes 27 entries, and 26 once the second "actRename" is dropped.
QStringList inputMenuItemNames() {
    QStringList out;
    for (const MenuItemDef& d : kPropertyItems)
        out << QString::fromLatin1(d.name);
    out << QStringLiteral("bsiDecoderMode");
    for (const MenuItemDef& d : kModeItems)
        out << QString::fromLatin1(d.name);
    // The separate rename menu has an item of this name too. It is already in the list from
    // kPropertyItems, which is why duplicates are removed afterwards while the first position is
    // kept.
    out << QStringLiteral("actRename");
    out.removeDuplicates();
    return out;
}

// The order matters: the panels come first, because the poller's callback, the signal connections
// and the menus, which are children of control_, use them.
InputSourcePanels::InputSourcePanels(MainContext& context, QWidget* controlHost,
                                     QWidget* inputSrcHost, Hooks hooks, QTimer* filterTimer,
                                     QTimer* selectionTimer, QObject* parent)
    : QObject(parent), context_(context), hooks_(std::move(hooks)) {
    // A missing host is replaced by a widget owned here, so the code below can pass a host to the
    // panels in either case.
    if (!controlHost) {
        ownedControlHost_ = std::make_unique<QWidget>();
        controlHost = ownedControlHost_.get();
    }
    if (!inputSrcHost) {
        ownedInputSrcHost_ = std::make_unique<QWidget>();
        inputSrcHost = ownedInputSrcHost_.get();
    }
    control_ = new ControllerInputPanel(context_.channels(), controlHost);
    addToHost(controlHost, control_);
    custom_ = new CustomSourcePanel(filterTimer, inputSrcHost);
    addToHost(inputSrcHost, custom_);
    custom_->supportInputSrc = getOEMConfig().supportInputSrc;

    // Asked as a drag starts: a drag the busy link holds back is told.
    const auto linkBusy = [this] {
        // Without a controller the link counts as not busy, and dragRefusedBusy is then not
        // called.
        const bool busy = hooks_.controller && hooks_.controller->isBusy();
        if (busy && hooks_.dragRefusedBusy)
            hooks_.dragRefusedBusy();
        return busy;
    };
    control_->linkBusy = linkBusy;
    custom_->linkBusy = linkBusy;

    poller_ = new InputStatusPoller(context_.channels(), hooks_.controller,
                                    hooks_.clock ? *hooks_.clock : steadyClock(), this);
    // The mode is handed over before the nodes are updated, so that they are drawn by the mode
    // that belongs to the new statuses.
    connect(poller_, &InputStatusPoller::statusesChanged, this, [this] {
        control_->setStatusMode(poller_->statusMode());
        control_->updateAllChannelNodes();
    });

    // Works as a delay: wallSelectionChanged restarts the timer and followWallSelection stops it.
    // Selections at 0, 100 and 150 ms thus lead to one run at about 350 ms. The stop here covers a
    // timer passed in that is already running.
    selectionTimer_ = selectionTimer ? selectionTimer : new QTimer(this);
    selectionTimer_->setInterval(200);
    selectionTimer_->stop();
    connect(selectionTimer_, &QTimer::timeout, this, &InputSourcePanels::followWallSelection);

    connect(control_, &ControllerInputPanel::activated, this, &InputSourcePanels::channelActivated);
    // The position is relative to the tree's viewport and has to be mapped from there. popup()
    // returns at once, so the event loop goes on and an answer from the device can still change
    // the menu while it is open.
    connect(control_, &ControllerInputPanel::contextMenuRequested, this,
            [this](QWidget* list, const QPoint& pos) {
                if (QMenu* menu = prepareContextMenu(list))
                    menu->popup(static_cast<QTreeWidget*>(list)->viewport()->mapToGlobal(pos));
            });
    connect(custom_, &CustomSourcePanel::activated, this, &InputSourcePanels::sourceActivated);
    connect(custom_, &CustomSourcePanel::thumbnailsChanged, this,
            &InputSourcePanels::thumbnailsChanged);
    connect(custom_, &CustomSourcePanel::contextMenuRequested, this,
            [this](QWidget* list, const QPoint& pos) {
                if (QMenu* menu = prepareContextMenu(list))
                    menu->popup(static_cast<QTreeWidget*>(list)->viewport()->mapToGlobal(pos));
            });
    buildMenus();
}

// The panels are deleted in the destructor's body, while hooks_ and the other members their
// callbacks use still exist. The menus are children of control_ and go with it.
InputSourcePanels::~InputSourcePanels() {
    delete control_;
    delete custom_;
}

// --- Connection --------------------------------------------------------------------------

void InputSourcePanels::rebuildInputChannels(const ControllerInfo& info, bool offline) {
    // Without device data the method leaves before anything is emptied, so the old list and trees
    // stay usable.
    EncryptIniFile* data = context_.deviceData();
    if (!data)
        return;
    ChannelBuildOptions options = ChannelBuildOptions::fromEdition();
    options.offlineMode = offline;
    // Asks for the keys held down at this moment. The modifiers of the last input event could be
    // out of date, since a rebuild need not come from a key or mouse event.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    options.altHeld = keys.testFlag(Qt::AltModifier);
    options.ctrlHeld = keys.testFlag(Qt::ControlModifier);
    bool probeVgaAuto = false;
    // The device is asked about VGA adjustment after the build only when there is a controller and
    // the rebuild is not an offline one. An unset sceneFormat2 counts as false.
    if (ControllerChannel* c = hooks_.controller) {
        options.devMode = c->isDevMode();
        if (!offline) {
            // Probed once per connection by the connection itself.
            options.hasSceneFormat2 = info.sceneFormat2.value_or(false);
            // Read on the worker after the build; only the list's VGA adjustment flag
            // depends on it.
            probeVgaAuto = true;
        }
    }
    // The trees point into the list: empty them before the list is rebuilt.
    control_->tree().clear();
    control_->tvCin2->clear();
    // The presence flags start over at every connection; the build only sets them.
    context_.channels().decoderInputsPresent = info.decoderInputsPresent;
    context_.channels().vncInputsPresent = info.vncInputsPresent;
    // Fills the list the trees point into, so channelsRebuilt has to follow before the nodes are
    // used again.
    loadInputChannels(context_.channels(), *data, cardReportFromController(info), options,
                      signalsFilePath());
    channelsRebuilt();
    if (probeVgaAuto) {
        // Counts the reads under way: raised before the read is handed over and lowered first
        // thing in its answer. The logo read below keeps the same pairing.
        ++controllerReads_;
        // The first function runs with the channel and touches nothing of this object; the second
        // brings the result back. It holds its own copy of options, because the local one is gone
        // by then, and is mutable so that it can enter the answer into that copy before the flag
        // is worked out.
        readController(
            controllerJobs(*hooks_.controller, ownJobs_), context_, this,
            [](ControllerChannel& ch) { return InputParamCommands(ch).hasVGAAuto(); },
            [this, options](bool hasVGAAuto) mutable {
                --controllerReads_;
                options.hasVGAAuto = hasVGAAuto;
                context_.channels().vgaAutoSupported = vgaAutoSupportedFor(options);
            });
    }
}

// The status mode is set before the rebuild so that the new nodes start with it, and the wall
// marks come last because they are put on the nodes just made. The first input becomes the current
// one only when online and when the tree has a top-level item.
void InputSourcePanels::channelsRebuilt() {
    control_->setStatusMode(poller_->statusMode());
    control_->rebuild();
    if (!context_.offlineMode() && control_->tvCin->topLevelItemCount() > 0)
        control_->tvCin->setCurrentItem(control_->tvCin->topLevelItem(0));
    refreshWallUse();
}

// The poller is reset with the stored facts first, and its mode is asked for only after that,
// since the reset is what gives it the new input status mode and port counts.
void InputSourcePanels::setControllerFacts(ControllerFacts facts) {
    facts_ = std::move(facts);
    poller_->reset(facts_.inputStatusMode, facts_.cardPortCounts, facts_.deviceKind);
    control_->setStatusMode(poller_->statusMode());
    control_->updateAllChannelNodes();
}

// Without device data nothing is loaded and the custom tree keeps what it holds.
void InputSourcePanels::loadInputSources() {
    if (const EncryptIniFile* data = context_.deviceData())
        custom_->load(*data);
}

void InputSourcePanels::saveInputSources() {
    if (EncryptIniFile* data = context_.deviceData())
        custom_->save(*data);
}

bool InputSourcePanels::customTreeInUse() const {
    return custom_->useCustomInputSrc();
}

// Collects what decides about the navigation groups (edition, user, device kind, inputs present,
// custom tree in use) and applies the result. It reads the presence flags of the channel list, so
// it belongs after rebuildInputChannels, which sets them anew.
void InputSourcePanels::updateSourcePanels() {
    custom_->fill();
    const ChannelList& list = context_.channels();
    const OEMConfig& edition = getOEMConfig();
    SourceGroupFacts f;
    f.customTreeInUse = customTreeInUse();
    f.restrictedNormalUser = isPermitNormalUser(edition, userMgr());
    f.deviceKind = facts_.deviceKind;
    f.vncInputs = list.vncInputsPresent;
    f.decoderInputs = list.decoderInputsPresent;
    f.supportVNC = edition.supportVNC;
    f.supportDecoder = edition.supportDecoder;
    const SourceGroupVisibility v = sourceGroupVisibility(f);
    if (hooks_.setGroupVisible) {
        hooks_.setGroupVisible(nav_group::kInputSrc, v.inputSrc);
        hooks_.setGroupVisible(nav_group::kControl, v.control);
    }
    if (hooks_.updateMatrixPanels)
        hooks_.updateMatrixPanels();
    // These two results are optional: an unset one leaves its group as it is, including what
    // updateMatrixPanels has just done to it. The two groups above get a value on each call.
    if (hooks_.setGroupVisible) {
        if (v.vnc)
            hooks_.setGroupVisible(nav_group::kVNC, *v.vnc);
        if (v.decoder)
            hooks_.setGroupVisible(nav_group::kDec, *v.decoder);
    }
}

// --- Names -------------------------------------------------------------------------------

bool InputSourcePanels::isRestrictedUser() const {
    // Either of the two limits is enough. The result blocks renaming in renameIn and the context
    // menus in prepareContextMenu.
    const OEMConfig& edition = getOEMConfig();
    return isMinPermitUser(edition, userMgr()) || isPermitNormalUser(edition, userMgr());
}

// Finds the list to rename in: the focused one if it is the custom tree, the controller tree or a
// list the hook can name, else the one the last menu was prepared for. The focus alone would not
// do, as it may lie on a widget that has no names.
void InputSourcePanels::rename() {
    QWidget* focus = QApplication::focusWidget();
    QWidget* list = nullptr;
    for (QWidget* w :
         {static_cast<QWidget*>(custom_->tvInputSrc), static_cast<QWidget*>(control_->tvCin)}) {
        if (focus == w)
            list = w;
    }
    if (!list && focus && hooks_.otherListNameEdit && hooks_.otherListNameEdit(focus))
        list = focus;
    renameIn(list ? list : menuList_);
}

// Returns true only after a name has been applied and saved. A list that is neither of the two
// trees needs a NameEdit with an apply function; without one the method leaves before the rights
// check, so the user gets no rights message where there was nothing to rename.
bool InputSourcePanels::renameIn(QWidget* list) {
    std::optional<Hooks::NameEdit> other;
    if (list != custom_->tvInputSrc && list != control_->tvCin) {
        if (hooks_.otherListNameEdit)
            other = hooks_.otherListNameEdit(list);
        if (!other || !other->apply)
            return false;
    }
    // Names are stored settings: users the edition restricts may not change them.
    if (isRestrictedUser()) {
        showError(rightsErrorText());
        return false;
    }
    // A list outside these panels supplies its current text and stores the new one itself through
    // apply; the common save then follows as for the trees.
    if (other) {
        const std::optional<QString> text = askNewName(other->current, list);
        if (!text)
            return false;
        other->apply(*text);
        saveAllNames(nullptr);
        return true;
    }
    return list == custom_->tvInputSrc ? renameSourceNode() : renameChannelNode();
}

bool InputSourcePanels::renameSourceNode() {
    InputSrc* source = sourceOfItem(custom_->tvInputSrc->currentItem());
    if (!source)
        return false;
    const std::optional<QString> text = askNewName(source->getCaption(), custom_);
    if (!text)
        return false;
    source->setCaption(*text);
    // saveAllNames does not call custom_->save, so a group's caption needs this additional save to
    // be kept.
    if (source->isGroup())
        saveInputSources();
    saveAllNames(nullptr);
    return true;
}

// With a crop selected its own caption is edited and the input's name stays untouched; otherwise
// the prompt starts with the input's display name.
bool InputSourcePanels::renameChannelNode() {
    const ChannelSelection sel = channelSelectionOf(control_->tvCin->currentItem());
    if (sel.isEmpty())
        return false;
    const QString current = sel.crop ? sel.crop->caption : sel.entry->getDisplayName();
    const std::optional<QString> text = askNewName(current, control_);
    if (!text)
        return false;
    // The caption is a plain field that is assigned directly, so the text is cleaned here. The
    // input's name goes through setUserName instead.
    if (sel.crop)
        sel.crop->caption = cleanChannelName(*text);  // stored in the device data as well
    else
        sel.entry->setUserName(*text);
    saveAllNames(nullptr);
    return true;
}

// Common end of the renames: save, then refresh both trees, then tell listeners. `entry` narrows
// the saving of the channel data and is passed on in the signal; null means that no single input
// is named. The matrix port names and the decoder settings are saved whatever `entry` is.
void InputSourcePanels::saveAllNames(const ChannelData* entry) {
    if (hooks_.saveMatrixPortNames)
        hooks_.saveMatrixPortNames();
    if (EncryptIniFile* data = context_.deviceData())
        saveChannelData(*data, context_.channels(), entry);
    // These settings go to the program's configuration and not to the device data, so they are
    // written even when no device data is there.
    context_.services().decoderSources->saveServerSettings(context_.config());
    control_->updateAllChannelNodes();
    custom_->refresh();
    Q_EMIT namesSaved(entry);
}

// Takes a position in the channel list, not a channel number, and asks nothing. Returns false,
// with nothing saved, when there is no entry at that position.
bool InputSourcePanels::renameChannel(int index, const QString& name) {
    ChannelData* e = context_.channels().at(index);
    if (!e)
        return false;
    e->setUserName(name);
    saveAllNames(e);
    return true;
}

// --- Input links -------------------------------------------------------------------------

void InputSourcePanels::editInputLinks() {
    // Stricter than renaming: there the restricted users are turned away, here everybody who is
    // not an administrator.
    if (!userMgr().isAdmin()) {
        showError(rightsErrorText());
        return;
    }
    ChannelList& list = context_.channels();
    const QList<ChannelData*> inputs = linkableInputs(list);
    const InputMapChoices choices =
        hooks_.inputMapChoices ? hooks_.inputMapChoices() : InputMapChoices{};
    QWidget* parent = control_->window();
    // A form supplied by the hook takes the place of the built-in one and gets the same arguments.
    // If it returns false, nothing is refreshed or saved and matrixLinkMode keeps its value.
    const bool ok = hooks_.showInputMap ? hooks_.showInputMap(inputs, choices, parent)
                                        : showInputMapForm(inputs, choices, parent);
    if (!ok)
        return;
    control_->updateAllChannelNodes();
    custom_->refresh();
    if (EncryptIniFile* data = context_.deviceData())
        saveChannelData(*data, list);
    // Derived anew from the inputs after the edit, so removing the last link switches the mode off
    // again. This happens without device data too.
    list.matrixLinkMode = list.anyInputLinked();
}

// --- Context menu ------------------------------------------------------------------------

void InputSourcePanels::buildMenus() {
    // Builds the actions once; later menus reuse them and differ only in what applyOffer shows and
    // checks.
    pmProperty_ = new QMenu(control_);
    pmProperty_->setObjectName(QStringLiteral("pmProperty"));
    // The action looks up its handler when it is triggered, not here, so handlers may be set or
    // replaced after the menus exist. The name is captured by value, and the text as a pointer to
    // a string literal, which stays valid.
    auto addItem = [this](QMenu* menu, const MenuItemDef& d) {
        const QString name = QString::fromLatin1(d.name);
        QAction* a = menu->addAction(QString());
        a->setObjectName(name);
        followLanguage(a, [text = d.text] { return shellText(text); });
        actions_.insert(name.toLower(), a);
        connect(a, &QAction::triggered, this, [this, name] { runMenuAction(name); });
        return a;
    };
    for (const MenuItemDef& d : kPropertyItems) {
        QAction* a = addItem(pmProperty_, d);
        // Qt flips a checkable action before it emits triggered, so the handler of this item finds
        // the new state and not the one the menu was opened with.
        if (QLatin1String(d.name) == QLatin1String("actShowFlagChl"))
            a->setCheckable(true);
    }
    bsiDecoderMode_ = pmProperty_->addMenu(QString());
    followLanguage(bsiDecoderMode_,
                   [m = bsiDecoderMode_] { m->setTitle(shellText("SDecoderModeMenu")); });
    // A sub-menu is shown or hidden in its parent through its menuAction, so that action is what
    // goes into actions_, under the lower-case key menuAction() searches for.
    bsiDecoderMode_->setObjectName(QStringLiteral("bsiDecoderMode"));
    bsiDecoderMode_->menuAction()->setObjectName(QStringLiteral("bsiDecoderMode"));
    actions_.insert(QStringLiteral("bsidecodermode"), bsiDecoderMode_->menuAction());
    for (const MenuItemDef& d : kModeItems)
        addItem(bsiDecoderMode_, d)->setCheckable(true);

    pmRename_ = new QMenu(control_);
    pmRename_->setObjectName(QStringLiteral("pmRename"));
    // This second "actRename" is not entered in actions_, where the property menu's item has that
    // key. It calls renameIn directly, so replacing the handler of "actRename" changes the
    // property menu only.
    QAction* rename = pmRename_->addAction(QString());
    rename->setObjectName(QStringLiteral("actRename"));
    followLanguage(rename, [] { return shellText("SRenameMenu"); });
    connect(rename, &QAction::triggered, this, [this] { renameIn(menuList_); });

    // Uses the list the menu was prepared for and not the focus, unlike rename(). A later
    // setMenuHandler for the same name replaces this default.
    setMenuHandler(QStringLiteral("actRename"), [this] { renameIn(menuList_); });
}

QAction* InputSourcePanels::menuAction(const QString& name) const {
    return actions_.value(name.toLower(), nullptr);
}

// Names are compared without regard to case. An empty function removes the handler, after which
// the item shows the "not available" message.
void InputSourcePanels::setMenuHandler(const QString& name, std::function<void()> handler) {
    if (handler)
        handlers_.insert(name.toLower(), std::move(handler));
    else
        handlers_.remove(name.toLower());
}

// The handler is called in place inside handlers_, so it must not replace or remove itself while
// it runs.
void InputSourcePanels::runMenuAction(const QString& name) {
    const auto it = handlers_.constFind(name.toLower());
    if (it != handlers_.constEnd()) {
        (*it)();
        return;
    }
    showFeatureNotAvailable(control_->window());
}

// Gives the input behind the list's current item, or null for an unknown list, an empty selection
// or a custom node that is not a controller input. `cropSelected` must not be null; it becomes
// true only for a crop in tvCin, while a crop chosen in tvCin2 counts as its input.
ChannelData* InputSourcePanels::selectedEntry(QWidget* list, bool* cropSelected) const {
    *cropSelected = false;
    if (list == control_->tvCin || list == control_->tvCin2) {
        const ChannelSelection sel =
            channelSelectionOf(static_cast<QTreeWidget*>(list)->currentItem());
        *cropSelected = sel.crop != nullptr && list == control_->tvCin;
        return sel.entry;
    }
    if (list == custom_->tvInputSrc || list == custom_->tvInputSrc2) {
        const InputSrc* s = sourceOfItem(static_cast<QTreeWidget*>(list)->currentItem());
        // A custom node stores channel numbers and no pointer, so the input is looked up in the
        // current list; the result is null if the list has no such input.
        if (s && s->kind() == InputSrcKind::Controller) {
            const auto* c = static_cast<const InputController*>(s);
            return context_.channels().findChannel(c->channel, c->subChannel);
        }
    }
    return nullptr;
}

// Returns an offer at once from what is known and starts up to two reads for the rest. Their
// answers come back through channelLogoRead and decoderModeRead, which work out the offer again
// from the facts kept here.
PropertyMenuOffer InputSourcePanels::propertyMenuOfferFor(QWidget* list) {
    PropertyMenuFacts f;
    bool crop = false;
    ChannelData* e = selectedEntry(list, &crop);
    const OEMConfig& edition = getOEMConfig();
    const ChannelList& channels = context_.channels();
    f.entry = e;
    f.cropSelected = crop;
    f.cropsSupported = channels.cropsSupported;
    f.vgaAutoSupported = channels.vgaAutoSupported;
    f.deviceKind = facts_.deviceKind;
    f.supportDecoder = edition.supportDecoder;
    f.supportVNC = edition.supportVNC;
    f.showBgDDR3 = hooks_.showBgDDR3 && hooks_.showBgDDR3();
    // The answer carries the channel and sub-channel and not the entry: the list may be rebuilt in
    // the meantime, which would leave a pointer to an entry that is gone.
    if (needsLogoRead(f, facts_.channelLogoSupport) && hooks_.controller) {
        // The controller answers later, on the worker; until then the logo items stay hidden
        // (as when the read fails, which is told), then the menu still offered for the input
        // shows them.
        const int channel = e->channel;
        const int subChannel = e->subChannel;
        ++controllerReads_;
        readController(
            controllerJobs(*hooks_.controller, ownJobs_), context_, this,
            [channel, subChannel](ControllerChannel& ch) -> std::optional<bool> {
                // Zero means the read succeeded. The empty optional keeps a failed read apart from
                // a logo that is switched off, which is a valid answer of false.
                bool shown = false;
                if (LogoCommands(ch).readChannelLogo(channel, subChannel, shown) == 0)
                    return shown;
                return std::nullopt;
            },
            [this, channel, subChannel](std::optional<bool> shown) {
                --controllerReads_;
                if (shown)
                    channelLogoRead(channel, subChannel, *shown);
                else if (hooks_.tell)
                    // The logo items stay hidden: nothing known can be offered. Said, so
                    // their absence is not taken for an input without a logo.
                    hooks_.tell(shellText("SLogoReadFailed"));
            });
    }
    if (e && needsDecoderModeRead(e) && hooks_.readDecoderWorkMode) {
        // The card answers later; until then the menu shows the mode the input has stored.
        const int channel = e->channel;
        const int subChannel = e->subChannel;
        // The guarded pointer makes an answer harmless that comes after this object is gone, and
        // an empty mode changes nothing. The facts are copied into the answer as they stood when
        // the menu was prepared.
        hooks_.readDecoderWorkMode(
            *e, [self = QPointer<InputSourcePanels>(this), channel, subChannel,
                 f](std::optional<WndMode> mode) {
                if (self && mode)
                    self->decoderModeRead(channel, subChannel, *mode, f);
            });
    }
    // Kept so that a late answer can add its part and work out the offer again without collecting
    // the other facts a second time.
    menuFacts_ = f;
    return propertyMenuOffer(f);
}

// The answer counts only if the input still exists, is still the current item of the menu's list
// and is the one the facts describe. Example: after a right click on channel 3 and then on channel
// 4, the late answer for 3 finds the entry of 4 selected and is dropped.
void InputSourcePanels::channelLogoRead(int channel, int subChannel, bool shown) {
    ChannelData* e = context_.channels().findChannel(channel, subChannel);
    bool crop = false;
    if (!e || !menuList_ || selectedEntry(menuList_, &crop) != e || menuFacts_.entry != e)
        return;
    menuFacts_.logoShown = shown;
    applyOffer(propertyMenuOffer(menuFacts_));
}

// Does two separate things with the answer: it applies the mode to the input, even if the menu has
// moved on, and updates the menu only if that is still offered for this input.
void InputSourcePanels::decoderModeRead(int channel, int subChannel, WndMode mode,
                                        PropertyMenuFacts facts) {
    ChannelList& channels = context_.channels();
    ChannelData* e = channels.findChannel(channel, subChannel);
    if (!e)
        return;
    // The menu still offered for this input follows the answer.
    bool crop = false;
    // Has to be determined before the mode is applied, because the rebuild that follows changes
    // the selection this test looks at.
    const bool offered = menuList_ && selectedEntry(menuList_, &crop) == e;
    if (hooks_.applyDecoderWorkMode) {
        // Applying the mode rebuilds the tree, which selects another input; the menu's
        // commands act on the selection, so the clicked input is selected again.
        hooks_.applyDecoderWorkMode(*e, mode);
        // The entry is looked up again because the rebuild may have replaced it; the earlier
        // pointer must not be used past this point.
        e = channels.findChannel(channel, subChannel);
        if (e && offered)
            control_->selectEntry(e);
    }
    if (!e || !offered)
        return;
    // The facts were copied when the menu was prepared, so their entry pointer may be out of date
    // and is replaced along with the mode.
    facts.entry = e;
    facts.decoderMode = mode;
    // A logo switch read for the same menu meanwhile stays shown.
    if (menuFacts_.entry == e)
        facts.logoShown = menuFacts_.logoShown;
    menuFacts_ = facts;
    applyOffer(propertyMenuOffer(facts));
}

// Sets the state of all the property and mode items on each call, so nothing is left over from the
// menu of another input. An unknown name is skipped without a message, as menuAction() returns
// null for it.
void InputSourcePanels::applyOffer(const PropertyMenuOffer& o) {
    auto show = [this](const char* name, bool visible) {
        if (QAction* a = menuAction(QString::fromLatin1(name)))
            a->setVisible(visible);
    };
    auto mode = [this](const char* name, DecoderModeItems item) {
        if (QAction* a = menuAction(QString::fromLatin1(name))) {
            a->setVisible(item.visible);
            a->setChecked(item.down);
        }
    };
    show("actRename", o.rename);
    show("actAddSubWin", o.addSubWin);
    show("actDelSubWin", o.delSubWin);
    show("actEditSubWin", o.editSubWin);
    show("actVGAAuto", o.vgaAuto);
    show("actEncoderNetSet", o.encoderNetSet);
    show("actEncoderUserSet", o.encoderUserSet);
    show("actEncoderVideoSet", o.encoderVideoSet);
    show("actEncoderOsdSet", o.encoderOsdSet);
    show("actShowFlagChl", o.showFlagChl);
    // setChecked does not emit triggered, so bringing the check mark up to date does not run the
    // item's handler. The same holds for the mode items above.
    if (QAction* a = menuAction(QStringLiteral("actShowFlagChl")))
        a->setChecked(o.showFlagChlChecked);
    show("actChlFlag", o.chlFlag);
    show("actInputPropCfg", o.inputPropCfg);
    show("actInputInfo", o.inputInfo);
    show("btnClearVideoSource", o.clearVideoSource);
    show("btnDecodingCapability", o.decodingCapability);
    show("btnConnStatus", o.connStatus);
    show("btnPreLike", o.preLike);
    show("btnDecoderSetup", o.decoderSetup);
    show("btnReadDDR3Status", o.readDDR3Status);
    show("btnSetupInBackground", o.setupInBackground);
    show("btnEDIDModify", o.edidModify);
    show("bsiDecoderMode", o.decoderModeMenu);
    mode("btnDecoderModeSingle", o.modeSingle);
    mode("btnDecoderModeDOne", o.modeFour);
    mode("btnVGADVIModeCIF", o.modeNine);
    mode("btnDecorderIIMode16", o.modeSixteen);
}

// Returns the menu for the list's current item, or null for no menu. The caller shows it; it
// remains owned by this object or by whoever supplied the hook.
QMenu* InputSourcePanels::prepareContextMenu(QWidget* list) {
    if (isRestrictedUser())
        return nullptr;
    // Set before the offer is made, since the rename handler and the late answers go by this list.
    // A restricted user has left before this point, and the earlier value stays.
    menuList_ = list;
    if (list == control_->tvCin || list == control_->tvCin2) {
        applyOffer(propertyMenuOfferFor(list));
        return pmProperty_;
    }
    // The second custom list ends here without a menu, although menuList_ already names it.
    if (list != custom_->tvInputSrc)
        return nullptr;
    const InputSrc* source = sourceOfItem(custom_->tvInputSrc->currentItem());
    if (!source)
        return nullptr;
    switch (source->kind()) {
        case InputSrcKind::Group:
        case InputSrcKind::Root:
        case InputSrcKind::Matrix:
            return pmRename_;
        case InputSrcKind::Controller:
            applyOffer(propertyMenuOfferFor(list));
            return pmProperty_;
        // The menus of these two kinds come from outside through hooks; without the hook the leaf
        // has no menu.
        case InputSrcKind::VNC:
            return hooks_.clientLeafMenu ? hooks_.clientLeafMenu() : nullptr;
        case InputSrcKind::DecSource:
            return hooks_.decSourceLeafMenu ? hooks_.decSourceLeafMenu() : nullptr;
    }
    return nullptr;
}

// --- Wall --------------------------------------------------------------------------------

std::optional<DropSourceInfo> InputSourcePanels::describeDrag(const DragSourceRef& source) {
    if (std::optional<DropSourceInfo> info = control_->describeDrag(source.source))
        return info;
    // The controller panel has had its chance above. A source that is not one of the custom lists
    // either is passed to the hook, and without a hook it has no description.
    if (source.source != custom_->tvInputSrc && source.source != custom_->tvInputSrc2)
        return hooks_.describeOtherDrag ? hooks_.describeOtherDrag(source) : std::nullopt;
    // A custom list is described by its current item, not by a position under the mouse.
    const InputSrc* node =
        sourceOfItem(static_cast<const QTreeWidget*>(source.source)->currentItem());
    if (!node)
        return std::nullopt;
    return describeInputSrcNode(*node, false, context_.channels(), hooks_.lookups);
}

// The camera panels follow at once, while the trees wait for the timer, so that quickly changing
// selections do not move them each time.
void InputSourcePanels::wallSelectionChanged() {
    selectionTimer_->start();
    followCameraPanels();
}

void InputSourcePanels::followCameraPanels() {
    // Both hooks are needed: one tells what is shown now, the other changes it.
    if (!hooks_.cameraPanels || !hooks_.setCameraPanels)
        return;
    const WndMgr* canvas = context_.currentCanvas();
    // A selected object that is not a WndObj gives null here, as does an empty selection. Either
    // way the camera panels are left as they are and not reset.
    const auto* wnd = canvas ? dynamic_cast<const WndObj*>(canvas->selected()) : nullptr;
    const ChannelData* e = wnd ? context_.channels().getWndChannel(wnd, true) : nullptr;
    if (!e)
        return;
    bool gb = false;
    if (hooks_.freeInputSearch) {
        if (const std::optional<FreeInputSearch> search = hooks_.freeInputSearch())
            gb = isGB28181CSSource(*search, e->getInMapIDStr());
    }
    const CameraPanels shown = hooks_.cameraPanels();
    const CameraPanels wanted = cameraPanelsForSelection(gb, e->isStrmMediaMapped(), shown);
    // The current state goes into the decision and is compared with its result, so an unchanged
    // state does not set the panels again.
    if (wanted != shown)
        hooks_.setCameraPanels(wanted);
}

void InputSourcePanels::followWallSelection() {
    // Stopping first makes the repeating timer fire once per wait, also on the early returns
    // below.
    selectionTimer_->stop();
    WndMgr* canvas = context_.currentCanvas();
    if (!canvas)
        return;
    const auto* wnd = dynamic_cast<const WndObj*>(canvas->selected());
    // Channel 0 is treated as a window without an input, so the selection in the trees stays where
    // it was.
    if (!wnd || wnd->channel == 0)
        return;
    ChannelData* e = context_.channels().getWndChannel(wnd, true);
    if (!e)
        return;
    control_->selectEntry(e);
    // The controller tree follows in any case; the custom tree only when it is in use and the hook
    // supplies the search data needed to find the node.
    if (customTreeInUse() && hooks_.freeInputSearch) {
        if (const std::optional<FreeInputSearch> search = hooks_.freeInputSearch()) {
            if (const InputSrc* s = findInputSrcForChannel(custom_->root(), e, *search))
                custom_->selectSource(s);
        }
    }
    if (hooks_.switchMatrixForChannel)
        hooks_.switchMatrixForChannel(*e);
}

void InputSourcePanels::refreshWallUse() {
    control_->highlightUsed(hooks_.inputOnWall);
}

// --- Signal presence ---------------------------------------------------------------------

void InputSourcePanels::statusTick() {
    // Without the hook polling counts as on. The poller is called in both cases and gets the state
    // as an argument, so it also sees that polling is off.
    poller_->tick(!hooks_.statusPollingOn || hooks_.statusPollingOn());
}

void InputSourcePanels::statusReply(int value, const QByteArray& states) {
    poller_->onReply(value, states);
}

// --- What the wall window operations read ----------------------------------------------

std::optional<CustomSourceLeaf> InputSourcePanels::selectedCustomSource() const {
    // An empty optional means that nothing is selected. A selected group or root still gives a
    // leaf, so callers have to look at its kind as well.
    const InputSrc* s = custom_->selectedSource();
    if (!s)
        return std::nullopt;
    CustomSourceLeaf leaf;
    switch (s->kind()) {
        case InputSrcKind::Controller: {
            const auto* c = static_cast<const InputController*>(s);
            leaf.kind = CustomSourceLeaf::Kind::Controller;
            leaf.channel = c->channel;
            leaf.subChannel = c->subChannel;
            break;
        }
        case InputSrcKind::Matrix: {
            const auto* m = static_cast<const InputMatrix*>(s);
            leaf.kind = CustomSourceLeaf::Kind::Matrix;
            leaf.channel = m->channel;
            leaf.matrix = m->matrix;
            break;
        }
        case InputSrcKind::VNC:
            leaf.kind = CustomSourceLeaf::Kind::VNC;
            leaf.idStr = static_cast<const InputVNC*>(s)->idStr;
            break;
        case InputSrcKind::DecSource:
            leaf.kind = CustomSourceLeaf::Kind::DecSource;
            leaf.idStr = static_cast<const InputDecSource*>(s)->idStr;
            break;
        // No field is filled for these two: the leaf keeps its default values.
        case InputSrcKind::Group:
        case InputSrcKind::Root:
            break;
    }
    return leaf;
}

// Like describeDrag for the custom tree, but for its selected source and with a
// default-constructed result where nothing is selected or described.
DropSourceInfo InputSourcePanels::describeSelectedCustomSource() const {
    if (const InputSrc* s = custom_->selectedSource()) {
        if (std::optional<DropSourceInfo> info =
                describeInputSrcNode(*s, false, context_.channels(), hooks_.lookups))
            return *info;
    }
    return {};
}

std::optional<SelectedChannelInfo> InputSourcePanels::selectedChannelInfo() const {
    return control_->selectedChannelInfo();
}

// Returns null for a placeholder, whichever list the selection comes from.
ChannelData* InputSourcePanels::selectedChannel() const {
    // The list with the focus decides, else the one the last menu opened over; with neither,
    // the custom list when it is in use.
    QWidget* focus = QApplication::focusWidget();
    QWidget* list = nullptr;
    for (QWidget* w :
         {static_cast<QWidget*>(custom_->tvInputSrc), static_cast<QWidget*>(control_->tvCin),
          static_cast<QWidget*>(control_->tvCin2)}) {
        if (focus == w)
            list = w;
    }
    if (!list)
        list = menuList_;
    if (!list && customTreeInUse())
        list = custom_->tvInputSrc;
    // Only the first custom list is read here. The other cases, including tvCin2 and a menu list
    // from outside these panels, fall through to the selection of the controller panel.
    if (list == custom_->tvInputSrc) {
        bool crop = false;
        ChannelData* e = selectedEntry(list, &crop);
        return e && !e->isPlaceholder() ? e : nullptr;
    }
    const std::optional<SelectedChannelInfo> sel = selectedChannelInfo();
    if (!sel || sel->placeholder)
        return nullptr;
    return context_.channels().findChannel(sel->channel, sel->subChannel);
}

// A channel number alone can stand for several sub-channels; lastEntry settles which of them gets
// selected. A channel without an entry leaves the selection alone.
void InputSourcePanels::selectChannelNode(int channel) {
    if (const ChannelData* e = context_.channels().lastEntry(channel))
        control_->selectEntry(e);
}

// If the source cannot be described, `info` keeps what the caller put in.
void InputSourcePanels::describeDragSource(const DragSourceRef& source, DropSourceInfo& info) {
    if (std::optional<DropSourceInfo> described = describeDrag(source))
        info = *described;
}

void InputSourcePanels::invalidateSourceLists() {
    refreshWallUse();
    if (hooks_.sourceListsInvalidated)
        hooks_.sourceListsInvalidated();
    // A tree paints its rows on the viewport, so that is what has to be updated. update() only
    // schedules the repaint, and Qt merges repeated requests into one. The casts give the four
    // lists the common type the loop needs.
    for (QTreeWidget* t :
         {static_cast<QTreeWidget*>(control_->tvCin), static_cast<QTreeWidget*>(control_->tvCin2),
          static_cast<QTreeWidget*>(custom_->tvInputSrc),
          static_cast<QTreeWidget*>(custom_->tvInputSrc2)})
        t->viewport()->update();
}

}  // namespace vx

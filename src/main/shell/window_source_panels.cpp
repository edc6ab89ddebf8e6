/*
 * Builds the input source panels, ties them to the window, the wall operations and the controller
 * connection, and runs the live input preview over them. Card addresses are read through the
 * controller's job queue into previewCards_, and startInputPreview then hands them to the preview.
 * A settings edit reads the card records, shows the dialog, writes the changed records and starts
 * the preview again. One flag guards the address read and another the settings edit, so neither
 * overlaps itself. The destructor takes back what was hung into the window, the connection and the
 * wall operations.
 */
#include "main/shell/window_source_panels.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/channels/matrix_kinds.h"
#include "main/connection/controller_connection.h"
#include "main/connection/wall_groups.h"
#include "main/services/controller_dialogs.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/controller_reads.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_preview.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/sources/thumbnail_view.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_command_watch.h"
#include "scenes/scene_dialogs.h"
#include "wall/wall_owner.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <utility>

namespace vx {
namespace {

// Screen-capture clients searched for a position at most.
constexpr int kMaxClientPositions = 4096;

// The returned lookups hold the services by reference, so they must not be called after the
// services are gone. The two edition switches are copied once, here.
InputSrcLookups sourceLookups(MainServices& s) {
    const OEMConfig& edition = getOEMConfig();
    InputSrcLookups l;
    l.supportVNC = edition.supportVNC;
    l.supportDecoder = edition.supportDecoder;
    l.matrixInputNames = [&s](ComType kind) { return s.matrixPanels->matrixInputNames(kind); };
    l.decSource = [&s](const QString& id) -> std::optional<InputSrcLookups::DecSource> {
        const std::optional<DecSourceInfo> source = s.decoderSources->findSource(id);
        const int position = s.decoderSources->indexOfIdStr(id);
        // Both lookups have to succeed, since the result joins the position from one with the
        // display name from the other.
        if (!source || position < 0)
            return std::nullopt;
        return InputSrcLookups::DecSource{position, source->dispName};
    };
    l.vncClient = [&s](const QString& id) -> std::optional<InputSrcLookups::Client> {
        const std::optional<ScreenCaptureClient> client = s.sourceSwitching->findVNCClient(id);
        if (!client)
            return std::nullopt;
        // The first lookup finds the client but not its place, so the list is walked for the
        // position. vncClientAt counts from 1 and the result from 0: a match at p = 3 gives
        // position 2. The walk ends at the first position without a client, and a client that is
        // found by id but not met on the walk yields no result.
        for (int p = 1; p <= kMaxClientPositions; ++p) {
            const std::optional<ScreenCaptureClient> at = s.sourceSwitching->vncClientAt(p);
            if (!at)
                break;
            if (at->idStr.compare(id, Qt::CaseInsensitive) == 0)
                return InputSrcLookups::Client{p - 1, client->online, client->displayName};
        }
        return std::nullopt;
    };
    return l;
}

// Handed over as a hook and not as a ready list, so the matrix settings are read at each call and
// a matrix enabled later shows up in the next one.
InputMapChoices inputMapChoices() {
    InputMapChoices choices;
    const IniSetting& settings = getIniSetting();
    for (ComType kind : kPrimaryMatrices) {
        if (settings.matrix(kind).valid)
            choices.enabledMatrices.append(kind);
    }
    return choices;
}

// With previews on the wall ([Option] PreviewInScreen) every wall window shows the live
// tile of its input.
class WallPreviewTiles final : public WallCanvasOwner {
public:
    explicit WallPreviewTiles(MainContext& context) : context_(context) {}
    QImage wndPreview(QObject* /*sender*/, WndObj& wnd) override {
        // The option is tested at every request, so switching it takes effect without registering
        // this owner again. A null image means there is no tile for the window.
        if (!context_.options().previewInScreen)
            return QImage();
        const ChannelData* e = context_.channels().findChannel(wnd.channel, wnd.subChannel);
        // An input missing from the channel list is still looked up, with a split count of 0.
        const int split = e ? previewSplitCount(*e) : 0;
        return context_.services().preview->findTile(wnd.channel, wnd.subChannel, split);
    }

private:
    MainContext& context_;
};

}  // namespace

// The hooks capture the window, the device manager and the wall operations by reference, so all
// three must outlive the panels. wire() comes last because it works on the finished panels_.
WindowSourcePanels::WindowSourcePanels(MainWindow& window, DeviceMagr& magr,
                                       WindowConnection& connection, WindowWallOps& wallOps)
    : window_(window), magr_(magr), connection_(connection), wallOps_(wallOps) {
    WallOperations& ops = wallOps.operations();
    InputSourcePanels::Hooks hooks;
    hooks.controller = &magr;
    hooks.dragRefusedBusy = [&window, &magr] {
        window.showStatusMessage(dragWhileLinkBusyText(magr));
    };
    hooks.tell = [&window](const QString& text) { window.showStatusMessage(text); };
    hooks.setGroupVisible = [&window](const QString& group, bool visible) {
        window.setNavBarGroupVisible(group, visible, true);
    };
    hooks.statusPollingOn = [&window] {
        const QAction* a = window.action(QStringLiteral("actInputStatusValid"));
        // A missing action counts as polling switched on; the DDR3 hook below treats a missing
        // action as off.
        return !a || a->isChecked();
    };
    hooks.showBgDDR3 = [&window] {
        const QAction* a = window.action(QStringLiteral("actShowBgDDR3"));
        return a && a->isChecked();
    };
    hooks.inputOnWall = [&ops](const ChannelData& e) {
        return ops.isChannelOnWall(e.channel, e.subChannel) ||
               ops.isChannelInMultiWnd(e.channel, e.subChannel);
    };
    hooks.freeInputSearch = [&ops]() -> std::optional<FreeInputSearch> { return ops.search(); };
    hooks.lookups = sourceLookups(window.context().services());
    hooks.inputMapChoices = inputMapChoices;
    hooks.cameraPanels = [&window] {
        // A group that is not found leaves its member at the default of CameraPanels.
        CameraPanels shown;
        if (const NavGroup* g = window.navGroups().find(nav_group::kPTZ))
            shown.ptz = g->visible;
        if (const NavGroup* g = window.navGroups().find(nav_group::kDVRPlay))
            shown.playback = g->visible;
        return shown;
    };
    hooks.setCameraPanels = [&window](const CameraPanels& panels) {
        window.setNavBarGroupVisible(nav_group::kPTZ, panels.ptz, true);
        window.setNavBarGroupVisible(nav_group::kDVRPlay, panels.playback, true);
    };

    NavBarWidget* nav = window.navBar();
    // Without a navigation bar, or without one of the two groups, the matching parent is null.
    panels_ = std::make_unique<InputSourcePanels>(
        window.context(), nav ? nav->content(nav_group::kControl) : nullptr,
        nav ? nav->content(nav_group::kInputSrc) : nullptr, std::move(hooks),
        window.timer(QStringLiteral("tmrFilterDelay")),
        window.timer(QStringLiteral("tmrSelectionChanged")));
    wire();
}

// The order matters. The tile owner is registered by raw pointer, so it is withdrawn while it
// still exists. The preview goes before the panels because it was built over their controller and
// custom panels. The wall operations and the connection then drop their pointers to the panels,
// and the action handlers, which captured the panels or this object, are replaced by empty ones.
WindowSourcePanels::~WindowSourcePanels() {
    if (wallTiles_)
        wallOps_.operations().removeDelegateOwner(wallTiles_.get());
    preview_.reset();
    wallOps_.operations().setSourcePanels(nullptr);
    connection_.setSourcePanels(nullptr);
    window_.actions().setHandler(QStringLiteral("actInMapDev"), {});
    window_.actions().setHandler(QStringLiteral("actSetupPreview"), {});
    window_.actions().setHandler(QStringLiteral("actInputStatusValid"), {});
}

// Runs once, from the constructor. What is given to the wall operations, the connection or the
// actions here has to be taken back in the destructor, since those objects hold plain pointers or
// lambdas over them.
void WindowSourcePanels::wire() {
    InputSourcePanels* p = panels_.get();
    WallOperations& ops = wallOps_.operations();
    ops.setSourcePanels(p);
    connection_.setSourcePanels(p);

    window_.actions().setHandler(QStringLiteral("actInMapDev"), [p] { p->editInputLinks(); });
    window_.actions().setHandler(QStringLiteral("actSetupPreview"), [this] { setupPreview(); });
    // The action's check mark is the switch; Qt turns it.
    window_.actions().setHandler(QStringLiteral("actInputStatusValid"), [] {});

    // The panels are the receiver in this and the following connections, so Qt ends them by itself
    // when the panels are destroyed; the destructor need not undo them.
    if (QTimer* t = window_.timer(QStringLiteral("tmrInputStatus")))
        QObject::connect(t, &QTimer::timeout, p, &InputSourcePanels::statusTick);
    QObject::connect(&magr_, &DeviceMagr::inputStatus, p, &InputSourcePanels::statusReply);
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = window_.canvas(g);
        // A group may have no canvas; only the canvases that exist at this moment are connected.
        if (!canvas)
            continue;
        QObject::connect(canvas, &WndMgr::selectionChange, p,
                         &InputSourcePanels::wallSelectionChanged);
        QObject::connect(canvas, &WndMgr::changed, p, &InputSourcePanels::refreshWallUse);
    }
    // The panels serve as the context object here as well, which ties the lambda to their lifetime
    // although it only uses the wall operations.
    QObject::connect(
        p, &InputSourcePanels::channelActivated, p,
        [&ops](const SelectedChannelInfo& info) { ops.drops().putSelectedChannelOnWall(info); });
    QObject::connect(p, &InputSourcePanels::sourceActivated, p,
                     [&ops] { ops.drops().activateCustomSource(); });
    QObject::connect(p, &InputSourcePanels::namesSaved, p, [&ops] { ops.updateAllWndCaptions(); });

    window_.registerInputTree(p->controllerPanel().tvCin);
    window_.registerInputTree(p->controllerPanel().tvCin2);
    window_.registerInputTree(p->customPanel().tvInputSrc);
    window_.registerInputTree(p->customPanel().tvInputSrc2);
    preview_ =
        std::make_unique<InputPreview>(p->controllerPanel(), window_.context().services().preview,
                                       window_.timer(QStringLiteral("tmrPreviewUpdate")),
                                       window_.timer(QStringLiteral("tmrCheckPreviewCard")));
    // The channel is searched at each call, so the preview gets the current entry of the channel
    // list and no pointer kept from an earlier one.
    preview_->addSourceGroup(p->customPanel(), [this](int channel, int subChannel) {
        return static_cast<const ChannelData*>(
            window_.context().channels().findChannel(channel, subChannel));
    });
    preview_->repaintCanvas = [this] {
        // Wall windows draw tiles only while this option is on, so without it a redraw would
        // change nothing. When it is on, both the current wall canvas and the canvas of a shown
        // scene preview are redrawn.
        if (!window_.context().options().previewInScreen)
            return;
        if (WndMgr* canvas = window_.currentCanvas())
            canvas->redraw();
        if (WndMgr* canvas = ScenePreviewForm::shownCanvas())
            canvas->redraw();
    };
    wallTiles_ = std::make_unique<WallPreviewTiles>(window_.context());
    // The wall operations keep the bare pointer; wallTiles_ must therefore stay alive until the
    // destructor has removed it.
    ops.addDelegateOwner(wallTiles_.get());
    // The check timer reads an address that was not valid again.
    preview_->reloadCardAddress = [this] { readPreviewCardIPs(); };
    preview_->clientArea = [this] {
        // Without a central widget the whole window serves as the area. The rectangle is in global
        // coordinates.
        QWidget* client = window_.centralWidget() ? window_.centralWidget() : &window_;
        return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
    };
    preview_->popupMenu = [p](QPoint globalPos) {
        if (QMenu* menu = p->propertyMenu())
            menu->popup(globalPos);
    };
    preview_->dropInput = [this, &ops](QPoint globalPos, const ChannelData& input) {
        // The drop point arrives in global coordinates and is turned into the canvas's own before
        // the wall operations see it. With no current canvas the drop is ignored.
        if (WndMgr* canvas = window_.currentCanvas())
            ops.drops().dropThumbnail(canvas->mapFromGlobal(globalPos), input);
    };
}

// The card facts are stored before the read starts, because the read takes copies of them. An
// edition without preview support stores nothing and starts no preview.
void WindowSourcePanels::loadPreviewCardIPs(bool previewCard, const std::set<int>& cardSlots,
                                            int deviceKind) {
    if (!getOEMConfig().supportPreview)
        return;
    previewCards_.enabled = previewCard;
    previewCards_.cardSlots = cardSlots;
    deviceKind_ = deviceKind;
    readPreviewCardIPs();
}

void WindowSourcePanels::readPreviewCardIPs() {
    if (!previewCards_.enabled || magr_.isDevMode()) {
        // Nothing to read: the preview starts on what is known.
        startInputPreview();
        return;
    }
    // At most one read runs at a time. Three calls during a running read all set the same flag, so
    // they lead to one further read and not to three.
    if (previewReadRunning_) {
        // The running read answers for the cards as they stood; one more read follows it.
        previewReadAgain_ = true;
        return;
    }
    previewReadRunning_ = true;
    // The job works on copies captured here and fills in its own copy of the cards; the members
    // are written only in the reply below. The lambda is mutable for that reason.
    readController(
        magr_.jobs(), window_.context(), alive_.get(),
        [cards = previewCards_, kind = deviceKind_, ip = getIniSetting().ctlSet.netIP,
         dev = magr_.isDevMode()](ControllerChannel& ch) mutable {
            PreviewCardCommands commands(ch);
            codecs::loadPreviewCardIPs(commands, cards, kind, ip, dev);
            return cards;
        },
        [this](const codecs::PreviewCards& read) {
            previewReadRunning_ = false;
            // Only the addresses are taken over. The enabled flag and the slots may have been
            // replaced by loadPreviewCardIPs while the read ran, and copying the whole record
            // would put the old ones back.
            previewCards_.cardIP = read.cardIP;
            previewCards_.previewIPs = read.previewIPs;
            // The flag is cleared before the next read, so that a request during that read can set
            // it again. The preview is not started on the outdated answer but waits for the
            // repeated read.
            if (std::exchange(previewReadAgain_, false)) {
                readPreviewCardIPs();
                return;
            }
            startInputPreview();
        });
}

namespace {

// What the preview settings read brought.
struct PreviewSetupRead {
    // A negative result counts as a failed read, so a record that nobody filled in is reported as
    // a failure.
    int result = -1;
    QList<PreviewRecord> read;
    int extra = 8;
};

}  // namespace

// Only an administrator gets past the first test. The command then goes on in editPreviewSettings,
// either at once or after the cards' records have been read.
void WindowSourcePanels::setupPreview() {
    if (!userMgr().isAdmin()) {
        showError(resText("SOpNeedMgr"), &window_);
        return;
    }
    if (setupRunning_)
        return;  // the one running holds the window's busy state
    if (!previewCards_.enabled) {
        // The command is offered only while the controller has preview cards; reached
        // without them (the action rules follow a new card list on their next pass) it says
        // why instead of doing nothing.
        showError(resText("SDevNotSupport"), &window_);
        return;
    }
    // Stays set through the read, the dialog and the write, so a second call meanwhile returns
    // without effect. Every way out has to clear it, or the command would stay dead until the
    // window is made again.
    setupRunning_ = true;
    if (magr_.isDevMode() || magr_.offlineMode()) {
        // No controller to read the cards from: the dialog opens at once without them.
        editPreviewSettings({}, 8);
        return;
    }
    readController(
        magr_.jobs(), window_.context(), alive_.get(),
        [cardSlots = previewCards_.cardSlots](ControllerChannel& ch) {
            PreviewSetupRead r;
            r.result = PreviewCardCommands(ch).readPreviewConfigs(cardSlots, r.read, r.extra);
            return r;
        },
        [this](PreviewSetupRead r) {
            // On failure editPreviewSettings and its guard are not reached, so the flag is cleared
            // here before the error is shown.
            if (r.result < 0) {
                setupRunning_ = false;
                checkDeviceResult(r.result, true);
                return;
            }
            editPreviewSettings(r.read, r.extra);
        });
}

void WindowSourcePanels::editPreviewSettings(const QList<PreviewRecord>& read, int extra) {
    // Covers the early returns below: no dialogs available, a cancelled dialog and the edit
    // without a controller. Once the write is to be started the guard is dismissed and the reply
    // clears the flag instead.
    auto stop = qScopeGuard([this] { setupRunning_ = false; });
    MainOptions& o = window_.context().options();
    PreviewShowChoices choices;
    choices.maxFps = o.maxPreviewFPS;
    choices.bandwidth = o.imageBandwidth;
    choices.hintAlpha = o.previewHintAlpha;
    choices.hintSize = o.previewHintSize;
    choices.inScreen = o.previewInScreen;
    choices.inInput = o.previewInInput;
    // The dialog changes this copy; the records as read are kept so that the write can tell which
    // ones differ.
    QList<PreviewRecord> edited = read;
    ControllerDialogs& dialogs = *window_.context().services().controllerDialogs;
    if (!dialogs.available()) {
        showFeatureNotAvailable(&window_);
        return;
    }
    // Takes both an empty read and offline mode. An empty read in developer mode alone does not
    // count.
    const bool withoutController = read.isEmpty() && magr_.offlineMode();
    // A cancelled dialog returns before any option is stored, so the running preview and its
    // settings stay as they were.
    if (!dialogs.editPreviewSettings(edited, deviceKind_ == 3, choices, withoutController,
                                     &window_))
        return;
    o.maxPreviewFPS = quint8(choices.maxFps);
    o.imageBandwidth = choices.bandwidth;
    o.previewHintAlpha = choices.hintAlpha;
    o.previewHintSize = choices.hintSize;
    o.previewInScreen = choices.inScreen;
    o.previewInInput = choices.inInput;
    // The preview is switched off before the cards are written; startInputPreview brings it back
    // with the new options.
    window_.context().services().preview->setActive(false);
    if (withoutController) {
        // No card was read, so none is written and the cards' addresses stay as known.
        startInputPreview();
        return;
    }
    // The changed records are written on the worker; the preview starts again after.
    stop.dismiss();
    readController(
        magr_.jobs(), window_.context(), alive_.get(),
        [read, edited, extra](ControllerChannel& ch) {
            PreviewCardCommands commands(ch);
            return codecs::writeChangedPreviewRecords(
                read, edited, [&commands, extra](const PreviewRecord& r) {
                    // The write command reports success as 0, which is turned into true for the
                    // comparing helper. The extra value from the read goes back with each record.
                    return commands.writePreviewConfig(r, extra) == 0;
                });
        },
        [this](const QStringList& previewIPs) {
            setupRunning_ = false;
            // The addresses returned by the write replace the known ones, so no separate address
            // read is needed before the preview starts.
            previewCards_.previewIPs = previewIPs;
            if (deviceKind_ == 3)
                previewCards_.cardIP = getIniSetting().ctlSet.netIP;
            startInputPreview();
        });
}

// Every route to a running preview ends here: after an address read, without one, and after a
// settings edit. The facts are gathered anew from the members and options on each call, so the
// caller must have stored its results first. The frame limit is set on the gate before the start,
// as it is not part of the facts.
void WindowSourcePanels::startInputPreview() {
    preview_->gate().maxFps = window_.context().options().maxPreviewFPS;
    PreviewFacts facts;
    facts.devMode = magr_.isDevMode();
    facts.enabled = previewCards_.enabled;
    facts.cardIP = previewCards_.cardIP;
    facts.previewIPs = previewCards_.previewIPs;
    facts.deviceKind = deviceKind_;
    facts.exeFolder = QCoreApplication::applicationDirPath();
    facts.quality = window_.context().options().imageBandwidth;
    preview_->startInputPreview(facts);
}

}  // namespace vx

/*
 * Connects the decoder source list and the decoder cards to the main window. The constructor
 * builds a host and a worker for card exchanges, wraps the window's source switching in a
 * decorator of its own, and then hooks up the source panel, its popup and the input menu.
 * Activating a source goes through that switching, which records it on an input and calls back
 * here to save names and redraw captions and in-use marks. Card and stream server requests answer
 * through callbacks after the calling method has returned, so many handlers look their objects up
 * again. The destructor puts the replaced hooks and switching back.
 */
#include "main/shell/window_decoders.h"

#include "codecs/cards/decode_ability_form.h"
#include "codecs/cards/decoder_card_commands.h"
#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"
#include "codecs/decoder_texts.h"
#include "codecs/ip_scene_cycle.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/panel/decoder_panel_actions.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/platforms/server_fetcher.h"
#include "codecs/source_editor/decoder_source_form.h"
#include "codecs/sources/catalogue_files.h"
#include "codecs/sources/source_texts.h"
#include "codecs/switching/card_worker.h"
#include "codecs/switching/controller_card_host.h"
#include "codecs/switching/decode_capability.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/switching/decoder_switcher.h"
#include "codecs/switching/strm_server_switching.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/codec_pass_through.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/show_info_dlg.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/connection/controller_connection.h"
#include "main/connection/wall_groups.h"
#include "main/context/main_context.h"
#include "main/oplog/comm_log_channel.h"
#include "main/rights/rights_checks.h"
#include "main/services/catalogue_sources.h"
#include "main/services/decoder_source_switching.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_scene_cycle.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_preview.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/wall_operations.h"
#include "wall/drop_source.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

namespace vx {

namespace {

// Goes into the mime data of a drag out of the panel. The dragged source itself is not in there:
// describeOtherDrag in wirePanel() reads it from the panel's selection when the drag is described.
const QString kTreeName = QStringLiteral("DecTreeList");

}  // namespace

// One host serves both the card worker and the source switching made in the constructor, so
// messages and log entries from either end up at the same window.
class WindowDecoders::Host final : public codecs::ControllerCardHost {
public:
    // The controller info is kept by reference, so deviceType() gives the kind as it is at the
    // time of the call and not as it was at construction. The info therefore has to outlive the
    // host.
    Host(MainWindow& window, DeviceMagr& magr, const ControllerInfo& info)
        : ControllerCardHost(magr, &magr.jobs()), window_(window), info_(info) {}

    int deviceType() const override { return info_.deviceKind; }
    bool useNetOrCom() const override { return window_.context().options().useNetOrCom; }
    void commLog(const QString& direction, const QString& operation, const QString& text) override {
        // The argument order differs: this override gets the direction first, while postCommLog()
        // takes the operation first. Both are strings, so a swap would still compile and mix up
        // the log.
        postCommLog(operation, direction, text);
    }
    // The vx:: is needed here and in showError(): inside the class the member hides the free
    // function of the same name, so an unqualified call would not reach the message box.
    void showInformation(const QString& text) override { vx::showInformation(text, &window_); }
    void showError(const QString& text) override { vx::showError(text, &window_); }

private:
    MainWindow& window_;
    const ControllerInfo& info_;
};

// Holds the two panel hooks found in place before this object set its own. The new hooks pass
// lists they don't know on to these, and the destructor puts them back.
struct WindowDecoders::SavedHooks {
    decltype(InputSourcePanels::Hooks::describeOtherDrag) drag;
    decltype(InputSourcePanels::Hooks::otherListNameEdit) nameEdit;
};

WindowDecoders::WindowDecoders(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                               WindowWallOps& wallOps, WindowSourcePanels* sources)
    : window_(window),
      magr_(magr),
      ops_(wallOps.operations()),
      panels_(sources ? &sources->panels() : nullptr),
      savedHooks_(std::make_unique<SavedHooks>()),
      sources_(sources),
      connection_(connection) {
    MainServices& s = window.context().services();
    CatalogueSources* catalogue = decoderCatalogue(s);
    // Without a catalogue or decoder support nothing below is built. That is why the other methods
    // test the host, the commands, the worker or the panel before they use them.
    if (!catalogue || !getOEMConfig().supportDecoder)
        return;
    ControllerConnection& link = connection.connection();
    host_ = std::make_unique<Host>(window, magr, link.info());
    link_ = std::make_unique<codecs::ControllerPassThroughLink>(magr, &magr.jobs());
    // Shared between the worker and the connected handler below. The handler copies the shared
    // pointer, so it clears the cache without reaching through this object.
    addresses_ = std::make_shared<codecs::CardAddressCache>();
    // Card exchanges run on the worker; the window keeps painting and shows the wait cursor
    // until every answer is in.
    worker_ = std::make_shared<codecs::CardWorker>(*host_, link_.get(), addresses_);
    connect(&worker_->thread(), &codecs::JobThread::busyChanged, this,
            [this](bool busy) { busyCursor_.show(busy); });
    commands_ = std::make_unique<codecs::DecoderCardCommands>(*worker_, commandWindow());
    // Without a server list no stream switcher is made. strmServerInput() then finds no stream
    // input at all, so the two stream steps below answer before they would touch the switcher.
    if (StrmServerSources* servers = streamServerList(s)) {
        strmHelper_ = std::make_unique<codecs::StrmMediaServerHelper>();
        strm_ = std::make_unique<codecs::StrmServerSwitcher>(
            *strmHelper_, servers->servers(),
            [this](const QString& text) { vx::showInformation(text, &window_); });
    }
    // Card addresses are learned again from each new connection.
    connect(&link, &ControllerConnection::connected, this,
            [addresses = addresses_] { addresses->clear(); });

    DecoderSourceSwitching::Steps steps;
    steps.showError = [this](const QString& text) { vx::showError(text, &window_); };
    // A pane of a DECODER input takes only sources its display mode can show.
    steps.canTake = [this](const ChannelData& entry, const DecSourceInfo& source) {
        return ops_.search().canTakeDecSource(entry, &source);
    };
    // Called for an entry whose source was recorded. The in-use marks are worked out from the
    // source ids kept on the inputs, so they would go stale without the refresh at the end.
    steps.recorded = [this](const ChannelData& entry) {
        if (panels_)
            panels_->saveAllNames(&entry);
        ops_.updateAllWndCaptions();
        refreshInUse();
    };
    steps.switchStream = [this](const codecs::DecSource& source, const ChannelData& input, int pane,
                                bool showErrors, std::function<void(bool, bool)> done) {
        const ChannelData* main = strmServerInput(input.channel);
        if (!main) {
            // The caller learns the result through done alone, so it is answered at once when the
            // channel is no stream input. Returning silently would leave the caller waiting.
            done(false, false);
            return;
        }
        // The wall's mode becomes the codecs library's mode through its integer value, and
        // readDecoderWorkMode() goes the other way by the same route. The numbers of the two enums
        // have to stay in step.
        const codecs::DecMode mode = codecs::decModeFromInt(int(main->getDecoderMode()));
        // The target is the server and port recorded on the input's main entry plus a window
        // number. strmWindowIndex() works that number out from the mode and the pane, so the mode
        // has to be read before the call.
        strm_->switchSourceLater(worker_->thread(), source,
                                 {main->inMapStrmMediaServer, main->inMapPort, mode},
                                 codecs::strmWindowIndex(mode, pane), showErrors, std::move(done));
    };
    steps.streamPaneShows = [this](const codecs::DecSource& source, const ChannelData& input,
                                   int pane, std::function<void(std::optional<bool>)> answer) {
        const ChannelData* main = strmServerInput(input.channel);
        if (!main) {
            // No value instead of false: no server was asked, so it is unknown what the pane
            // shows. False would claim that it shows something else.
            answer(std::nullopt);
            return;
        }
        const codecs::DecMode mode = codecs::decModeFromInt(int(main->getDecoderMode()));
        strm_->windowShowsLater(worker_->thread(), source,
                                {main->inMapStrmMediaServer, main->inMapPort, mode},
                                codecs::strmWindowIndex(mode, pane), std::move(answer));
    };
    // The decorator takes over the switching that was in the services until now, which leaves that
    // slot empty until the decorator is stored there a few lines further down. The worker has to
    // be set before that, so that no caller meets the decorator without it.
    auto decorator = std::make_unique<DecoderSourceSwitching>(
        std::move(s.sourceSwitching), *catalogue, *host_, window.context().channels(),
        std::move(steps));
    decorator->setWorker(worker_);
    // A plain pointer beside the owning one in the services. The destructor compares the two to
    // find out whether this decorator is still the one in use.
    decorated_ = decorator.get();
    s.sourceSwitching = std::move(decorator);

    // The order matters: wirePanel() creates the panel that wirePopup() connects to and whose tree
    // its hooks compare against.
    wirePanel(*catalogue);
    wirePopup();
    wireMenu();
    connection.codecCardReader = [this](ControllerInfo& info, std::function<void()> done) {
        loadCodecCards(info, std::move(done));
    };
}

// Null when the constructor stopped at its check for a catalogue and decoder support, so callers
// have to test the result.
codecs::DecoderCardHost* WindowDecoders::cards() const {
    return host_.get();
}

WindowDecoders::~WindowDecoders() {
    // The scene cycle was given the worker as a plain pointer, so it has to go before the worker
    // is released.
    sceneCycle_.reset();
    // Exchanges in progress end and no answer arrives after this.
    commands_.reset();
    worker_.reset();
    // Turned off by hand, because after the worker is released no busyChanged signal can be
    // counted on to do it.
    busyCursor_.show(false);
    connection_.codecCardReader = {};
    window_.actions().setHandler(QStringLiteral("actSetupDecoder"), {});
    MainServices& s = window_.context().services();
    if (CatalogueSources* catalogue = decoderCatalogue(s))
        catalogue->loadedLater = {};
    // The old switching is taken back out of the decorator only if the services still hold that
    // decorator. If something else has taken its place, or the services were already emptied, the
    // slot is left as it is.
    if (decorated_ && s.sourceSwitching.get() == decorated_)
        s.sourceSwitching = static_cast<DecoderSourceSwitching*>(decorated_)->release();
    // host_ shows that the constructor got past its early return. Without that test an object that
    // hooked nothing would overwrite the panel's hooks with the empty functions in savedHooks_.
    if (panels_ && host_) {
        panels_->hooks().describeOtherDrag = savedHooks_->drag;
        panels_->hooks().readDecoderWorkMode = {};
        panels_->hooks().applyDecoderWorkMode = {};
        panels_->hooks().sourceListsInvalidated = {};
        panels_->hooks().decSourceLeafMenu = {};
        panels_->hooks().otherListNameEdit = savedHooks_->nameEdit;
        for (const char* name :
             {"btnDecoderModeSingle", "btnDecoderModeDOne", "btnVGADVIModeCIF",
              "btnDecorderIIMode16", "btnClearVideoSource", "btnConnStatus", "actInputInfo"})
            panels_->setMenuHandler(QString::fromLatin1(name), {});
    }
}

// --- The panel -----------------------------------------------------------------------------

void WindowDecoders::wirePanel(CatalogueSources& catalogue) {
    NavBarWidget* nav = window_.navBar();
    QWidget* host = nav ? nav->content(nav_group::kDec) : nullptr;
    // The panel is created even when there is no navigation bar to hold it, because the popup and
    // the hooks wired afterwards use it without testing for it.
    panel_ = new codecs::DecoderSourcePanel(host);
    if (host && host->layout())
        host->layout()->addWidget(panel_);
    window_.registerInputTree(panel_->DecTreeList);
    panel_->dragData = [](const codecs::DecSource&) { return newWallSourceMimeData(kTreeName); };
    ChannelList* channels = &window_.context().channels();
    WallOperations* ops = &ops_;
    // One pass over the inputs, whatever the catalogue's size.
    panel_->sourcesInUse = [channels, ops] {
        QSet<QString> used;
        for (int i = 0; i < channels->count(); ++i) {
            const ChannelData* e = channels->at(i);
            // A source counts as used only while an input carrying it is shown, either directly on
            // the wall or inside a multi window. With source A recorded on inputs 3 and 5 and just
            // input 5 on the wall, the set holds A once; if both leave the wall, A is no longer
            // marked although the inputs still carry its id.
            if (e && e->isDecoderOrVNC() && e->hasNode() && !e->getInMapIDStr().isEmpty() &&
                (ops->isChannelOnWall(e->channel, e->subChannel) ||
                 ops->isChannelInMultiWnd(e->channel, e->subChannel)))
                used.insert(e->getInMapIDStr());
        }
        return used;
    };
    // The marks belong to the tree's nodes, so they are refreshed in the callback, once the build
    // has finished, and not straight after this call.
    panel_->buildLater(catalogue.catalogue(), [this] { refreshInUse(); });
    // A large catalogue read on a worker at start shows once it is read, in the window's
    // captions too.
    catalogue.loadedLater = [this, &catalogue] {
        showCatalogue(catalogue);
        ops_.updateAllWndCaptions();
    };
    // The window's clean-up frees the catalogue while this panel is still there.
    connect(&window_, &MainWindow::releasingServices, this, [this] {
        if (panel_)
            panel_->detach();
    });
    connect(panel_, &codecs::DecoderSourcePanel::activated, this,
            [this] { activateSelectedSource(); });

    if (!panels_)
        return;
    // Two copies of the earlier hook are kept: one in the new hook, to pass on drags from other
    // lists, and one in savedHooks_ for the destructor.
    auto previous = panels_->hooks().describeOtherDrag;
    savedHooks_->drag = previous;
    codecs::DecoderSourcePanel* panel = panel_;
    MainServices* services = &window_.context().services();
    panels_->hooks().describeOtherDrag =
        [previous, panel, services](const DragSourceRef& ref) -> std::optional<DropSourceInfo> {
        // Drags that did not start in the panel's tree go to the earlier hook. Dropping this step
        // would make the drags that hook describes unknown to the wall.
        if (ref.source != panel->DecTreeList)
            return previous ? previous(ref) : std::nullopt;
        const codecs::DecSource* s = panel->selectedSource();
        // The catalogue in the services now (none once the window cleaned up).
        CatalogueSources* sources = decoderCatalogue(*services);
        if (!s || !sources)
            return std::nullopt;
        DropSourceInfo info;
        info.srcType = DropSourceType::stDecSource;
        info.type = SignalType::DECODER2;
        // For a decoder source this field carries its place in the catalogue counted from one, not
        // an input channel: the source at index 0 gives 1 and the one at index 4 gives 5.
        info.channel = sources->indexOfIdStr(s->idStr()) + 1;
        info.subWinIdx = -1;
        info.caption = s->dispName();
        return info;
    };
    panels_->hooks().sourceListsInvalidated = [this] { refreshInUse(); };
    // Names can be saved from lists other than this panel, so the panel reads its names again
    // here. The marks follow because a save can come with a changed source, as in
    // forgetClearedSources().
    connect(panels_, &InputSourcePanels::namesSaved, this, [this] {
        panel_->refreshNames();
        refreshInUse();
    });
}

void WindowDecoders::refreshInUse() {
    if (panel_)
        panel_->refreshInUse();
}

// Puts the panel's selected source on the input that the selected wall window shows. It needs a
// canvas that is not in channel mode, a selected window and a selected source; if one is missing,
// nothing happens and no message appears.
void WindowDecoders::activateSelectedSource() {
    WndMgr* canvas = ops_.currentCanvas();
    const codecs::DecSource* source = panel_ ? panel_->selectedSource() : nullptr;
    WndObj* wnd = ops_.selectedWnd();
    if (!getOEMConfig().supportDecoder || !canvas || canvas->channelMode() || !wnd || !source)
        return;
    // Two entries are looked up. The first is what the window shows and may be a single pane; the
    // second is the input's main entry at sub channel 0, which tells whether a stream media server
    // feeds the input.
    const ChannelData* e = ops_.channels().getWndChannel(wnd, true);
    const ChannelData* main = ops_.channels().findChannel(wnd->channel, 0);
    const bool stream = main && !main->isPlaceholder() && main->isStrmMediaMapped();
    if (e && !e->isPlaceholder() && (e->isDecoder() || stream)) {
        // A stream media server's input takes the source from the server.
        SourceSwitching& switching = *window_.context().services().sourceSwitching;
        // The card answers later; the window's caption follows once it took the source.
        switching.switchDecSourceLater(source->idStr(), e->channel, true,
                                       stream ? wnd->activeSub : e->subChannel,
                                       [this, guard = QPointer<WndMgr>(canvas), wnd](bool ok) {
                                           // By the time the card answers, the canvas may be gone
                                           // or the window closed. The list is searched for the
                                           // pointer's value without following it, so this test
                                           // has to stay ahead of the caption update, which does
                                           // use the window.
                                           if (!ok || !guard || guard->model().indexOf(wnd) < 0)
                                               return;
                                           ops_.updateWndCaption(*wnd);
                                           guard->redraw();
                                       });
        if (stream)
            applyCameraGroups(false, stream);
        return;
    }
    // Reached when the window shows no input that can take a decoder source. Nothing is switched,
    // but the camera groups are still brought in line with the activation.
    applyCameraGroups(false, stream);
}

// The gate for stream server calls: a result that is not null also means that the switcher and the
// worker exist, so callers use both without testing them again. The lookup goes to sub channel 0
// even when a pane is meant, because the server mapping and the mode are read from the main entry.
const ChannelData* WindowDecoders::strmServerInput(int channel) const {
    const ChannelData* main = ops_.channels().findChannel(channel, 0);
    if (!strm_ || !worker_ || !main || main->isPlaceholder() || !main->isStrmMediaMapped())
        return nullptr;
    return main;
}

// The return value says only that the request was handed over. After true, the outcome callback
// tells whether the server took the source. After false, for an unknown source or an input no
// server feeds, the callback is not called, so the caller must handle that case itself.
bool WindowDecoders::switchStrmServerSource(const QString& sourceId, int channel, int window,
                                            bool showErrors, std::function<void(bool)> outcome) {
    CatalogueSources* catalogue = decoderCatalogue(window_.context().services());
    const codecs::DecSource* source =
        catalogue ? catalogue->catalogue().activeList().findByIdStr(sourceId) : nullptr;
    const ChannelData* main = strmServerInput(channel);
    if (!source || !main)
        return false;
    const codecs::DecMode mode = codecs::decModeFromInt(int(main->getDecoderMode()));
    const codecs::StrmServerInput input{main->inMapStrmMediaServer, main->inMapPort, mode};
    // The window number is used directly here and not worked out from a pane as in the
    // constructor's stream steps. A negative one means the first window: -1 becomes 0, while 3
    // stays 3.
    strm_->switchSourceLater(worker_->thread(), *source, input, std::max(0, window), showErrors,
                             [outcome = std::move(outcome)](bool took, bool) {
                                 if (outcome)
                                     outcome(took);
                             });
    return true;
}

// An empty id is a valid request and is passed on as no source. An id the active list does not
// hold is refused; without that difference a source deleted meanwhile would be taken for a request
// to set none. True means the command was handed over, not that the card confirmed it.
bool WindowDecoders::setPreConnectSource(int channel, int subChannel, const QString& sourceId) {
    CatalogueSources* catalogue = decoderCatalogue(window_.context().services());
    const codecs::DecSource* source = nullptr;
    if (!sourceId.isEmpty()) {
        source = catalogue ? catalogue->catalogue().activeList().findByIdStr(sourceId) : nullptr;
        if (!source)
            return false;
    }
    const ChannelData* main = ops_.channels().findChannel(channel, 0);
    if (!commands_ || !main || main->isPlaceholder() || !main->isNetDecoder())
        return false;
    const codecs::ChannelParam param = codecs::makeDecChannelParam(source, channel, subChannel);
    if (param.json.isEmpty())
        return false;
    // The command is addressed to the input's main entry, and the pane travels inside the
    // parameter, which was built with the sub channel.
    commands_->preConnectSource(decoderInputOf(*main), param);
    return true;
}

void WindowDecoders::applyCameraGroups(bool decoderInput, bool streamMapped) {
    // Local playback counts only when the product setting allows it and a plugin host is present.
    // The library decides from these flags; this method just carries the decision out.
    const bool localPlayback = getOEMConfig().supportLocPlay && pluginHost() != nullptr;
    switch (codecs::cameraGroupsAfterActivation(decoderInput, streamMapped, localPlayback)) {
        case codecs::CameraGroupsAfter::leave:
            return;
        case codecs::CameraGroupsAfter::show:
            window_.setNavBarGroupVisible(nav_group::kPTZ, true, true);
            window_.setNavBarGroupVisible(nav_group::kDVRPlay, true, true);
            return;
        case codecs::CameraGroupsAfter::hideForGood:
            window_.setNavBarGroupVisible(nav_group::kPTZ, false, true);
            // Only the PTZ group is also marked as hidden for good. The playback group is hidden
            // without that mark.
            window_.navGroups().hideForGood(nav_group::kPTZ);
            window_.setNavBarGroupVisible(nav_group::kDVRPlay, false, true);
            return;
    }
}

// --- The panel's popup and the catalogue editor --------------------------------------------

void WindowDecoders::wirePopup() {
    codecs::DecoderSourcePanel* panel = panel_;
    MainServices* services = &window_.context().services();
    // The popup also serves decoder-source leaves of the custom source list.
    const auto customTree = [this]() -> QWidget* {
        return panels_ ? panels_->customPanel().tvInputSrc : nullptr;
    };
    connect(panel, &codecs::DecoderSourcePanel::propertiesRequested, this, [this, panel, services] {
        const codecs::DecSource* s = panel->selectedSource();
        // One popup serves two lists, so the source comes from the list it was opened on. For the
        // custom list the leaf holds just an id, which is looked up in the active list; a leaf of
        // another kind, or an id no longer there, gives no source and no box.
        if (panel->popupForOtherList()) {
            // The catalogue in the services now (none once the window cleaned up).
            CatalogueSources* sources = decoderCatalogue(*services);
            const std::optional<CustomSourceLeaf> leaf =
                panels_ ? panels_->selectedCustomSource() : std::nullopt;
            s = sources && leaf && leaf->kind == CustomSourceLeaf::Kind::DecSource
                    ? sources->catalogue().activeList().findByIdStr(leaf->idStr)
                    : nullptr;
        }
        if (s)
            vx::showInformation(codecs::decSourcePropertiesText(*s), &window_);
    });
    connect(panel, &codecs::DecoderSourcePanel::renameRequested, this, [this, panel, customTree] {
        if (panels_)
            panels_->renameIn(panel->popupForOtherList() ? customTree() : panel->DecTreeList);
    });
    if (panels_) {
        panels_->hooks().decSourceLeafMenu = [panel, customTree]() -> QMenu* {
            const auto* tree = static_cast<QTreeWidget*>(customTree());
            // Has to run before the menu is handed out: the properties and rename handlers ask the
            // panel which list the popup was opened for, and without this they would act on the
            // panel's own selection.
            panel->preparePopupForOtherList(tree && tree->currentItem() != nullptr);
            return panel->pmDecSource;
        };
        savedHooks_->nameEdit = panels_->hooks().otherListNameEdit;
        panels_->hooks().otherListNameEdit =
            [panel, previous = savedHooks_->nameEdit](
                QWidget* list) -> std::optional<InputSourcePanels::Hooks::NameEdit> {
            // Each list has its own way of renaming, so other lists go to the earlier hook. For
            // the panel's tree, a node that can't be renamed gives no value and thus no edit.
            if (list != panel->DecTreeList)
                return previous ? previous(list) : std::nullopt;
            if (!panel->canRenameFocusedNode())
                return std::nullopt;
            InputSourcePanels::Hooks::NameEdit edit;
            edit.current = panel->focusedNodeName();
            edit.apply = [panel](const QString& text) { panel->renameFocusedNode(text); };
            return edit;
        };
    }
    if (CatalogueSources* catalogue = decoderCatalogue(*services))
        sceneCycle_ =
            std::make_unique<WindowSceneCycle>(window_, catalogue->catalogue(), worker_.get());
    connect(panel, &codecs::DecoderSourcePanel::synCycleRequested, this, [this, panel] {
        codecs::SynCycleSteps steps;
        // The IP scene cycle runs while its popup item is down.
        steps.ipSceneCycleRunning = [this, panel] {
            return panel->btnActiveIPSynCycle->isChecked() || (ipCycle_ && ipCycle_->running());
        };
        steps.showInformation = [this](const QString& t) { vx::showInformation(t, &window_); };
        steps.showSynCycleDialog = [this] { return sceneCycle_ && sceneCycle_->openEditor(); };
        steps.notAvailable = [this] { showFeatureNotAvailable(&window_); };
        codecs::runSynCycleCommand(steps);
    });
    // The item's checked state is the request itself: the handler below passes it on to
    // ipSceneCycle(). If the item were not checkable, that would be false at each click.
    panel->btnActiveIPSynCycle->setCheckable(true);
    connect(panel, &codecs::DecoderSourcePanel::ipSceneCycleRequested, this,
            [this, panel] { ipSceneCycle(panel->btnActiveIPSynCycle->isChecked()); });
    // The tour running when the console last ended starts again once the first connection
    // finished: its scenes are in the controller's device folder, known only then.
    connect(&connection_.connection(), &ControllerConnection::connected, this,
            [this] { resumeIpSceneCycle(); },
            Qt::SingleShotConnection);

    // Platform fetches run on the fetcher's worker; it goes with the catalogue.
    auto* fetcher = new codecs::ServerFetcher(appFile(QStringLiteral("InterfaceCFG.ini")),
                                              appFile(QStringLiteral("Log")), this);
    // The fetcher is deleted when the window releases its services, which can be long before this
    // object goes. The guard turns null at that point, so the handlers below can tell, and a later
    // run of the delete finds nothing to do.
    QPointer<codecs::ServerFetcher> fetcherGuard(fetcher);
    connect(&window_, &MainWindow::releasingServices, this,
            [fetcherGuard] { delete fetcherGuard; });
    const auto showFetched = [this, services] {
        if (CatalogueSources* sources = decoderCatalogue(*services); sources && panel_)
            showCatalogue(*sources);
    };
    // A catalogue kept in server mode fetches its list at start.
    if (CatalogueSources* sources = decoderCatalogue(*services);
        sources && sources->catalogue().serverMode) {
        // Put off to the event loop, so the constructor finishes before the fetch starts. The
        // fetcher and the catalogue are checked again inside, as either may have been released by
        // then.
        QTimer::singleShot(0, this, [fetcherGuard, services, showFetched] {
            CatalogueSources* sources = decoderCatalogue(*services);
            if (!fetcherGuard || !sources)
                return;
            fetcherGuard->fetch(sources->catalogue(),
                                [showFetched](std::optional<QString> failure, const QString&) {
                                    // The user did not ask for this fetch, so a failure goes to
                                    // the debug log without a message box, and the panel keeps the
                                    // list it has.
                                    if (failure)
                                        codecs::decoderDebugLog(*failure);
                                    else
                                        showFetched();
                                });
        });
    }

    window_.actions().setHandler(QStringLiteral("actSetupDecoder"), [this, services, fetcherGuard,
                                                                     showFetched] {
        CatalogueSources* sources = decoderCatalogue(*services);
        if (!sources) {
            showFeatureNotAvailable(&window_);
            return;
        }
        // The editor and a fetch work on the same catalogue, so the editor stays closed until the
        // fetch is done.
        if (fetcherGuard && fetcherGuard->busy()) {
            vx::showInformation(codecs::srcText("SPlatformFetching"), &window_);
            return;
        }
        EncryptIniFile* config = &window_.context().config();
        StrmServerSources* servers = streamServerList(window_.context().services());
        // The platform settings as they were, put back when a fetch fails.
        struct Platform {
            bool serverMode;
            QString url, user, password, factory;
            bool addToLocal;
        };
        const codecs::DecSourceMgr& c = sources->catalogue();
        // Filled by position, in the order of the struct's fields. Four neighbours are strings, so
        // swapping two of them would compile and later restore, for example, the user name as the
        // password.
        const Platform before{c.serverMode, c.serverUrl,     c.userName,
                              c.password,   c.decSrcFactory, c.addToLocalList};
        codecs::CatalogueEditorSteps steps;
        steps.isAdmin = [] { return userMgr().isAdmin(); };
        steps.showError = [this](const QString& t) { vx::showError(t, &window_); };
        steps.showEditor = [this, sources, servers, config]() -> std::optional<bool> {
            // Stands in when there is no server list, because the form needs an object to work on.
            // It lives for this one call, and saveServers below writes nothing in that case.
            codecs::StrmMediaSrvMgr none;
            return codecs::showDecoderSourceForm(sources->catalogue(), &sources->factories(),
                                                 servers ? servers->servers() : none, config,
                                                 appFile(QStringLiteral("Config")), &window_);
        };
        steps.notAvailable = [this] { showFeatureNotAvailable(&window_); };
        steps.serverMode = [sources] { return sources->catalogue().serverMode; };
        steps.fetchServerLater = [this, fetcherGuard,
                                  sources](std::function<void(std::optional<QString>)> done) {
            // A missing fetcher is reported as a failed fetch. The editor's run goes on through
            // done, so returning without calling it would leave the run unfinished.
            if (!fetcherGuard) {
                done(featureNotAvailableText());
                return;
            }
            fetcherGuard->fetch(sources->catalogue(), [this, done](std::optional<QString> failure,
                                                                   const QString& notice) {
                // The notice is shown before done is called, so the user reads it before whatever
                // the editor's run does with the result.
                if (!notice.isEmpty())
                    vx::showInformation(notice, &window_);
                done(failure);
            });
        };
        // A fetch can fail long after this handler has returned. The old settings are therefore
        // captured by value, and the catalogue is looked up again instead of using the pointer
        // from when the editor was opened.
        steps.restoreSettings = [services, before] {
            if (CatalogueSources* now = decoderCatalogue(*services)) {
                codecs::DecSourceMgr& c = now->catalogue();
                c.serverMode = before.serverMode;
                c.serverUrl = before.url;
                c.userName = before.user;
                c.password = before.password;
                c.decSrcFactory = before.factory;
                c.addToLocalList = before.addToLocal;
            }
        };
        steps.showFetched = showFetched;
        steps.saveCatalogue = [sources, config] { sources->saveServerSettings(*config); };
        steps.saveServers = [servers, config] {
            if (servers)
                codecs::saveServersToIni(servers->servers(), *config, QStringLiteral("SRV"),
                                         QStringLiteral("StrmMediaSrvItems"));
        };
        steps.reload = [this, sources] { reloadCatalogue(*sources); };
        codecs::runCatalogueEditor(steps);
    });
}

void WindowDecoders::reloadCatalogue(CatalogueSources& catalogue) {
    // Read on a worker and shown over several turns, the console busy meanwhile.
    catalogueBusy_.show(true);
    catalogue.loadLater(window_.context().config(), [this, &catalogue] { showCatalogue(catalogue); });
}

void WindowDecoders::showCatalogue(CatalogueSources& catalogue) {
    if (!panel_)
        return;
    // Turned on here as well, since a finished server fetch and the late load at start come here
    // directly, without reloadCatalogue().
    catalogueBusy_.show(true);
    panel_->buildLater(catalogue.catalogue(), [this, &catalogue] {
        refreshInUse();
        // If another load began while the tree was being built, the cursor stays busy and that
        // load's own build turns it off. Without the test the first build would end the busy state
        // while the second list is still being read.
        if (!catalogue.loading())
            catalogueBusy_.show(false);
    });
}



// --- Input menu ----------------------------------------------------------------------------

ChannelData* WindowDecoders::selectedChannel() const {
    return panels_ ? panels_->selectedChannel() : nullptr;
}

void WindowDecoders::wireMenu() {
    if (!panels_)
        return;
    const std::pair<const char*, WndMode> modes[] = {{"btnDecoderModeSingle", WndMode::wmSingle},
                                                     {"btnDecoderModeDOne", WndMode::wmSub4},
                                                     {"btnVGADVIModeCIF", WndMode::wmSub9},
                                                     {"btnDecorderIIMode16", WndMode::wmSub16}};
    for (const auto& [name, mode] : modes) {
        // A plain copy for the lambda: C++17 does not let a lambda capture a structured binding.
        const WndMode m = mode;
        panels_->setMenuHandler(QString::fromLatin1(name), [this, m] {
            ChannelData* e = selectedChannel();
            // The right is checked here, where the user picks the mode. The other ways into
            // setDecoderWorkMode(), the hook below and a mode reported by a card, pass no such
            // check and do not send to the card.
            if (e && checkRight(Right::NotNormalUser, &window_))
                setDecoderWorkMode(e, m, true);
        });
    }
    panels_->setMenuHandler(QStringLiteral("btnClearVideoSource"), [this] { clearVideoSource(); });
    panels_->setMenuHandler(QStringLiteral("btnConnStatus"), [this] { showConnectionState(); });
    panels_->setMenuHandler(QStringLiteral("actInputInfo"), [this] { showInputInfo(); });
    panels_->setMenuHandler(QStringLiteral("btnDecodingCapability"),
                            [this] { showDecodingCapability(); });
    panels_->hooks().readDecoderWorkMode =
        [this](const ChannelData& e, std::function<void(std::optional<WndMode>)> answer) {
            readDecoderWorkMode(e, std::move(answer));
        };
    panels_->hooks().applyDecoderWorkMode = [this](ChannelData& e, WndMode mode) {
        setDecoderWorkMode(&e, mode, false);
    };
}

// Records a mode on an input and brings names, lists, captions and thumbnails in line with it.
// With send set, a decoder card is told too; callers pass false when the mode should just be
// recorded here.
void WindowDecoders::setDecoderWorkMode(ChannelData* e, WndMode mode, bool send) {
    if (!e || !e->isDecoderOrStrmMedia())
        return;
    // A pane can't be split again, so an entry with a sub channel keeps a split mode as single.
    // For wmSub4, sub channel 0 records wmSub4 while sub channel 2 records wmSingle; the two
    // single modes pass unchanged for both.
    const auto keep = [](const ChannelData& d, WndMode m) {
        return d.subChannel != 0 && m != WndMode::wmSingle && m != WndMode::wmSingleCycle
                   ? WndMode::wmSingle
                   : m;
    };
    e->setDecoderMode(keep(*e, mode));
    ChannelList& channels = window_.context().channels();
    if (e->signalType == SignalType::DECODERII) {
        // The card's two outputs always share the mode.
        const int partner = codecs::partnerChannelOf(e->channel);
        if (ChannelData* p = channels.findChannel(partner, 0); p && !p->isPlaceholder()) {
            // The partner gets the mode as limited for e, not for itself, so both entries end up
            // with the same value.
            p->setDecoderMode(keep(*e, mode));
            if (panels_)
                panels_->saveAllNames(p);
        }
    }
    if (panels_) {
        panels_->saveAllNames(e);
        // Comes after both outputs have their mode and their names are saved, so the rebuilt lists
        // don't show one half of a card in the old mode.
        panels_->channelsRebuilt();
    }
    if (send && commands_ && e->isDecoder())
        commands_->sendPreviewMode(decoderInputOf(*e));
    // This does not depend on send: a stream server is told the mode of an input mapped to it even
    // when the card is not. The new mode is the last argument; the mode field of the input
    // description is fixed to single.
    if (strm_ && worker_ && e->isStrmMediaMapped()) {
        strm_->setChannelModeLater(worker_->thread(),
                                   {e->inMapStrmMediaServer, e->inMapPort, codecs::DecMode::single},
                                   codecs::decModeFromInt(int(e->getDecoderMode())));
    }
    ops_.updateAllWndCaptions();
    // The thumbnails split the input by its mode.
    if (sources_)
        sources_->preview().refreshSearch();
}

void WindowDecoders::readDecoderWorkMode(const ChannelData& e,
                                         std::function<void(std::optional<WndMode>)> answer) {
    // The caller gets an answer in this case too. No value means that the mode is unknown, either
    // because the input is no net decoder or because the read gave none.
    if (!commands_ || !codecs::isNetDecoderSignal(int(e.signalType))) {
        answer(std::nullopt);
        return;
    }
    commands_->readWorkMode(
        decoderInputOf(e), [answer = std::move(answer)](std::optional<codecs::DecMode> mode) {
            answer(mode ? std::optional<WndMode>(WndMode(int(*mode))) : std::nullopt);
        });
}

void WindowDecoders::clearVideoSource() {
    ChannelData* e = selectedChannel();
    if (!e || !commands_ || !codecs::isDecoderSignal(int(e->signalType)))
        return;
    if (!checkRight(Right::NotNormalUser, &window_))
        return;
    // The recorded sources are left alone here. They are dropped in forgetClearedSources(), which
    // the commands call through sourcesCleared with the panes that were cleared.
    commands_->clearVideoSource(decoderInputOf(*e));
}

void WindowDecoders::forgetClearedSources(const codecs::DecoderInput& in,
                                          const codecs::ClearPlan& plan) {
    // Only what the card cleared forgets its source.
    ChannelList& channels = window_.context().channels();
    bool any = false;
    for (int i = 0; i < channels.count(); ++i) {
        ChannelData* d = channels.at(i);
        if (!d || !d->isDecoder() || d->channel != in.channel)
            continue;
        // Clearing a main input covers its own entry and the panes in the plan; clearing a pane
        // covers just that pane. With panes 1 and 3 in the plan of a main input, sub channels 0, 1
        // and 3 lose their source and 2 keeps it. Asked for pane 2, only sub channel 2 loses it.
        const bool cleared = in.isMain()
                                 ? (d->subChannel == 0 || plan.panes.contains(d->subChannel))
                                 : d->subChannel == in.subChannel;
        if (cleared && !d->getInMapIDStr().isEmpty()) {
            d->setInMapIDStr(QString());
            any = true;
        }
    }
    // Saving and redrawing wait until the loop is over and happen once, however many panes lost a
    // source. If none had one recorded, both are skipped.
    if (any) {
        if (panels_)
            panels_->saveAllNames(nullptr);
        ops_.updateAllWndCaptions();
        refreshInUse();
    }
}

void WindowDecoders::showConnectionState() {
    if (ChannelData* e = selectedChannel(); e && commands_)
        commands_->showConnectionState(decoderInputOf(*e));
}

// The kind of signal decides who answers: net decoders go through the card commands, a decoder
// input and a VNC input through reads on the controller, and other kinds get the not available
// message.
void WindowDecoders::showInputInfo() {
    ChannelData* e = selectedChannel();
    // Testing the host covers the commands used below as well, since the constructor creates both
    // or neither.
    if (!e || !host_)
        return;
    const codecs::DecoderInput in = decoderInputOf(*e);
    if (codecs::isNetDecoderSignal(in.signal)) {
        commands_->showChannelInfo(in);
        return;
    }
    // The controller reads run on its sequence worker; the box shows once they answered.
    QPointer<WindowDecoders> self(this);
    if (in.signal == codecs::kSigDecoder) {
        host_->readInputCardParamsLater(
            in.channel, [self, channel = in.channel](std::pair<int, QByteArray> read) {
                const std::optional<codecs::CardParams> p = codecs::parseCardParams(read.second);
                // The first test has to be for this object, because the box needs its window and
                // the answer can come after it is gone. An answer whose parameters can't be parsed
                // ends without the information box.
                if (!self || !checkDeviceResult(read.first, true) || !p)
                    return;
                showInformation(codecs::cardParamsText(channel, *p), &self->window_);
            });
        return;
    }
    if (codecs::isVncSignal(in.signal)) {
        // With Ctrl held the card's versions, else what the input receives.
        const quint8 slot = quint8(in.channel);
        // The key is read now, at the click. Inside the job or its answer it would show what is
        // held at that later moment.
        if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
            magr_.jobs().run(
                [slot](ControllerChannel& ch) {
                    // The job works on the slot number and its own record, and hands back the
                    // record with the result code. It touches neither the channel list nor the
                    // window, which belong to the other thread.
                    DecoderHWInfo info;
                    info.slot = slot;
                    const int r = ControllerQueries(ch).readCardVersions(info);
                    return std::make_pair(r, info);
                },
                [self](std::pair<int, DecoderHWInfo> read) {
                    if (self && checkDeviceResult(read.first, true))
                        showInformation(codecs::captureVersionText(read.second), &self->window_);
                },
                this);
        } else {
            magr_.jobs().run(
                [slot](ControllerChannel& ch) {
                    CardDetails details;
                    details.slot = slot;
                    const int r = ControllerQueries(ch).readRdc3(details);
                    return std::make_pair(r, details);
                },
                [self](std::pair<int, CardDetails> read) {
                    if (self && checkDeviceResult(read.first, true))
                        showInformation(codecs::captureStateText(read.second), &self->window_);
                },
                this);
        }
        return;
    }
    showFeatureNotAvailable(&window_);
}

void WindowDecoders::showDecodingCapability() {
    ChannelData* e = selectedChannel();
    if (!e || !commands_)
        return;
    const codecs::DecoderInput in = decoderInputOf(*e);
    // The card's other output, which reports its mode before the card is asked.
    const int partnerChannel = codecs::partnerChannelOf(in.channel);
    // Stays empty when the other output has no entry or just a placeholder, and the command then
    // gets this input alone.
    std::optional<codecs::DecoderInput> partner;
    if (const ChannelData* p = window_.context().channels().findChannel(partnerChannel, 0);
        p && !p->isPlaceholder())
        partner = decoderInputOf(*p);
    commands_->showDecodingCapability(in, partner);
}

// Builds the callbacks through which the card commands reach the window. They hold a plain pointer
// to this object, so the destructor drops the commands before anything else they rely on.
codecs::CardCommandWindow WindowDecoders::commandWindow() {
    codecs::CardCommandWindow w;
    w.showInformation = [this](const QString& t) { vx::showInformation(t, &window_); };
    w.showError = [this](const QString& t) { vx::showError(t, &window_); };
    w.showText = [this](const QString& t) { showInfoDlg(t, &window_); };
    w.showCapability = [this](const codecs::CapabilityReport& r) {
        codecs::showDecordAblityConfigForm(r.summary, r.rows, &window_);
    };
    w.sourcesCleared = [this](const codecs::DecoderInput& in, const codecs::ClearPlan& plan) {
        forgetClearedSources(in, plan);
    };
    // A mode that a card reports is recorded on the channel's main entry without being sent, as
    // the card already has it. Channels without a real entry are skipped.
    w.modeReported = [this](int channel, codecs::DecMode mode) {
        ChannelData* c = window_.context().channels().findChannel(channel, 0);
        if (c && !c->isPlaceholder())
            setDecoderWorkMode(c, WndMode(int(mode)), false);
    };
    return w;
}

// Finds out which codec cards the controller holds and then calls done. The flags are cleared
// first, so that a controller without such cards does not keep those of the one before. The info
// is held by reference until the read has answered and must live that long.
void WindowDecoders::loadCodecCards(ControllerInfo& info, std::function<void()> done) {
    codecCards_ = {};
    info.ipEncoderCards = false;
    info.previewCards = false;
    // No read is made for this device kind or in offline mode. done still has to be called, as the
    // caller continues from there.
    if (info.deviceKind == 1 || magr_.offlineMode()) {
        done();
        return;
    }
    struct CardsRead {
        int read = 0;
        int kind = 0;
        CardList list;
    };
    magr_.jobs().run(
        [](ControllerChannel& ch) {
            // A second read when the first got no list, as before.
            CardsRead r;
            ControllerQueries queries(ch);
            r.read = queries.readDecoderCards(r.list, r.kind);
            if (r.read <= 0)
                r.read = queries.readDecoderCards(r.list, r.kind);
            return r;
        },
        [this, &info, done = std::move(done)](const CardsRead& r) {
            // The card flags are set before done runs, so what follows the connection already sees
            // them.
            applyCodecCards(info, r.read, r.kind, r.list);
            done();
        },
        this);
}

void WindowDecoders::applyCodecCards(ControllerInfo& info, int read, int kind,
                                     const CardList& list) {
    // A failed read leaves things as loadCodecCards() reset them: both flags false and the
    // inventory empty. The preview card addresses are not loaded then.
    if (read <= 0 || kind < 1)
        return;
    QList<int> codes;
    for (quint8 code : list.types)
        codes << code;
    codecCards_ = codecs::codecCardInventory(codes);
    info.ipEncoderCards = codecCards_.encoderCard;
    info.previewCards = codecCards_.previewCard;
    // The slot order is checked for this device kind alone. The message is a notice: the cards
    // found are used all the same.
    if (info.deviceKind == 3 && codecCards_.wrongSlotOrder) {
        showError(resText("SEncoderSlotErrHints"), &window_);
    }
    // Also called when the inventory has no preview card; the first argument then says so.
    if (sources_)
        sources_->loadPreviewCardIPs(codecCards_.previewCard, codecCards_.previewSlots,
                                     info.deviceKind);
}

}  // namespace vx

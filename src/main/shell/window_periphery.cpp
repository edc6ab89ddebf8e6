/*
 * Connects the main window with the screen-capture clients, the channel name listener, the custom
 * source tree and the joystick. Client commands arrive at the messenger socket and go to
 * CaptureClients, whose signals update the client panel and, gathered by a batch, the custom tree.
 * Activating a client sends it to the selected window through the services' source switching,
 * which is wrapped here in a layer for capture clients. The constructor creates the client list
 * and the batch before the wiring that uses them. The destructor first flushes pending renames and
 * leaves, then takes back what it put into the services, panels and actions.
 */
#include "main/shell/window_periphery.h"

#include "drivers/matrix/matrix_dialogs.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/queued_outcome.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/net/net_messenger.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/capture/capture_client_panel.h"
#include "main/capture/capture_clients.h"
#include "main/capture/client_leaf_batch.h"
#include "main/capture/vnc_clients_form.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"
#include "main/channels/channel_tree_rules.h"
#include "main/channels/matrix_kinds.h"
#include "main/joystick/joystick_cfg_form.h"
#include "main/joystick/joystick_reader.h"
#include "main/look/shell_texts.h"
#include "main/names/channel_name_listener.h"
#include "main/oplog/operation_log_texts.h"
#include "main/rights/rights_checks.h"
#include "main/services/capture_client_switching.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/window_source_panels.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_images.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/input_src_form.h"
#include "main/sources/input_src_sources.h"
#include "main/sources/source_tree_view.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/window_command_watch.h"
#include "wall/wnd_mgr.h"

#include <QPointer>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QUdpSocket>

namespace vx {
namespace {

// The config section with the messenger's sender list. The name listener reads the same key,
// kAllowedSenders, from a section of its own.
const QString kMessengerSection = QStringLiteral("VNCMessenger");
const QString kAllowedSenders = QStringLiteral("AllowedSenders");

// The last screen-capture leaf of a tree (depth first, children in order).
InputVNC* lastClientLeaf(InputGroup& group) {
    // Each match replaces the one before, so the last in walking order remains. A tree without
    // such a leaf gives null.
    InputVNC* last = nullptr;
    for (InputSrc* n : group.descendants()) {
        if (n->kind() == InputSrcKind::VNC)
            last = static_cast<InputVNC*>(n);
    }
    return last;
}

}  // namespace

// The source panels are optional. Without them panels_ is null, and the methods that need the
// panels test for it.
WindowPeriphery::WindowPeriphery(MainWindow& window, DeviceMagr& magr, WindowSourcePanels* sources)
    : window_(window), magr_(magr), panels_(sources ? &sources->panels() : nullptr) {
    clients_ = std::make_unique<CaptureClients>(window.context().config(), steadyClock());
    // Has to be set before wireClients and wireCustomTree, which both read it to decide whether
    // clients are offered.
    clients_->supportVNC = getOEMConfig().supportVNC;
    // The batch takes one function that adds the gathered leaves and one that redraws the tree. It
    // has to exist before wireClients, because the client signals connected there end up in it.
    leafBatch_ = std::make_unique<ClientLeafBatch>(
        [this](const std::vector<PendingClientLeaf>& leaves) { addClientLeaves(leaves); },
        [this] {
            // Tested when the refresh runs, as the custom tree may have been turned off since it
            // was requested.
            if (panels_ && panels_->customTreeInUse())
                panels_->customPanel().refresh();
        });
    wireNameListener();
    wireClients();
    wireCustomTree();
    wireJoystick();
}

// The order matters: pending work is flushed while the panels and the client list can still take
// it, and the callbacks into this object are removed afterwards.
WindowPeriphery::~WindowPeriphery() {
    if (nameListener_)
        nameListener_->flush();  // renames of the last moment, while the panels still live
    if (leafBatch_)
        leafBatch_->flush();  // clients of the last moment, likewise
    // Without capture support the menu was never built; the pointer is then null and the delete
    // does nothing.
    delete pmVNC_.data();  // its commands reach into this object
    MainServices& s = window_.context().services();
    // The layer is taken off only while it is still the outermost one; the switching it was built
    // around then goes back to the services.
    if (decorated_ && s.sourceSwitching.get() == decorated_)
        s.sourceSwitching = static_cast<CaptureClientSwitching*>(decorated_)->release();
    if (panels_) {
        panels_->hooks().describeOtherDrag = previousDrag_;
        panels_->hooks().clientLeafMenu = {};
        // The root belongs to the source panels and stays in use after this object. Its callbacks
        // can lead back to renameClient, so they are emptied.
        InputRoot& root = panels_->customPanel().root();
        root.onGetCaption = {};
        root.onSetCaption = {};
        root.onGetImageIndex = {};
    }
    window_.actions().setHandler(QStringLiteral("actSetupVNC"), {});
    window_.actions().setHandler(QStringLiteral("actSetupInputSrc"), {});
    window_.actions().setHandler(QStringLiteral("actSetupJoystick"), {});
}

// --- Allowed senders -----------------------------------------------------------------------

SenderAllowList WindowPeriphery::allowedSenders(const QString& section) {
    // Reads and parses the sender list of a section. The list is returned even when entries were
    // refused; the messages below just report them.
    const SenderAllowList list =
        SenderAllowList::parse(window_.context().config().readString(section, kAllowedSenders));
    // Entries that admit nobody are told: in the status line and the operation log.
    QStringList told;
    if (!list.refused().isEmpty()) {
        QString ignored = shellText("SAllowedSendersIgnored");
        // The text has two placeholders, filled one at a time: the first takes the section, the
        // second the refused entries. Replacing every %s at once would put the section in both
        // places.
        ignored.replace(ignored.indexOf(QStringLiteral("%s")), 2, section);
        ignored.replace(ignored.indexOf(QStringLiteral("%s")), 2, list.refused().join(QStringLiteral(", ")));
        told << ignored;
    }
    // isGiven separates a list that was written down but has no usable entry from one that is
    // missing altogether. Only the former is reported here.
    if (list.isGiven() && list.isEmpty())
        told << shellText("SAllowedSendersNobody").replace(QStringLiteral("%s"), section);
    for (const QString& line : told) {
        // One call can produce both messages. The second is shown right after the first in the
        // status line, while the log gets an entry for each.
        window_.showStatusMessage(line);
        window_.context().operationLog().addOperationLog(QString::fromLatin1(oplog::kNetwork), line);
    }
    return list;
}

// --- Channel names -------------------------------------------------------------------------

void WindowPeriphery::wireNameListener() {
    // Needs both the socket and the source panels, as received names are saved through the panels.
    // Without either no listener is created, which is why the destructor tests for it.
    QUdpSocket* socket = window_.nameListener();
    if (!socket || !panels_)
        return;
    InputSourcePanels* panels = panels_;
    nameListener_ = std::make_unique<ChannelNameListener>(window_.context().channels(),
                                                          [panels] { panels->saveAllNames(); });
    // The list goes in before the socket is attached, so it applies from the first datagram on.
    nameListener_->setAllowList(allowedSenders(QStringLiteral("NCSE")));
    nameListener_->attach(socket);
}

// --- Screen-capture clients ----------------------------------------------------------------

void WindowPeriphery::wireClients() {
    // Without capture support nothing below is set up: no switching layer, menu, client panel,
    // messenger or timer connection. decorated_ and clientPanel_ then stay null, and the other
    // methods allow for that.
    if (!clients_->supportVNC)
        return;
    MainContext& context = window_.context();
    MainServices& s = context.services();
    CaptureClientSwitching::Steps steps;
    DeviceMagr* magr = &magr_;
    QObject* owner = &window_;
    // Returns false at once, without calling `accepted`, when the parameters give no frame. For a
    // queued frame the answer comes later through `accepted`, with the window as the owner of the
    // wait.
    steps.sendVNCParams = [magr, owner](const VncParams& p, std::function<void(bool)> accepted) {
        const std::optional<QByteArray> frame = vncParamsFrame(p);
        return frame && queueWithOutcome(*magr, *frame, kVNCParamsTimeoutMs, owner,
                                         [accepted = std::move(accepted)](FrameOutcome o) {
                                             // Offline the input takes what was sent.
                                             accepted(frameTaken(o));
                                         });
    };
    ChannelList* channels = &context.channels();
    InputSourcePanels* panels = panels_;
    // A channel number can occur in several list entries, so the walk goes on after a match and
    // marks each listed decoder or capture entry of that channel.
    steps.recordMappedClient = [channels, panels](int channel, const QString& id) {
        bool any = false;
        for (int i = 0; i < channels->count(); ++i) {
            ChannelData* e = channels->at(i);
            if (e && e->listed && e->channel == channel && e->isDecoderOrVNC()) {
                e->setInMapIDStr(id);
                any = true;
            }
        }
        // The names are saved once after the walk, and not at all when no entry matched.
        if (any && panels)
            panels->saveAllNames();
    };
    steps.tell = [this](const QString& why) { window_.showStatusMessage(why); };
    auto decorator = std::make_unique<CaptureClientSwitching>(
        std::move(s.sourceSwitching), clients_->clients(), std::move(steps));
    // Read before the move below empties `decorator`; the destructor uses the pointer to recognise
    // its own layer.
    decorated_ = decorator.get();
    s.sourceSwitching = std::move(decorator);

    // Without a messenger socket the client list, menu and panel still work; just the commands
    // from the network are not received.
    if (QUdpSocket* socket = window_.messenger()) {
        messenger_ = std::make_unique<NetMessenger>();
        messenger_->attach(socket);
        messenger_->setAllowList(allowedSenders(kMessengerSection));
        NetMessenger* m = messenger_.get();
        CaptureClients* c = clients_.get();
        QObject::connect(m, &NetMessenger::command, c,
                         [m, c](const QString& address, quint16 port, const QString& command,
                                const NameValueList& params) {
                             const QString reply = c->handleCommand(address, command, params);
                             // An empty reply means that the command gets no answer, so nothing is
                             // sent back.
                             if (!reply.isEmpty())
                                 m->reply(address, port, reply);
                         });
    }

    // Whether an input shows the client: the list draws it so, and it keeps its place.
    const ChannelList* list = &context.channels();
    CaptureClients* clients = clients_.get();
    clients_->inUse = [list, clients](const QString& id) {
        for (int i = 0; i < list->count(); ++i) {
            const ChannelData* e = list->at(i);
            // Entries with channel 0 and those that are neither decoder nor capture inputs can't
            // be showing a client.
            if (!e || e->channel == 0 || !e->isDecoderOrVNC())
                continue;
            const QString mapped = e->getInMapIDStr();
            if (mapped.isEmpty())
                continue;
            // Inputs record the client's announced name (older lists: its id).
            if (mapped.compare(id, Qt::CaseInsensitive) == 0)
                return true;
            // The id is compared without regard to case, the name exactly. A client with id "A1"
            // and name "Desk" is in use for an input that recorded "a1" or "Desk", but not for
            // "desk".
            if (const VNCClient* c = clients->clients().findByName(id); c && mapped == c->name)
                return true;
        }
        return false;
    };

    // Comes before the panel and the hooks below, whose handlers use pmVNC_ and properties_
    // without testing them.
    buildClientMenu();
    if (NavBarWidget* nav = window_.navBar()) {
        if (QWidget* host = nav->content(nav_group::kVNC)) {
            clientPanel_ = new CaptureClientPanel(*clients_, host);
            if (host->layout())
                host->layout()->addWidget(clientPanel_);
            window_.registerInputTree(clientPanel_->tvVNC);
            DeviceMagr* magr = &magr_;
            // Returns true while the link is busy and tells the reason in the status line, so the
            // answer also informs the operator.
            clientPanel_->linkBusy = [this, magr] {
                if (!magr->isBusy())
                    return false;
                window_.showStatusMessage(dragWhileLinkBusyText(*magr));
                return true;
            };
            // The panel uses the same test as the client list, so both agree on which clients are
            // in use.
            clientPanel_->clientInUse = clients_->inUse;
            QObject::connect(clientPanel_, &CaptureClientPanel::activated, clientPanel_,
                             [this](int position) { activateClient(position); });
            QObject::connect(clientPanel_, &CaptureClientPanel::contextMenuRequested, clientPanel_,
                             [this](QPoint at) {
                                 // The menu is shared by the client panel and the custom tree.
                                 // This flag records where it was opened, and menuClient and
                                 // renameMenuClient rely on it, so it has to be set before the
                                 // menu appears.
                                 menuFromCustom_ = false;
                                 properties_->setEnabled(clientPanel_->selectedPosition() >= 0);
                                 pmVNC_->popup(at);
                             });
        }
    }
    if (panels_) {
        // The counterpart for the custom tree: sets the flag the other way and returns the menu
        // instead of opening it.
        panels_->hooks().clientLeafMenu = [this]() -> QMenu* {
            menuFromCustom_ = true;
            properties_->setEnabled(panels_->customPanel().tvInputSrc->currentItem() != nullptr);
            return pmVNC_;
        };
        // Null when the window has no group to hold the panel; the drag hook below then goes
        // straight to the former hook.
        CaptureClientPanel* panel = clientPanel_;
        previousDrag_ = panels_->hooks().describeOtherDrag;
        panels_->hooks().describeOtherDrag =
            [panel,
             previous = previousDrag_](const DragSourceRef& ref) -> std::optional<DropSourceInfo> {
            // The client panel is asked first. A drag it doesn't describe goes on to the hook that
            // was installed before, so the hooks form a chain.
            if (std::optional<DropSourceInfo> info =
                    panel ? panel->describeDrag(ref.source) : std::nullopt)
                return info;
            return previous ? previous(ref) : std::nullopt;
        };
    }

    CaptureClients* c = clients_.get();
    // The client list is both sender and context object in these connections, so they end with it
    // and don't outlast this object.
    QObject::connect(c, &CaptureClients::clientChanged, c,
                     [this](int position) { clientsChanged(position); });
    // Position -1 stands for the whole list and makes clientsChanged rebuild the panel.
    QObject::connect(c, &CaptureClients::reloaded, c, [this] { clientsChanged(-1); });
    QObject::connect(c, &CaptureClients::clientAdded, c,
                     [this](int position) { addClientToCustomTree(position); });
    QObject::connect(c, &CaptureClients::clientRemoved, c,
                     [this](int, const QString& id, bool provisional) {
                         clientRemoved(id, provisional);
                     });
    if (QTimer* t = window_.timer(QStringLiteral("tmrVNC")))
        QObject::connect(t, &QTimer::timeout, c, &CaptureClients::checkOnline);
    window_.actions().setHandler(QStringLiteral("actSetupVNC"), [this] { setupClients(); });
    // Comes last so that the signals of the first load find their connections, the panel and the
    // menu in place.
    clients_->load();
}

// A negative position rebuilds the client panel; otherwise just the nodes of that client are
// updated. The custom tree has no such partial update here and is refreshed as a whole.
void WindowPeriphery::clientsChanged(int position) {
    if (clientPanel_) {
        if (position < 0)
            clientPanel_->rebuild();
        else
            clientPanel_->updateNodes(position);
    }
    // A burst of ticks redraws the custom tree once.
    if (panels_ && panels_->customTreeInUse())
        leafBatch_->requestRefresh();
}

QMenu* WindowPeriphery::clientMenu() const {
    return pmVNC_.data();
}

// The window is the menu's parent and the menu is the context of both connections, so they end
// with the menu. Both entries act on whatever menuClient finds when they are chosen.
void WindowPeriphery::buildClientMenu() {
    pmVNC_ = new QMenu(&window_);
    pmVNC_->setObjectName(QStringLiteral("pmVNC"));
    QAction* rename = pmVNC_->addAction(QString());
    rename->setObjectName(QStringLiteral("actRename"));
    followLanguage(rename, [] { return shellText("SRenameMenu"); });
    properties_ = pmVNC_->addAction(QString());
    properties_->setObjectName(QStringLiteral("btnVNCProp"));
    followLanguage(properties_, [] { return shellText("SPropertyMenu"); });
    QObject::connect(rename, &QAction::triggered, pmVNC_, [this] { renameMenuClient(); });
    QObject::connect(properties_, &QAction::triggered, pmVNC_, [this] { showClientProperties(); });
}

// Finds the client the shared menu was opened for. In the custom tree the current item has to be a
// capture leaf, which is looked up by its id; in the client panel the selected position counts.
// Null means no such client, and the callers then do nothing.
const VNCClient* WindowPeriphery::menuClient() const {
    if (menuFromCustom_) {
        if (!panels_)
            return nullptr;
        const InputSrc* s = sourceOfItem(panels_->customPanel().tvInputSrc->currentItem());
        if (!s || s->kind() != InputSrcKind::VNC)
            return nullptr;
        return clients_->clients().findByName(static_cast<const InputVNC*>(s)->idStr);
    }
    return clientPanel_ ? clients_->clients().item(clientPanel_->selectedPosition()) : nullptr;
}

void WindowPeriphery::renameMenuClient() {
    // The custom tree renames its current item through the source panels. The client panel has no
    // such path, so the name is asked for in a prompt that starts with the present display name.
    if (menuFromCustom_) {
        if (panels_)
            panels_->renameIn(panels_->customPanel().tvInputSrc);
        return;
    }
    const VNCClient* c = menuClient();
    if (!c)
        return;
    TextPromptRequest ask;
    ask.caption = shellText("SRenameMenu");
    ask.label = resText("SRenamePrompt");
    ask.text = c->displayName();
    ask.parent = &window_;
    if (const std::optional<QString> text = askText(ask))
        renameClient(c->idStr, *text);
}

void WindowPeriphery::showClientProperties() {
    if (const VNCClient* c = menuClient())
        showInformation(clientPropertiesText(*c), &window_);
}

// Shared by the menu and the rename link of the custom tree. The client is looked up by id because
// the tree knows no list position; an unknown id is ignored. The cleaned name is saved before the
// views are updated.
void WindowPeriphery::renameClient(const QString& id, const QString& text) {
    VNCClient* c = clients_->clients().findByName(id);
    if (!c)
        return;
    c->setDisplayName(cleanChannelName(text));
    clients_->saveNow();
    clientsChanged(clients_->clients().indexOfName(id));
}

void WindowPeriphery::addClientToCustomTree(int position) {
    if (!panels_ || !panels_->customTreeInUse())
        return;
    // Id and type are copied into the batch. The leaf is added later, when the position may
    // already belong to another client.
    if (const VNCClient* c = clients_->clients().item(position))
        leafBatch_->add(c->idStr, c->vncType);
}

void WindowPeriphery::addClientLeaves(const std::vector<PendingClientLeaf>& leaves) {
    // Tested again although addClientToCustomTree did so, since the batch can run after the custom
    // tree was turned off.
    if (!panels_ || !panels_->customTreeInUse())
        return;
    // New clients go after the last screen-capture leaf, in the order they came; the tree
    // is saved and shown again once for all of them.
    CustomSourcePanel& custom = panels_->customPanel();
    InputVNC* last = lastClientLeaf(custom.root());
    // The last capture leaf decides which group takes the new ones. A tree without such a leaf has
    // no place for them and stays as it is.
    if (!last || !last->parent())
        return;
    // The view's items refer to the sources in the tree, so the views are emptied before the tree
    // changes and filled again at the end.
    custom.clearViews();
    InputGroup* group = last->parent();
    for (const PendingClientLeaf& l : leaves) {
        auto& leaf = group->add<InputVNC>();
        leaf.idStr = l.id;
        leaf.vncType = l.type;
    }
    panels_->saveInputSources();
    custom.fill();
}

void WindowPeriphery::clientRemoved(const QString& id, bool provisional) {
    // A leaf still waiting for this client is dropped first. Flushing first would put it into the
    // tree just before its client disappears.
    leafBatch_->forget(id);
    leafBatch_->flush();  // the removal below sees every leaf that went in before it
    // Only a provisional client takes its leaves with it; those of other removed clients stay in
    // the custom tree.
    if (provisional && panels_ && panels_->customTreeInUse()) {
        CustomSourcePanel& custom = panels_->customPanel();
        // The leaves are collected first and deleted afterwards, so the walk over the tree isn't
        // disturbed by its own deletions.
        std::vector<InputSrc*> gone;
        for (InputSrc* n : custom.root().descendants()) {
            if (n->kind() == InputSrcKind::VNC &&
                static_cast<InputVNC*>(n)->idStr.compare(id, Qt::CaseInsensitive) == 0)
                gone.push_back(n);
        }
        if (!gone.empty()) {
            custom.clearViews();
            // The index is read right before each deletion. With leaves at 2 and 5 of one group,
            // deleting the first moves the second to 4, and index() then gives 4.
            for (InputSrc* n : gone)
                n->parent()->deleteAt(n->index());
            panels_->saveInputSources();
            custom.fill();
        }
    }
    // The positions behind the removed client have shifted, so the whole panel is rebuilt instead
    // of single nodes.
    clientsChanged(-1);
}

void WindowPeriphery::setupClients() {
    if (!userMgr().isAdmin()) {
        showError(rightsErrorText(), &window_);
        return;
    }
    // Changes are saved only when the form was accepted. The load that follows runs in both cases,
    // so after a cancel the list is read again from what was stored.
    if (showVNCClientsForm(clients_->clients(), &window_))
        clients_->saveNow();
    clients_->load();
}

// Shows a client in the selected window. It does nothing when the client is unknown or offline,
// when there is no canvas, or when the canvas is in channel mode.
void WindowPeriphery::activateClient(int position) {
    const VNCClient* c = clients_->clients().item(position);
    WndMgr* canvas = window_.context().currentCanvas();
    if (!c || !c->online || !canvas || canvas->channelMode())
        return;
    // The selection may be empty or something other than a window; the cast gives null in both
    // cases.
    const auto* wnd = dynamic_cast<const WndObj*>(canvas->selected());
    if (!wnd)
        return;
    const ChannelData* e = window_.context().channels().getWndChannel(wnd, false);
    if (!e)
        return;
    // Checked before the switch, so a window that can't show this type of client is told at once
    // and keeps its source.
    if (!e->canShowVNCClient(c->vncType)) {
        showError(resText("SDstWindowTypeError"), &window_);
        return;
    }
    // The client's stream may be opened by a network decoder: the switch ends later, and a
    // refusal is told then.
    SourceSwitching& switching = *window_.context().services().sourceSwitching;
    // The result can arrive after the window was closed. The guarded pointer is null by then, and
    // no message box is opened on a destroyed parent.
    QPointer<QWidget> window(&window_);
    switching.switchVNCSourceLater(c->idStr, e->channel, e->subChannel, [window](bool ok) {
        if (!ok && window)
            showInformation(resText("sDecSourceSwitchFail"), window);
    });
}

// --- Custom source list --------------------------------------------------------------------

void WindowPeriphery::wireCustomTree() {
    if (!panels_)
        return;
    MainContext& context = window_.context();
    MainServices& s = context.services();
    const OEMConfig& edition = getOEMConfig();
    // Shared ownership, because the links serve two trees: the custom tree hooked below and the
    // tree of available sources that setupInputSources builds each time.
    auto links = std::make_shared<InputSrcSources>();
    links->channels = &context.channels();
    links->lookups = panels_->hooks().lookups;
    links->channelImage = [](const ChannelData& e) {
        return channelNodeImages(e, 0, InputImageList::kDesignedCount).image;
    };
    // The matrix panels are looked up in the services at each call. WindowMatrices exchanges that
    // object when it is created and destroyed, so a stored pointer would go stale.
    links->isMatrixPortListed = [&s](ComType kind, int port) {
        return s.matrixPanels->isMatrixPortListed(kind, port);
    };
    // Without capture support the rename link stays empty.
    if (clients_->supportVNC) {
        links->renameVNCClient = [this](const QString& id, const QString& text) {
            renameClient(id, text);
        };
    }
    if (decoderCatalogue(s)) {
        // The catalogue in the services at each rename: the window's clean-up frees it.
        links->renameDecSource = [&s](const QString& id, const QString& text) {
            CatalogueSources* catalogue = decoderCatalogue(s);
            if (codecs::DecSource* d =
                    catalogue ? catalogue->catalogue().activeList().findByIdStr(id) : nullptr)
                d->setDispName(text);
        };
    }
    sourceLinks_ = links;
    // Installs the callbacks on the root of the custom tree; the destructor empties them again.
    hookInputSrcRoot(panels_->customPanel().root(), links);
    Q_UNUSED(edition);
    window_.actions().setHandler(QStringLiteral("actSetupInputSrc"),
                                 [this] { setupInputSources(); });
}

// Collects the available sources and the navigation groups for the settings form, then stores the
// result. The form gets the real custom tree but only copies of the two switches, so these change
// on acceptance alone.
void WindowPeriphery::setupInputSources() {
    if (!userMgr().isAdmin()) {
        showError(rightsErrorText(), &window_);
        return;
    }
    if (!panels_) {
        showFeatureNotAvailable(&window_);
        return;
    }
    MainContext& context = window_.context();
    const OEMConfig& edition = getOEMConfig();
    const IniSetting& settings = getIniSetting();
    AvailableSources spec;
    spec.controllerCaption = shellText("SAvailCtrlInputs");
    spec.vncCaption = shellText("SAvailVncInputs");
    spec.decCaption = shellText("SAvailDecInputs");
    // Walks the ComType values 1 to 10 and offers the matrices that are valid in the settings,
    // with their input counts.
    for (int k = 1; k <= 10; ++k) {
        const auto kind = ComType(k);
        const MatrixSet& m = settings.matrix(kind);
        if (m.valid)
            spec.matrices.push_back({kind, comTypeToStr(kind), m.inCount});
    }
    const ChannelList& list = context.channels();
    // The group needs both the edition's support and such inputs in the channel list. The ids are
    // collected regardless of it.
    spec.vncGroup = edition.supportVNC && list.vncInputsPresent;
    for (const VNCClient& c : clients_->clients().items())
        spec.vncIds.append(c.idStr);
    spec.decGroup = edition.supportDecoder && list.decoderInputsPresent;
    // The catalogue is reached by id only; its list is not enumerable from here.
    InputRoot available;
    // Uses the same links as the custom tree, so a source gets its caption and image by the same
    // rules in both. The tree is local and lives until the form has returned.
    hookInputSrcRoot(available, sourceLinks_);
    buildAvailableSources(available, list, spec);

    PanelListHooks panelHooks;
    NavGroupModel& groups = window_.navGroups();
    MainWindow* w = &window_;
    panelHooks.list = [&groups, w] {
        std::vector<PanelEntry> out;
        for (int i = 0; i < groups.count(); ++i) {
            const NavGroup& g = groups.at(i);
            // Groups removed for good are not offered, such as the custom command group that
            // WindowMatrices hides when it has no commands.
            if (g.tag == NavGroupModel::kHiddenForGood)
                continue;
            out.push_back({g.name, g.caption, QIcon(), w->readGroupState(g.name)});
        }
        return out;
    };
    panelHooks.apply = [&groups, w](const std::vector<PanelEntry>& entries) {
        // The entries come in the wanted order. If the first one names the group at index 2, that
        // group is moved from 2 to 0. A name the model doesn't know is not moved but still uses up
        // a position.
        int position = 0;
        for (const PanelEntry& p : entries) {
            w->setGroupState(p.name, p.state);
            const int from = groups.indexOf(p.name);
            if (from >= 0)
                groups.move(from, position);
            ++position;
        }
    };
    panelHooks.restoreDefaults = [w] { w->resetGroupLayout(); };

    CustomSourcePanel& custom = panels_->customPanel();
    // The form writes to these copies, so after a cancel the panel's own switches are unchanged.
    bool useCustom = custom.useInputSrc;
    bool useMatrixScene = custom.useMatrixScene;
    if (!showInputSrcForm(useCustom, useMatrixScene, custom.root(), available,
                          std::move(panelHooks), &window_, [&custom] { custom.clearViews(); }))
        return;
    // The switches are set before saving and before the panels are updated, as both work from
    // them. The layout is saved too, because the form can reorder the groups and change their
    // state.
    custom.useInputSrc = useCustom;
    custom.useMatrixScene = useMatrixScene;
    panels_->saveInputSources();
    panels_->updateSourcePanels();
    panels_->saveAllNames();
    window_.saveLayout();
}

// --- Joystick ------------------------------------------------------------------------------

void WindowPeriphery::wireJoystick() {
    // Set before the early return below, as the settings action needs it even when no joystick is
    // read.
    editJoystickLink = [](MatrixComSet& link, QWidget* parent) {
        return matrix::showMatrixComCfg(ComType::ctJoystick, QString(), 0, 0, link, parent);
    };
    window_.actions().setHandler(QStringLiteral("actSetupJoystick"), [this] { setupJoystick(); });
    // Reading needs both the edition's local playing support and a plug-in host. Without either
    // joystick_ stays null, while the settings can still be edited.
    if (!getOEMConfig().supportLocPlay || !pluginHost())
        return;
    // Polled by a timer: what the link holds is taken without waiting.
    joystick_ = std::make_unique<JoystickReader>(joystickLinkRead(magr_));
    joystick_->start();
}

// Administrators only. After an accepted form the ports are opened again so that the new link
// settings take effect.
void WindowPeriphery::setupJoystick() {
    if (!userMgr().isAdmin()) {
        showError(rightsErrorText(), &window_);
        return;
    }
    if (!showJoystickCfgForm(getIniSetting(), editJoystickLink, &window_))
        return;
    QString message;
    // A failure is shown only when it comes with a text; without one there would be just an empty
    // box.
    if (!magr_.openComPorts(&message) && !message.isEmpty())
        showError(message, &window_);
}

}  // namespace vx

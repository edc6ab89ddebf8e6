/*
 * Puts the matrix switchers to work in the main window. The constructor builds a console over a
 * port on the device manager, wraps the services' source switching in two matrix layers and fills
 * the navigation groups with panels. Routes told by the device manager and by the console meet in
 * setMatrixStatus, which records them with the console or on the wall monitors. Which groups show
 * is worked out anew in showGroupsForUser from the user, the edition and the settings. The
 * services and the source panels hold callbacks into this object, so the destructor takes them
 * back before the members go.
 */
#include "main/shell/window_matrices.h"
#include "main/shell/wall_link_port.h"

#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/login_protocols.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/matrix_dialogs.h"
#include "drivers/matrix/matrix_panels.h"
#include "drivers/matrix/matrix_protocols.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/device_net_links.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/frame_text.h"
#include "foundation/services/large_control.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/text/hex_digits.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "foundation/users/user_rights_rules.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/matrix_kinds.h"
#include "main/connection/controller_connection.h"
#include "main/look/shell_texts.h"
#include "main/oplog/operation_log.h"
#include "main/oplog/operation_log_texts.h"
#include "main/services/matrix_switching.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/user_rights.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/sources/import_names_form.h"
#include "main/sources/input_images.h"
#include "main/sources/input_source_panels.h"
#include "main/sources/source_tree_widget.h"
#include "main/wallops/monitor_matrix_inputs.h"
#include "main/wallops/panel_matrix_inputs.h"
#include "main/wallops/wall_operations.h"
#include "main/wallops/window_command_watch.h"
#include "wall/wnd_mgr.h"

#include <QLayout>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

namespace vx {

namespace {

// The main window's view of the matrix names and links.
class ConsoleMatrixPanels final : public MatrixPanels {
public:
    // The console is borrowed. The adapter therefore has to leave the services before the console
    // is destroyed, and ~WindowMatrices puts an UnavailableMatrixPanels in its place for that.
    explicit ConsoleMatrixPanels(matrix::MatrixConsole& console) : console_(console) {}
    QStringList matrixInputNames(ComType kind) const override { return console_.inputNames(kind); }
    QList<MatrixLinkStatus> matrixLinks(ComType kind) const override {
        return console_.links(kind);
    }
    bool isMatrixPortListed(ComType kind, int port) const override {
        return console_.isPortListed(kind, port);
    }

private:
    matrix::MatrixConsole& console_;
};

// Puts a panel into the content widget of a navigation group, through the layout if the host has
// one, else as a plain child. Callers pass null when the window has no navigation bar, and the
// panel is then left as it was created.
void place(QWidget* host, QWidget* panel) {
    if (!host)
        return;
    if (QLayout* l = host->layout())
        l->addWidget(panel);
    else
        panel->setParent(host);
}

// Asks for the user at the moment of the call, so the answer follows a user switch. Don't keep the
// result beyond one pass.
bool restrictedUser() {
    return isPermitNormalUser(getOEMConfig(), userMgr());
}

}  // namespace

// The types are taken from the hook members themselves, so a changed signature in
// InputSourcePanels carries over. Defining the struct here lets the header do with a forward
// declaration of that class.
struct WindowMatrices::SavedHooks {
    decltype(InputSourcePanels::Hooks::otherListNameEdit) nameEdit;
    decltype(InputSourcePanels::Hooks::describeOtherDrag) drag;
};

WindowMatrices::WindowMatrices(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                               WindowWallOps& wallOps, WindowSourcePanels* sources)
    : window_(window), magr_(magr), wallOps_(wallOps) {
    // These calls set up what the matrix library shares, not state of this object. They run before
    // the console exists and before reloadAll first loads the drivers.
    matrix::installMatrixRegistry();
    matrix::loadMatrixScriptList();
    matrix::setMatrixLoginDefaults(matrix::readMatrixLoginDefaults(window.context().config()));

    port_ = std::make_unique<matrix::DeviceMagrMatrixPort>(magr);
    // The console gets functions instead of values: settings, files and rights are looked up when
    // it needs them, so a user switch or changed settings count without a new console. Several of
    // them hold the window by reference, so the window has to outlive the console.
    matrix::MatrixConsole::Environment env;
    env.settings = [](ComType kind) { return getIniSetting().matrix(kind); };
    env.deviceFile = [&window] { return window.context().deviceData(); };
    env.configFile = [&window] { return &window.context().config(); };
    env.showError = [&window](const QString& text) { showError(text, &window); };
    env.mayRename = [] { return userMgr().isAdmin(); };
    env.supportDirect = [] { return getOEMConfig().supportMatrixDirect; };
    console_ = std::make_unique<matrix::MatrixConsole>(std::move(env), *port_);

    // Front matrices keep the input each link carries; main matrices tell the inputs they feed.
    WallOperations& ops = wallOps.operations();
    // The signal carries the kind as a plain int, hence the cast back to ComType here and in the
    // late-answer handler below.
    connect(&magr, &DeviceMagr::matrixSwitch, this, [this](int kind, int input, int output) {
        setMatrixStatus(ComType(kind), input, output);
    });
    // A switch told as unanswered that the matrix answered later (it was stopped) is told,
    // made or refused.
    connect(&magr, &DeviceMagr::matrixSwitchAnsweredLate, this,
            [this](int kind, int input, int output, bool made) {
                // Ports count from 1 and the list from 0, so port 1 reads names.at(0). A port
                // outside the list is told by its number: with 8 names, port 9 becomes "9".
                const auto nameOf = [](const QStringList& names, int port) {
                    return port >= 1 && port <= names.size() ? names.at(port - 1)
                                                             : QString::number(port);
                };
                const QString text = matrix::lateSwitchText(
                    nameOf(console_->inputNames(ComType(kind)), input),
                    nameOf(console_->outputNames(ComType(kind)), output), made);
                // The status line shows the notice for 15 seconds; the log entry below keeps the
                // same text after that.
                constexpr int kLateSwitchNoticeMs = 15000;
                window_.statusBar()->showMessage(text, kLateSwitchNoticeMs);
                window_.context().operationLog().addOperationLog(
                    QString::fromLatin1(oplog::kMatrix), text);
            });
    // Switches reported by the console take the same path as those signalled by the device
    // manager, so both are recorded alike.
    connect(console_.get(), &matrix::MatrixConsole::switched, this,
            [this](ComType kind, int input, int output) { setMatrixStatus(kind, input, output); });
    // The receiver is the wall operations object, not this one: the connection lasts as long as
    // the console and those operations do.
    connect(console_.get(), &matrix::MatrixConsole::linksChanged, &ops,
            &WallOperations::updateAllWndCaptions);
    // Scripted protocols build their commands off the window's thread, which stays usable.
    connect(console_.get(), &matrix::MatrixConsole::busyChanged, this,
            [this](bool busy) { busyCursor_.show(busy); });

    MainServices& s = window.context().services();
    s.matrixPanels = std::make_unique<ConsoleMatrixPanels>(*console_);
    // Matrix inputs go onto selected display-wall panels first, else as the matrix
    // switching shows them.
    auto switching = std::make_unique<PanelMatrixSwitching>(
        std::make_unique<MatrixSwitching>(std::move(s.sourceSwitching), *console_, ops), *console_,
        ops, [this](int kind, int group) { return wall(kind, group); },
        [this] {
            // Stays unset until setWalls is called, and may be left out there, so it is tested at
            // each use.
            if (wallsChanged_)
                wallsChanged_();
        });
    // The destructor compares this pointer with the installed switching to recognise its own
    // layer. It has to be read before the move below empties the unique_ptr.
    switching_ = switching.get();
    // The former switching was moved into the inner layer above, so the services' slot is empty
    // until this assignment. No source switch may be asked for in between.
    s.sourceSwitching = std::move(switching);

    buildPanels(sources);
    buildCustomButtons();
    window.actions().setHandler(QStringLiteral("actSetupMatrix"), [this] { setupMatrix(); });
    connect(&connection.connection(), &ControllerConnection::connected, this,
            &WindowMatrices::reloadAll);
    // The wall groups the user may work on are known anew (read from the controller).
    connect(&connection, &WindowConnection::groupTabsUpdated, this,
            &WindowMatrices::showGroupsForUser);
    // Has to come after buildPanels, because updatePanels uses keypad_ without testing it.
    reloadAll();
}

// Undoes the constructor's entries in objects that live on. The action handler, hooks, switching
// layers and matrix panels capture or refer to members of this object, so they are taken out here,
// while the members still exist.
WindowMatrices::~WindowMatrices() {
    // A switch may still be waiting when the window closes; the busy cursor would otherwise have
    // no later busyChanged to end it.
    busyCursor_.show(false);
    window_.actions().setHandler(QStringLiteral("actSetupMatrix"), {});
    // sourcePanels_ and savedHooks_ are set in the same branch of buildPanels, so this one test
    // covers both.
    if (sourcePanels_) {
        sourcePanels_->hooks().switchMatrixForChannel = {};
        sourcePanels_->hooks().otherListNameEdit = savedHooks_->nameEdit;
        sourcePanels_->hooks().describeOtherDrag = savedHooks_->drag;
    }
    MainServices& s = window_.context().services();
    // The layers come off only while this object's one is outermost. A layer put around it later
    // has to be removed first, otherwise the chain is left as it is.
    if (switching_ && s.sourceSwitching.get() == switching_) {
        // The first release hands back what PanelMatrixSwitching was built with, which is the
        // MatrixSwitching from the constructor; the cast relies on that. The second release gives
        // the switching that was there before, and it returns to the services.
        std::unique_ptr<SourceSwitching> matrices = switching_->release();
        s.sourceSwitching = static_cast<MatrixSwitching*>(matrices.get())->release();
    }
    s.matrixPanels = std::make_unique<UnavailableMatrixPanels>();
    matrix::freeMatrixDrivers();
}

// Goes through kPrimaryMatrices in their order and stops at the first valid matrix that carries
// the channel, so at most one matrix gets an output selected. With no match nothing is sent.
void WindowMatrices::selectOutputForChannel(const ChannelData& e) {
    const FreeInputSearch search = wallOps_.operations().search();
    const IniSetting& settings = getIniSetting();
    // In matrix link mode only channels whose inMapDev is 1 go on. Outside that mode inMapDev
    // plays no part.
    if (window_.context().channels().matrixLinkMode && e.inMapDev != 1)
        return;
    for (ComType kind : kPrimaryMatrices) {
        if (!settings.matrix(kind).valid || !search.isMatrixChannel(kind, &e))
            continue;
        console_->selectOutput(kind, search.matrixOutputPort(e));
        return;
    }
}

// Gives null until setWalls has supplied the lookup, so a caller has to be able to do without a
// wall.
LargeControl* WindowMatrices::wall(int kind, int group) const {
    return walls_ ? walls_(kind, group) : nullptr;
}

// The common entry for reported routes. Kinds that are neither front nor main matrices are dropped
// without notice.
void WindowMatrices::setMatrixStatus(ComType kind, int input, int output) {
    if (matrix::isFrontMatrixKind(kind))
        console_->recordSwitch(kind, input, output);
    else if (matrix::isMainMatrixKind(kind))
        recordMainMatrixRoute(kind, input, output);
}

void WindowMatrices::recordMainMatrixRoute(ComType kind, int input, int output) {
    // The monitors that show that output, on every wall, and the inputs it feeds.
    MainContext& context = window_.context();
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        WndMgr* canvas = context.canvas(g);
        // A canvas that is missing, or for which recordMonitorMatrixInput returns false, is passed
        // over: its monitors are neither saved nor redrawn.
        if (!canvas || !recordMonitorMatrixInput(*canvas, kind, input, output))
            continue;
        // Without a device file the new route is still drawn, just not stored.
        if (EncryptIniFile* file = context.deviceData())
            saveMonitors(*canvas, *file);
        canvas->redraw();
    }
    // Runs once after the walls, even when no monitor took the route, because input channels can
    // be fed by that output too.
    wallOps_.operations().updateMatrixChannelInput(kind, input, output);
}

quint8 WindowMatrices::switchCode(ComType kind) const {
    // The input panel has no audio-video box: the kind's own code.
    return matrix::matrixSwitchCode(kind, false);
}

// Creates the control, input and keypad panels on the console. The input panel's hooks are filled
// first because they are moved into its constructor. If there are source panels, two of their
// hooks are replaced by versions that handle the matrix input tree and pass other lists on to the
// former hook.
void WindowMatrices::buildPanels(WindowSourcePanels* sources) {
    NavBarWidget* nav = window_.navBar();
    ctrl_ = new matrix::MatrixCtrlPanel(*console_);
    place(nav ? nav->content(nav_group::kMatrixCtrl) : nullptr, ctrl_);

    matrix::MatrixInputPanel::Hooks hooks;
    hooks.showIndex = getOEMConfig().showMatrixInputIndex;
    // The switching is looked up at each use, so a click goes through whatever layers are
    // installed by then, including ones added after this panel was built.
    hooks.switchInput = [this](ComType kind, int input) {
        window_.context().services().sourceSwitching->doSwitchMatrixInput(kind, input);
    };
    hooks.batchRename = [this](ComType kind) {
        if (!checkItemRight(QStringLiteral("btnBatchRename"), &window_))
            return;
        // The names and the defaults run in parallel: entry i - 1 of both belongs to input i, so
        // 16 names get the defaults of inputs 1 to 16. The form works on this copy, and the
        // console takes it over only when the form returns true.
        QStringList names = console_->inputNames(kind);
        QStringList defaults;
        for (int i = 1; i <= names.size(); ++i)
            defaults << matrix::MatrixPortNames::defaultInputName(kind, i);
        if (showImportNamesForm(names, defaults, &window_))
            console_->setInputNames(kind, names);
    };
    hooks.makeTree = [this](QWidget* parent) -> QTreeWidget* {
        auto* tree = new SourceTreeWidget(parent);
        // Yields no name when no item is current or the link is busy; in the busy case the status
        // line tells why. Otherwise the tree's object name stands for the drag.
        tree->dragName = [this, tree]() -> std::optional<QString> {
            if (!tree->currentItem())
                return std::nullopt;
            if (magr_.isBusy()) {
                window_.showStatusMessage(dragWhileLinkBusyText(magr_));
                return std::nullopt;
            }
            return tree->objectName();
        };
        return tree;
    };
    hooks.icon = [](int image) { return inputImages().icon(image); };
    // An input counts as used when a channel is fed by it and that channel is on the wall or
    // inside a multi window. An input without a channel is not in use.
    hooks.inUse = [this](ComType kind, int input) {
        WallOperations& ops = wallOps_.operations();
        const ChannelData* e = ops.search().findMatrixInputChannel(kind, input);
        return e && (ops.isChannelOnWall(e->channel, e->subChannel) ||
                     ops.isChannelInMultiWnd(e->channel, e->subChannel));
    };
    input_ = new matrix::MatrixInputPanel(*console_, std::move(hooks));
    // What is shown on a canvas decides which inputs are marked, so each existing canvas triggers
    // a new highlighting when it changes.
    for (int g = 0; g < MainContext::kGroupCount; ++g)
        if (WndMgr* canvas = window_.canvas(g))
            connect(canvas, &WndMgr::changed, input_, &matrix::MatrixInputPanel::highlightUsed);
    place(nav ? nav->content(nav_group::kMatrixInput) : nullptr, input_);
    window_.registerInputTree(input_->tree());
    if (sources) {
        InputSourcePanels& panels = sources->panels();
        // A window selected on the wall selects its input's output on a matrix that needs it.
        sourcePanels_ = &panels;
        panels.hooks().switchMatrixForChannel = [this](ChannelData& e) {
            selectOutputForChannel(e);
        };
        // "改名" renames the selected matrix input, from the list's menu or the ribbon.
        savedHooks_ = std::make_unique<SavedHooks>();
        // The former hook is saved before it is replaced, since the new one forwards requests for
        // other lists to it and the destructor puts it back.
        savedHooks_->nameEdit = panels.hooks().otherListNameEdit;
        panels.hooks().otherListNameEdit =
            [this](QWidget* list) -> std::optional<InputSourcePanels::Hooks::NameEdit> {
            if (list != input_->tree())
                return savedHooks_->nameEdit ? savedHooks_->nameEdit(list) : std::nullopt;
            const std::optional<ComType> kind = input_->currentKind();
            const int n = input_->currentInput();
            // Inputs count from 1, so with 16 names input 16 reads index 15, while 0 and 17 give
            // no edit.
            if (!kind || n <= 0 || n > console_->inputNames(*kind).size())
                return std::nullopt;
            InputSourcePanels::Hooks::NameEdit edit;
            edit.current = console_->inputNames(*kind).at(n - 1);
            // Kind and number are captured by value. The new name goes to the input that was
            // current when the edit began, even if the selection moves meanwhile.
            edit.apply = [this, kind = *kind, n](const QString& text) {
                console_->renameInput(kind, n, text);
            };
            return edit;
        };
        QTreeWidget* tree = input_->tree();
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        auto* menu = new QMenu(tree);
        menu->setObjectName(QStringLiteral("pmMatrixInput"));
        QAction* rename = menu->addAction(QString());
        rename->setObjectName(QStringLiteral("actRename"));
        // The text is handed over as a function, not as a fixed string, so it can be fetched again
        // in another language.
        followLanguage(rename, [] { return shellText("SRenameMenu"); });
        connect(rename, &QAction::triggered, this, [this] {
            if (sourcePanels_)
                sourcePanels_->renameIn(input_->tree());
        });
        // Users the edition restricts get no rename menu.
        connect(tree, &QWidget::customContextMenuRequested, this, [tree, menu](QPoint at) {
            const OEMConfig& edition = getOEMConfig();
            if (!tree->currentItem() || isMinPermitUser(edition, userMgr()) ||
                isPermitNormalUser(edition, userMgr()))
                return;
            // For a scroll area such as this tree, Qt gives the position relative to the viewport.
            // Mapping it through the tree itself would shift the menu by the header's height.
            menu->popup(tree->viewport()->mapToGlobal(at));
        });
        // The new hook keeps copies of the former hook and of the panel pointer instead of `this`;
        // drags from other lists go on to the former hook.
        auto previous = panels.hooks().describeOtherDrag;
        savedHooks_->drag = previous;
        matrix::MatrixInputPanel* input = input_;
        panels.hooks().describeOtherDrag =
            [input, previous](const DragSourceRef& ref) -> std::optional<DropSourceInfo> {
            if (ref.source == input->tree()) {
                const std::optional<ComType> kind = input->currentKind();
                const int n = input->currentInput();
                const QTreeWidgetItem* item = input->tree()->currentItem();
                // A drag from this tree without a usable input ends here and is not offered to the
                // former hook, which knows nothing of this tree.
                if (!kind || n <= 0 || !item)
                    return std::nullopt;
                DropSourceInfo info;
                info.srcType = DropSourceType::stMatrix;
                info.matrix = toIndex(*kind);
                info.type = matrixSignalType(*kind);
                // For this source type the field carries the matrix input number, counted from 1;
                // `matrix` above tells which matrix it belongs to.
                info.channel = n;
                info.subWinIdx = -1;
                info.caption = item->text(0);
                return info;
            }
            return previous ? previous(ref) : std::nullopt;
        };
    }

    keypad_ = new matrix::MatrixKeypadPanel(*console_);
    place(nav ? nav->content(nav_group::kMatrixPan) : nullptr, keypad_);
    // The group opens tall enough for the whole keypad; a taller group keeps its height.
    connect(keypad_, &matrix::MatrixKeypadPanel::keypadChanged, this, [this](bool present) {
        // With a group height of 200 and a keypad hint of 320 the group becomes 320; at 400 it
        // stays 400.
        if (NavGroup* g = window_.navGroups().find(nav_group::kMatrixPan))
            g->height = std::max(g->height, keypad_->sizeHint().height());
        // Remembered so that showGroupsForUser can decide on the group after a user switch without
        // a new keypad signal.
        keypadPresent_ = present;
        window_.setNavBarGroupVisible(nav_group::kMatrixPan, present && !restrictedUser(), true);
    });
}

// Reads the custom commands and builds their runner in every case, and only then decides whether
// buttons are shown. runCustomCommand depends on this order: it uses custom_ and customRunner_
// even when the panel was left out.
void WindowMatrices::buildCustomButtons() {
    custom_ = std::make_unique<matrix::CustomPanelConfig>(
        matrix::readCustomCommands(configFile(QStringLiteral("UserCustom.ini"))));
    // The wall is asked for through a function because setWalls can only be called after this
    // constructor has ended.
    wallPort_ = std::make_unique<WallLinkPort>(*port_, [this] { return wall(0, 0); });
    // Lines and the pauses after them are queued exchanges and timers.
    customRunner_ = std::make_unique<matrix::CustomCommandRunner>(*wallPort_);
    // A refused or failed command is told without a box: plans and wall power run them too.
    customRunner_->setNotice([this](const QString& text) {
        constexpr int kCustomNoticeMs = 15000;
        window_.statusBar()->showMessage(text, kCustomNoticeMs);
        window_.context().operationLog().addOperationLog(QStringLiteral("CustomCommand"), text);
    });
    NavGroupModel& groups = window_.navGroups();
    NavGroup* g = groups.find(nav_group::kCustom);
    // A caption of the operator's file names the group as typed; the built-in one stays
    // translated.
    if (g && custom_->caption != matrix::CustomPanelConfig().caption) {
        // The header already shows a text of its own, so the new caption goes into both the group
        // model and the header button.
        g->caption = custom_->caption;
        g->ownCaption = true;
        if (QToolButton* header =
                window_.navBar() ? window_.navBar()->header(nav_group::kCustom) : nullptr)
            header->setText(g->caption);
    }
    // customPanel_ stays null on this path, which makes showGroupsForUser leave the group alone.
    if (!custom_->visible || custom_->commands.empty()) {
        groups.hideForGood(nav_group::kCustom);
        return;
    }
    auto* panel = new matrix::CustomCommandPanel(*custom_, *customRunner_);
    customPanel_ = panel;
    // The commands go to the main display wall of wall group 1: a press is refused to a user
    // the group is hidden from (checked at the press, whatever the group's visibility).
    panel->setGate([this] {
        if (restrictedUser()) {
            showError(rightsErrorText(), &window_);
            return false;
        }
        // Wall groups are indexed from 0, so 0 means wall group 1.
        return wallOps_.operations().groupAllowedOrTell(0);
    });
    place(window_.navBar() ? window_.navBar()->content(nav_group::kCustom) : nullptr, panel);
    // The group opens tall enough for every button; a taller group keeps its height.
    if (g) {
        g->expanded = custom_->expanded;
        g->height = std::max(g->height, panel->minimumHeight());
    }
    showGroupsForUser();
}

// Sets the visibility of the groups from the current state alone, so it can be called repeatedly
// and in any order with the signals that lead here. Restricted users see none of these groups.
void WindowMatrices::showGroupsForUser() {
    const bool restricted = restrictedUser();
    if (customPanel_)
        window_.setNavBarGroupVisible(
            nav_group::kCustom, !restricted && wallOps_.operations().groupAllowed(0), true);
    window_.setNavBarGroupVisible(nav_group::kMatrixPan, keypadPresent_ && !restricted, true);
    const OEMConfig& edition = getOEMConfig();
    const IniSetting& settings = getIniSetting();
    // While the custom source list is in use, the separate matrix input and matrix control groups
    // are hidden; the keypad and the custom commands don't depend on it.
    const bool customTree = window_.context().services().sourceSwitching &&
                            wallOps_.operations().panels().useCustomInputSrc();
    // This group asks for supportMatrixToWin and hasValidMatrix(false), the next one for
    // supportMatrixDirect and hasValidMatrix(true). One of them can therefore show without the
    // other.
    window_.setNavBarGroupVisible(
        nav_group::kMatrixInput,
        !customTree && edition.supportMatrixToWin && settings.hasValidMatrix(false) && !restricted,
        true);
    window_.setNavBarGroupVisible(
        nav_group::kMatrixCtrl,
        !customTree && edition.supportMatrixDirect && settings.hasValidMatrix(true) && !restricted,
        true);
}

// A user change affects just the visibility of the groups here; drivers and names stay loaded.
void WindowMatrices::followUserSwitches(WindowUiState& ui) {
    connect(&ui, &WindowUiState::userLoggedIn, this, &WindowMatrices::showGroupsForUser);
    connect(&ui, &WindowUiState::userSwitched, this, &WindowMatrices::showGroupsForUser);
}

bool WindowMatrices::runCustomCommand(const QString& name, std::function<void(bool)> ended) {
    return customRunner_->run(custom_->commands, name, std::move(ended));
}

// Drivers are replaced first, then the console reloads on top of them, and the panels come last so
// that they draw the new state.
void WindowMatrices::reloadAll() {
    console_->reloadDrivers();
    console_->reload();
    updatePanels();
}

// If the rebuilt keypad reports a change, the keypadChanged handler sets its group's visibility
// once more, so the earlier pass may work with the old keypadPresent_.
void WindowMatrices::updatePanels() {
    showGroupsForUser();
    keypad_->rebuild();
}

// Administrators only. A cancelled dialog leaves drivers, panels and ports untouched; an accepted
// one reloads the console with the new settings before the ports are opened.
void WindowMatrices::setupMatrix() {
    if (!userMgr().isAdmin()) {
        showError(resText("SOpNeedMgr"), &window_);
        return;
    }
    if (!matrix::showMatrixCfg(getIniSetting(), &window_))
        return;
    reloadAll();
    QString message;
    magr_.openComPorts(&message);
}

}  // namespace vx

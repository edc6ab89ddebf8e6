/*
 * Builds the console's parts one after another, each from those before it, and then joins them
 * with callbacks. Where a part needs one that is built later, it gets a callback or pointer after
 * both exist, which is why construction and wiring alternate. The members are freed in reverse
 * order of declaration, so a part may hold plain references to earlier ones, while two callbacks
 * that reach a part which can go first use QPointer. The optional services come last, since they
 * are attached to finished parts.
 */
#include "main/startup/composed_console.h"

#include "drivers/panels/display_wall_panel.h"
#include "drivers/panels/display_walls.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/plugins/frame_service.h"
#include "main/connection/controller_connection.h"
#include "main/look/language_list.h"
#include "main/rights/ui_rules.h"
#include "main/services/alarm_service.h"
#include "main/services/catalogue_sources.h"
#include "main/services/extender_tool_service.h"
#include "main/services/meeting_service.h"
#include "main/services/plan_service.h"
#include "main/services/remote_console.h"
#include "main/services/scene_service.h"
#include "main/services/web_map_service.h"
#include "main/shell/main_window.h"
#include "main/shell/window_cells.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ctrl_setup.h"
#include "main/shell/window_display_walls.h"
#include "main/shell/window_features.h"
#include "main/shell/window_launchers.h"
#include "main/shell/window_matrices.h"
#include "main/shell/window_periphery.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"

#include <QPointer>

#include <cstdint>

namespace vx {

ComposedConsole::ComposedConsole(MainServices services, DeviceMagr& magr,
                                 ConnectionOptions options, const Parts& parts) {
    // `services` is moved away here; the code below reads the services through window_->context()
    // instead.
    window_ = std::make_unique<MainWindow>(std::move(services));
    connection_ = std::make_unique<WindowConnection>(*window_, magr, options);
    wallOps_ = std::make_unique<WindowWallOps>(*window_, magr,
                                              connection_->connection().info());
    // Follows the connection before the source panels and features are built on these wall
    // operations.
    wallOps_->followConnection(*connection_);
    sources_ =
        std::make_unique<WindowSourcePanels>(*window_, magr, *connection_, *wallOps_);
    features_ = std::make_unique<WindowFeatures>(*window_, magr, *connection_, *wallOps_,
                                                sources_.get());
    displayWalls_ =
        std::make_unique<WindowDisplayWalls>(*window_, *connection_, wallOps_->operations());
    // The cells belong to features_, which outlives displayWalls_, so the plain pointer in the
    // callback stays valid for as long as the walls can use it.
    displayWalls_->attachCellMenu(features_->cells().cellMenu(),
                                 [c = &features_->cells()] { return c->clickedCell(); });
    // The tool is installed through a free function and not in a member of this console, so the
    // callback may outlast the launchers; the QPointer then turns it into a no-op.
    installExtenderTool([l = QPointer<WindowLaunchers>(&features_->launchers())](QWidget*) {
        if (l)
            l->monitor();
    });
    // The features are built before the display walls, so the setup and the launchers get their
    // way to the walls only now, through callbacks. This one asks for a group's control of kind 0.
    features_->ctrlSetup().setDisplayWalls(
        [walls = displayWalls_.get()](int group) { return walls->walls().control(0, group); });
    features_->launchers().setWallSender(
        [walls = displayWalls_.get()](ComType kind, const QByteArray& bytes) {
            return walls->walls().sendMonitorFrame(kind, bytes);
        });
    matrices_ = std::make_unique<WindowMatrices>(*window_, magr, *connection_, *wallOps_,
                                                sources_.get());
    // Here the kind is passed through, unlike in the callbacks that fix it at 0. The second
    // callback refreshes the wall panel and does nothing while there is none.
    matrices_->setWalls([walls = displayWalls_.get()](
                           int kind, int group) { return walls->walls().control(kind, group); },
                       [walls = displayWalls_.get()] {
                           if (walls->panel())
                               walls->panel()->refresh();
                       });
    // Without display-wall support the installer's custom commands "On" and "Off" power
    // the wall.
    displayWalls_->walls().setCustomCommandRunner(
        [m = QPointer<WindowMatrices>(matrices_.get())](
            const QString& name, std::function<void(bool)> ended) {
            // matrices_ is built after the walls and freed before them, hence the QPointer. False
            // tells the walls that no command was run, also when the matrices are gone.
            return m && m->runCustomCommand(name, std::move(ended));
        });
    scenes_ = std::make_unique<MainScenes>(*window_, magr, *connection_,
                                          wallOps_->operations());
    wireSceneMatrices(*scenes_, *matrices_);
    // A reference to the steps held by the UI state, so the assignments below fill them in place.
    // They are set here because the scenes and display walls they call did not exist when
    // features_ was built.
    WindowUiState::SwitchSteps& userSwitch = features_->uiState().switchSteps();
    userSwitch.reloadSceneList = [s = scenes_.get()] { s->reloadList(); };
    userSwitch.createLargeControls = [d = displayWalls_.get()] { d->createLargeControls(); };
    displayWalls_->followUserSwitches(features_->uiState());
    matrices_->followUserSwitches(features_->uiState());
    scenes_->setPanelRuntime(
        [walls = displayWalls_.get()](int group) { return walls->walls().control(0, group); });
    // Pointers to parts owned by this console, without passing ownership. The scenes and matrices
    // must be built by now, and as plans_ is declared after them it is freed first.
    PlanParts planParts;
    planParts.scenes = scenes_.get();
    planParts.wallOps = &wallOps_->operations();
    planParts.matrices = matrices_.get();
    planParts.displayWalls = displayWalls_.get();
    planParts.decoders = &features_->decoders();
    planParts.captureClients = &features_->periphery().clients();
    plans_ = std::make_unique<MainPlans>(*window_, magr, planParts);
    // Built after the plans because it takes them along with the other parts; the remote control
    // itself is shared with the caller through parts.remoteControl.
    MainRemoteConsole::Parts remoteParts;
    remoteParts.window = window_.get();
    remoteParts.wallOps = &wallOps_->operations();
    remoteParts.sources = sources_.get();
    remoteParts.scenes = scenes_.get();
    remoteParts.plans = plans_.get();
    remoteParts.displayWalls = &displayWalls_->walls();
    remoteParts.magr = &magr;
    remoteParts.connection = connection_.get();
    remoteConsole_ = std::make_unique<MainRemoteConsole>(parts.remoteControl, remoteParts);
    followUserSwitches(features_->uiState(), *connection_, *remoteConsole_);
    if (MainMeetings* meetings = parts.meetings) {
        meetings->attach(*window_, magr, wallOps_->operations());
        // The callback keeps a plain pointer to the meetings service, which the caller owns and
        // must keep alive while the features can report picked servers.
        features_->setServersPicked([meetings](const std::vector<codecs::NetworkServer>& servers) {
            meetings->pickUp(servers);
        });
    }
    if (MainAlarms* alarmService = parts.alarms) {
        MainAlarms::Parts alarmParts;
        alarmParts.window = window_.get();
        alarmParts.scenes = scenes_.get();
        alarmParts.plans = plans_.get();
        alarmParts.wallOps = &wallOps_->operations();
        // The cast gives null when there are no decoder sources or they are of another class; the
        // alarm service is attached all the same, with a null catalogue.
        alarmParts.catalogue =
            dynamic_cast<CatalogueSources*>(window_->context().services().decoderSources.get());
        alarmParts.videoWindow = features_->videoWindow();
        alarmParts.refreshActions = [f = features_.get()] { f->uiState().applyAll(); };
        // The hook adds the alarm fact whenever the UI facts are gathered. The applyAll after
        // attach brings the actions in line with the hosts the service has by then.
        features_->uiState().addFactsHook(
            [alarmService](UiFacts& facts) { facts.alarmItems = alarmService->hasHosts(); });
        alarmService->attach(alarmParts);
        features_->uiState().applyAll();
    }
    if (parts.webMaps) {
        parts.webMaps->attach(window_.get(),
                              dynamic_cast<CatalogueSources*>(
                                  window_->context().services().decoderSources.get()));
    }
    if (parts.pluginHost) {
        MainWindow* w = window_.get();
        // The handle is asked for at each call and not stored, because winId() creates the native
        // window if there is none yet and the handle can change when that window is recreated.
        parts.pluginHost->setMainWindowHandle([w] { return std::uintptr_t(w->winId()); });
    }
    // The panels the later parts placed in the navigation groups take the language too.
    if (!getLangManager().languages().empty())
        translateMainWindow(*window_, getLangManager());
}

// Defined here because the header only declares the part classes, and unique_ptr needs their full
// types to delete them.
ComposedConsole::~ComposedConsole() = default;

}  // namespace vx

/*
 * Builds the main window's feature objects in dependency order and joins them with hooks, small
 * callbacks through which a feature reaches the device link, the wall operations or a sibling. The
 * constructor does the wiring once; afterwards control comes in through Qt signals for log-in and
 * connection, through source panel menu handlers and through a window action. The callbacks hold
 * plain references and pointers, so the link, the wall operations and the device manager must
 * still exist whenever one runs. The destructor takes the features down starting with those that
 * lean on others.
 */
#include "main/shell/window_features.h"

#include "codecs/media/media_server_dlg.h"
#include "codecs/media/network_server.h"
#include "foundation/device/controller_queries.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/device_magr.h"
#include "main/connection/controller_connection.h"
#include "main/layout/layout_tools.h"
#include "main/services/main_services.h"
#include "main/services/plan_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/window_cells.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_ctrl_setup.h"
#include "main/shell/window_decoder_cards.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_launchers.h"
#include "main/shell/window_local_video.h"
#include "main/shell/window_layout_tools.h"
#include "main/shell/window_look.h"
#include "main/shell/window_periphery.h"
#include "main/shell/window_source_panels.h"
#include "main/shell/window_tools.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"
#include "main/shell/zoom_bar.h"
#include "main/sources/input_source_panels.h"
#include "main/video/mz_video_window.h"
#include "main/wallops/wall_operations.h"

#include <QAction>

namespace vx {

void askSnapshotPossible(DeviceMagr& magr, QObject* receiver, std::function<void(bool)> done) {
    // The bool returned by the job on the worker becomes the argument of `done`; the caller gets
    // nothing back directly.
    magr.jobs().run([](ControllerChannel& ch) { return ControllerQueries(ch).readRbp0(); },
                    std::move(done), receiver);
}

// `sources` may be null: `panels` is then null too, the menu handlers further down are not set,
// and the features that take either pointer receive null.
WindowFeatures::WindowFeatures(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
                               WindowWallOps& wallOps, WindowSourcePanels* sources) {
    ControllerConnection& link = connection.connection();
    WallOperations& ops = wallOps.operations();
    InputSourcePanels* panels = sources ? &sources->panels() : nullptr;

    zoom_ = std::make_unique<ZoomBar>(window);

    uiState_ = std::make_unique<WindowUiState>(window, link.info());
    uiState_->setSourcePanels(panels);
    WindowUiState::SwitchSteps steps;
    steps.closeAllWindows = [&ops](int group) { ops.closeAllWindows(group); };
    // The device-related steps are added to the same struct, so this has to come before the struct
    // is moved into the UI state.
    setDeviceSwitchSteps(steps, link, magr);
    uiState_->setSwitchSteps(std::move(steps));
    // The walls' tabs show the new user's wall groups from his log-in on.
    QObject::connect(uiState_.get(), &WindowUiState::userLoggedIn, &connection, [c = &connection] {
        // The tabs are brought up to date before the connection handles the log-in.
        c->updateGroupTabs();
        c->connection().userLoggedIn();
    });

    WindowLook::Hooks look;
    look.reconnect = [&link] { link.connectDevice(false); };
    look.refreshCaptions = [&ops] { ops.updateAllWndCaptions(); };
    look_ = std::make_unique<WindowLook>(window, std::move(look));

    WindowTools::Hooks tools;
    tools.reconnect = [&link] { link.reconnectDevice(); };
    tools_ = std::make_unique<WindowTools>(window, std::move(tools));

    WindowLaunchers::Hooks launch;
    launch.reconnect = [&link] { link.reconnectDevice(); };
    // Asked afresh at each call, so the answer follows the controller connected at that moment and
    // not the one present at construction.
    launch.hasGroups = [&link] { return link.info().hasGroups; };
    // The window is the receiver, so the answer is tied to the window's lifetime and not to that
    // of the launchers.
    launch.snapshotPossible = [&magr, w = &window](std::function<void(bool)> done) {
        askSnapshotPossible(magr, w, std::move(done));
    };
    launchers_ = std::make_unique<WindowLaunchers>(window, std::move(launch));
    launchers_->followUserSwitches(*uiState_);
    WindowCtrlSetup::Hooks ctrlHooks;
    ctrlHooks.closeAllWindows = [&ops](int group) { ops.closeAllWindows(group); };
    ctrlHooks.reconnect = [&link] { link.reconnectDevice(); };
    ctrlHooks.currentGroup = [&ops] { return ops.currentGroup(); };
    ctrlHooks.applyDeviceConfig = [&link] { link.applyDeviceConfig(); };
    ctrlSetup_ = std::make_unique<WindowCtrlSetup>(window, link.info(), std::move(ctrlHooks));

    layoutTools_ = std::make_unique<WindowLayoutTools>(window, magr, connection, wallOps, panels);
    // Pre-editing holds the controller's commands back: it ends at a switch as its Cancel ends
    // it (commands go again, the wall is read back), before the switch clears the walls.
    LayoutTools* preEdit = &layoutTools_->tools();
    // The entry keeps a raw pointer into the layout tools, which is why the destructor removes it
    // by the same key before freeing them.
    uiState_->sweep().add({QStringLiteral("preEdit"), LeftOpen::Mode, AtSwitch::Ended, {},
                           [preEdit] { return preEdit->preEditing(); },
                           [preEdit] {
                               // Checked again here, so that running this step while no
                               // pre-editing is active cancels nothing.
                               if (preEdit->preEditing())
                                   preEdit->preEditCancel();
                           }});

    WindowCells::Hooks cellHooks;
    LayoutTools* layout = &layoutTools_->tools();
    // The cells reach into the layout tools through this pointer, so they are made after them and
    // freed before them.
    cellHooks.setAlpha = [layout](int alpha) { layout->setAlpha(alpha); };
    cells_ = std::make_unique<WindowCells>(window, magr, link.info(), ops, std::move(cellHooks));
    periphery_ = std::make_unique<WindowPeriphery>(window, magr, sources);
    // Made after the periphery because the decoders wrap what it installed; the decoder cards in
    // turn take the decoders by reference.
    decoders_ = std::make_unique<WindowDecoders>(window, magr, connection, wallOps, sources);
    decoderCards_ = std::make_unique<WindowDecoderCards>(window, magr, *decoders_, sources);
    if (panels) {
        WindowCells* cells = cells_.get();
        panels->setMenuHandler(QStringLiteral("actShowFlagChl"), [cells, panels] {
            // The check mark is read when the handler runs; a missing action counts as unchecked
            // and hides the logo.
            const QAction* a = panels->menuAction(QStringLiteral("actShowFlagChl"));
            cells->showChannelLogo(a && a->isChecked());
        });
        panels->setMenuHandler(QStringLiteral("actChlFlag"), [cells] { cells->editChannelLogo(); });
        panels->setMenuHandler(QStringLiteral("btnSetupInBackground"),
                               [cells] { cells->setupBackgroundColor(); });
        panels->setMenuHandler(QStringLiteral("btnReadDDR3Status"),
                               [cells] { cells->showDDR3Status(); });
        panels->setMenuHandler(QStringLiteral("btnEDIDModify"), [cells] { cells->sendEdid(); });
    }

    // After every connection: screen labels from the device folder, then the three passes;
    // the plans the user may run follow the wall groups the controller has.
    WindowUiState* ui = uiState_.get();
    WindowCells* cells = cells_.get();
    // The cells are the context object, so Qt drops this connection when they are deleted. The
    // destructor frees them before the UI state, so the raw `ui` pointer stays valid for as long
    // as the lambda can run.
    QObject::connect(&link, &ControllerConnection::connected, cells, [ui, cells, w = &window] {
        cells->loadCellTitles();
        ui->applyAll();
        if (PlanService* plans = w->context().services().plans.get())
            plans->refreshTree();
    });

    // "网络服务器": the stream media servers on a chosen adapter and their MCU lists.
    MainWindow* w = &window;
    window.actions().setHandler(QStringLiteral("btnNetworkServer"), [this, w] {
        // The helper is kept between openings of the dialog, so a later opening works with the
        // same object and what it holds.
        if (!mediaServers_)
            mediaServers_ = std::make_unique<codecs::NetworkServerHelper>();
        // The callback is looked up only after the dialog was accepted, so it may be set long
        // after construction; without one the picked servers are simply not passed on.
        if (codecs::showMediaServerDlg(&w->context().config(), *mediaServers_, w) &&
            serversPicked_)
            serversPicked_(mediaServers_->servers());
    });
    window_ = &window;

    // The split video window of the local video feature, hidden until that feature shows it.
    video_ = new MZVideoWindow(&window);
    video_->setObjectName(QStringLiteral("MZVideoWindow"));
    video_->hide();
    if (getOEMConfig().supportLocPlay)
        localVideo_ = std::make_unique<WindowLocalVideo>(window, magr, *video_, wallOps.operations(),
                                                         *decoders_, *periphery_);
}

WindowFeatures::~WindowFeatures() {
    // The handler captures `this`, so it is cleared before any member goes.
    window_->actions().setHandler(QStringLiteral("btnNetworkServer"), {});
    // Holds references to the decoders and the periphery, so it has to go before both. The video
    // window it also uses belongs to the main window and is not freed here.
    localVideo_.reset();
    decoderCards_.reset();
    decoders_.reset();  // wraps what the periphery installed
    periphery_.reset();
    // The cells answer canvas questions of the wall operations: they go first.
    cells_.reset();
    // Needs the UI state still alive and must precede the reset of the layout tools, or the sweep
    // would keep callbacks to a freed object.
    uiState_->sweep().remove(QStringLiteral("preEdit"));
    layoutTools_.reset();
    ctrlSetup_.reset();
    launchers_.reset();
    tools_.reset();
    look_.reset();
    // Comes after the launchers, which were set to follow its user switches, and after the sweep
    // entry has been removed.
    uiState_.reset();
    zoom_.reset();
}

}  // namespace vx

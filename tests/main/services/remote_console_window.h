#pragma once
// The main window with the remote service on it, as the console runs them: the window wired
// to the controller link with its wall operations, and the remote console over them once the
// parts it reaches stand. A test's console adds its own parts (scenes, source lists) and
// calls the remote service over loopback.

#include "main/connection/controller_connection.h"
#include "main/context/operation_log_writer.h"
#include "main/services/remote_console.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "remote/remote_control.h"
#include "remote/remote_test_support.h"

#include <memory>

namespace vx::test {

struct RemoteConsoleWindow {
    explicit RemoteConsoleWindow(DeviceMagr& magr, const ConnectionOptions& options = {})
        : wired(w, magr, options), wallOps(w, magr, wired.connection().info()) {}
    // Ends the remote console, then the window. A console with parts of its own calls it from
    // its destructor, before they go; again here it does nothing more.
    ~RemoteConsoleWindow() { stop(); }
    void stop() {
        adapter.reset();
        control->stopAll();
        w.cleanUp();
    }

    // Shows the window, its operations recorded in `log`.
    void show(std::shared_ptr<OperationLogWriter> log) {
        w.context().setOperationLog(std::move(log));
        w.show();
    }
    // The remote console over the window's wall operations and `scenes` (and `plans`); with
    // `magr`, the remote window calls answer once the controller took their commands.
    void startRemote(MainScenes& scenes, DeviceMagr* magr = nullptr, MainPlans* plans = nullptr) {
        MainRemoteConsole::Parts parts;
        parts.window = &w;
        parts.wallOps = &wallOps.operations();
        parts.scenes = &scenes;
        parts.plans = plans;
        parts.magr = magr;
        parts.connection = &wired;
        adapter = std::make_unique<MainRemoteConsole>(control, parts);
    }

    // Calls an operation with "Name=value" arguments, waiting for the answer at most
    // `callWaitMs`; the answer's body.
    QByteArray call(remote::Op op, const QStringList& args = {}) const {
        return remote::test::callWithArgs(control->service().port(), op, args, callWaitMs);
    }

    MainWindow w;
    WindowConnection wired;
    WindowWallOps wallOps;
    std::shared_ptr<remote::RemoteControl> control = std::make_shared<remote::RemoteControl>();
    std::unique_ptr<MainRemoteConsole> adapter;
    int callWaitMs = 5000;
};

}  // namespace vx::test

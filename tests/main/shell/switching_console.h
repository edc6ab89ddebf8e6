#pragma once
// The window as the console composes it (without the source panels) with its plans, on a
// device manager, and a user switch that logs the next user in as a test says.

#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/services/plan_service.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_features.h"
#include "main/shell/window_ui_state.h"
#include "main/shell/window_wall_ops.h"

#include <QTest>

#include <memory>

namespace vx::test {

struct SwitchingConsole {
    SwitchingConsole(DeviceMagr& magr, std::shared_ptr<OperationLogWriter> log)
        : wired(w, magr, connectionOptions(getOEMConfig(), false)),
          wallOps(w, magr, wired.connection().info()),
          features(w, magr, wired, wallOps, nullptr),
          scenes(w, magr, wired, wallOps.operations()) {
        w.context().setOperationLog(std::move(log));
        PlanParts parts;
        parts.scenes = &scenes;
        parts.wallOps = &wallOps.operations();
        plans = std::make_unique<MainPlans>(w, magr, parts);
        w.show();
        EXPECT_TRUE(waitWindowIdle(w));
    }
    ~SwitchingConsole() {
        w.cleanUp();
        plans.reset();
    }
    SwitchingConsole(const SwitchingConsole&) = delete;
    SwitchingConsole& operator=(const SwitchingConsole&) = delete;

    WindowUiState& ui() { return features.uiState(); }
    // Logs the next user in when the switch shows its log-in.
    void logInNext(int mode, int groupMask) {
        ui().switchSteps().showLogin = [mode, groupMask] {
            userMgr().CurrentUser = QStringLiteral("user%1").arg(mode);
            userMgr().CurrentUserMode = mode;
            userMgr().CurrentGroup = groupMask;
            return true;
        };
    }
    // Switches the user; whether the switch and what it started ended.
    bool switchUser() {
        ui().switchUser();
        return QTest::qWaitFor([this] { return !ui().switching() && !w.isBusy(); }, 60000);
    }

    MainWindow w;
    WindowConnection wired;
    WindowWallOps wallOps;
    WindowFeatures features;
    MainScenes scenes;
    std::unique_ptr<MainPlans> plans;
};

}  // namespace vx::test

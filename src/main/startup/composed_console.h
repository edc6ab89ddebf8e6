#pragma once
// The console's main window with every part the running console wires into it: the
// connection, the wall operations, the source panels, the features, the display walls, the
// matrices, the scenes, the plans, the remote service, the meetings, the alarms and the web
// maps. The program composes it once; a benchmark composes the same window over its own
// device manager, so that what it measures is what the operator meets.

#include "main/connection/connection_options.h"
#include "main/services/main_services.h"

#include <memory>

namespace vx {

class DeviceMagr;
class FrameService;
class MainAlarms;
class MainMeetings;
class MainPlans;
class MainRemoteConsole;
class MainScenes;
class MainWebMaps;
class MainWindow;
class WindowConnection;
class WindowDisplayWalls;
class WindowFeatures;
class WindowMatrices;
class WindowSourcePanels;
class WindowWallOps;

namespace remote {
class RemoteControl;
}

class ComposedConsole {
public:
    // The services the window is made with and the feature services added to them (any of
    // the pointers may be null: that feature is not part of this console).
    struct Parts {
        std::shared_ptr<remote::RemoteControl> remoteControl;
        MainMeetings* meetings = nullptr;
        MainAlarms* alarms = nullptr;
        MainWebMaps* webMaps = nullptr;
        FrameService* pluginHost = nullptr;
    };

    ComposedConsole(MainServices services, DeviceMagr& magr, ConnectionOptions options,
                    const Parts& parts);
    ~ComposedConsole();
    ComposedConsole(const ComposedConsole&) = delete;
    ComposedConsole& operator=(const ComposedConsole&) = delete;

    MainWindow& window() { return *window_; }
    WindowConnection& connection() { return *connection_; }
    WindowFeatures& features() { return *features_; }
    WindowWallOps& wallOps() { return *wallOps_; }

private:
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowConnection> connection_;      // freed before the window
    std::unique_ptr<WindowWallOps> wallOps_;            // freed before the connection
    std::unique_ptr<WindowSourcePanels> sources_;       // freed before the wall operations
    std::unique_ptr<WindowFeatures> features_;          // freed before the source panels
    std::unique_ptr<WindowDisplayWalls> displayWalls_;  // freed before the features
    std::unique_ptr<WindowMatrices> matrices_;          // freed before the display walls
    std::unique_ptr<MainScenes> scenes_;                // freed before the display walls
    std::unique_ptr<MainPlans> plans_;                  // freed before the scenes
    std::unique_ptr<MainRemoteConsole> remoteConsole_;  // freed before the plans
};

}  // namespace vx

#pragma once
// The neighbouring services of the main window, one object per service family. Later
// features replace the "not available" members with their real services; a test replaces
// any member with its own fake.

#include "main/services/alarm_services.h"
#include "main/services/backup_service.h"
#include "main/services/codec_services.h"
#include "main/services/controller_dialogs.h"
#include "main/services/matrix_panel_services.h"
#include "main/services/plan_services.h"
#include "main/services/remote_control_services.h"
#include "main/services/scene_panel_services.h"
#include "main/services/source_switching.h"
#include "main/services/web_map_services.h"
#include "main/services/window_dialogs.h"

#include <memory>

namespace vx {

struct MainServices {
    std::unique_ptr<ControllerDialogs> controllerDialogs;
    std::unique_ptr<BackupService> backup;
    std::unique_ptr<DecoderSources> decoderSources;
    std::unique_ptr<MeetingSources> meetingSources;
    std::unique_ptr<StreamMediaServers> streamMediaServers;
    std::unique_ptr<PreviewService> preview;
    std::unique_ptr<DecoderClient> decoderClient;
    std::unique_ptr<CodecDialogs> codecDialogs;
    // Set when the plan feature is composed (MainPlans); null before.
    std::unique_ptr<PlanService> plans;
    std::unique_ptr<MapService> maps;
    std::unique_ptr<WebMapService> webMaps;
    std::unique_ptr<RemoteControlService> remoteControl;
    std::unique_ptr<WebControlServer> webControlServer;
    std::unique_ptr<AlarmConfigService> alarms;
    std::unique_ptr<MatrixPanels> matrixPanels;
    std::unique_ptr<SourceSwitching> sourceSwitching;
    std::unique_ptr<ScenePanel> scenePanel;
    std::unique_ptr<WindowDialogs> windowDialogs;
};

// Every member set to its "not available" implementation.
MainServices makeUnavailableServices();
// Fills the members that are empty with their "not available" implementation.
void completeWithUnavailable(MainServices& services);

}  // namespace vx

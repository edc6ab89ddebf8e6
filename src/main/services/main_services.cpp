#include "main/services/main_services.h"

namespace vx {
namespace {

// Leaves a member that is already set untouched. Fallback must derive from Member and be default
// constructible.
template <typename Member, typename Fallback>
void fill(std::unique_ptr<Member>& member) {
    if (!member)
        member = std::make_unique<Fallback>();
}

}  // namespace

// Call it after the real services are set; a second call changes nothing. A service type added to
// MainServices needs its own line here, or its pointer stays null.
void completeWithUnavailable(MainServices& s) {
    fill<ControllerDialogs, UnavailableControllerDialogs>(s.controllerDialogs);
    fill<BackupService, UnavailableBackupService>(s.backup);
    fill<DecoderSources, UnavailableDecoderSources>(s.decoderSources);
    fill<MeetingSources, UnavailableMeetingSources>(s.meetingSources);
    fill<StreamMediaServers, UnavailableStreamMediaServers>(s.streamMediaServers);
    fill<PreviewService, UnavailablePreviewService>(s.preview);
    fill<DecoderClient, UnavailableDecoderClient>(s.decoderClient);
    fill<CodecDialogs, UnavailableCodecDialogs>(s.codecDialogs);
    fill<MapService, UnavailableMapService>(s.maps);
    fill<WebMapService, UnavailableWebMapService>(s.webMaps);
    fill<RemoteControlService, UnavailableRemoteControlService>(s.remoteControl);
    fill<WebControlServer, UnavailableWebControlServer>(s.webControlServer);
    fill<AlarmConfigService, UnavailableAlarmConfig>(s.alarms);
    fill<MatrixPanels, UnavailableMatrixPanels>(s.matrixPanels);
    fill<SourceSwitching, UnavailableSourceSwitching>(s.sourceSwitching);
    fill<ScenePanel, UnavailableScenePanel>(s.scenePanel);
    fill<WindowDialogs, UnavailableWindowDialogs>(s.windowDialogs);
}

MainServices makeUnavailableServices() {
    MainServices s;
    completeWithUnavailable(s);
    return s;
}

}  // namespace vx

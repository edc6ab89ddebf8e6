#include "remote/console_snapshot.h"

namespace vx::remote {

ConsoleSnapshot ConsoleSnapshot::take(const Console& c, const QString& remoteUser) {
    ConsoleSnapshot s;
    s.wall0 = c.wallSize(0);
    for (int g = 0; g < 4; ++g) {
        s.logic[size_t(g)] = c.logicSize(g);
        s.groupValid[size_t(g)] = c.isGroupValid(g);
    }
    s.lineSpacing = c.lineSpacing();
    s.colSpacing = c.colSpacing();
    s.currentWallGroup = c.currentWallGroup();
    s.inputs = c.remoteInputs();
    s.sources = c.decoderSources();
    s.windows = c.windows();
    s.scenes = c.scenes();
    s.plans = c.plans();
    s.previewIP = c.previewCardIP();
    s.remote = c.account(remoteUser);
    s.op = c.operatorAccount();
    s.remoteUser = remoteUser;
    return s;
}

bool answersFromSnapshot(Op op) {
    switch (op) {
        case Op::GetControllerConfig:
        case Op::GetControllerConfigEx:
        case Op::GetControllerInputCount:
        case Op::GetControllerInput:
        case Op::GetControllerInput2:
        case Op::GetAllControllerInputs:
        case Op::GetAllDecoderSources:
        case Op::GetWindowCount:
        case Op::GetWindow:
        case Op::GetAllWindows:
        case Op::IndexOfWindow:
        case Op::GetSceneCount:
        case Op::GetScene:
        case Op::GetAllScenes:
        case Op::GetProjectCount:
        case Op::GetProject:
        case Op::GetAllProjects:
        case Op::GetPreviewSetting:
        case Op::GetCurrentGroup:
        case Op::IsValidGroup:
            return true;
        default:
            return false;
    }
}

}  // namespace vx::remote

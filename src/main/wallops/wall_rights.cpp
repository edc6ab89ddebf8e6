#include "main/wallops/wall_rights.h"

#include "foundation/config/oem_config.h"
#include "main/shell/user_rights.h"

namespace vx {

WallRightsFacts currentWallRights(const OEMConfig& edition, const UserMgr& users) {
    WallRightsFacts f;
    f.permitNormalUser = isPermitNormalUser(edition, users);
    f.channelVersion = edition.channelVersion;
    return f;
}

bool mayRun(WallAction action, const WallRightsFacts& facts) {
    switch (action) {
        case WallAction::CloseWindow:
        case WallAction::CloseAll:
            return !facts.channelVersion && !facts.permitNormalUser;
        case WallAction::NumberedWindow:
            return !facts.channelVersion;
        case WallAction::CreateWindow:
        case WallAction::ChangeLayer:
        case WallAction::EditProperties:
            return !facts.permitNormalUser;
    }
    return false;
}

}  // namespace vx

#include "main/connection/wall_groups.h"

#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_options.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_info.h"

namespace vx {

GroupPermit groupPermitFor(int group, const ConnectionOptions& options, int userGroupMask) {
    GroupPermit permit;
    permit.supportGroupPermit = options.supportGroupPermit;
    permit.userGroupMask = userGroupMask;
    permit.hideSubGroup =
        group >= 0 && group < kWallGroupCount && getIniSetting().hideSubGroup[size_t(group)];
    return permit;
}

bool isGroupValid(int group, const ControllerInfo& info, const GroupPermit& permit) {
    if (group < 0 || group >= kWallGroupCount)
        return false;
    if (permit.supportGroupPermit) {
        if (info.hasGroups && (permit.userGroupMask & (1 << group)) == 0)
            return false;
    } else if (permit.hideSubGroup) {
        return false;
    }
    if (group == 0)
        return true;
    return info.hasGroups && info.deviceGroupValid[size_t(group)];
}

int deviceGroupNo(int group, bool hasGroups) {
    return hasGroups ? group + 1 : 0;
}

bool checkDeviceResult(int code, bool show) {
    if (code >= 0)
        return true;
    if (show) {
        showError(QString::fromUtf16(code == -2 ? connection_text::kNotSupported
                                                : connection_text::kReadFailed));
    }
    return false;
}

}  // namespace vx

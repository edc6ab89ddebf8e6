/*
 * Decides which wall groups the console may work on and derives the tab row, the device group
 * number and the error shown for a device result. The functions keep no state of their own:
 * groupPermitFor gathers what the edition, the user and the global settings say, isGroupValid
 * weighs that against the controller's info, and planGroupTabs works from one validity flag per
 * group.
 */
#include "main/connection/wall_groups.h"

#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/group_limits.h"
#include "main/connection/connection_options.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_info.h"
#include "main/look/shell_texts.h"

#include <algorithm>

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
    // Either the user's mask or the hide setting decides, not both: with group permits supported,
    // hideSubGroup is not looked at.
    if (permit.supportGroupPermit) {
        if (!mayWorkOnGroup(permit.userGroupMask, group,
                            groupLimitCounts(permit.supportGroupPermit, groupLimitsMayApply(info))))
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

GroupTabs planGroupTabs(const std::array<bool, kWallGroupCount>& valid,
                        const std::array<QString, kWallGroupCount>& names, int currentIndex) {
    GroupTabs tabs;
    int shown = 0;
    int first = -1;
    for (int g = 0; g < kWallGroupCount; ++g) {
        const size_t i = size_t(g);
        tabs.visible[i] = valid[i];
        tabs.captions[i] = names[i].isEmpty() ? shellText("SWallNameFmt").arg(g + 1) : names[i];
        if (valid[i]) {
            ++shown;
            if (first < 0)
                first = g;
        }
    }
    tabs.barVisible = shown >= 2;
    tabs.noWall = shown == 0;
    const bool keep =
        currentIndex > 0 && currentIndex < kWallGroupCount && tabs.visible[size_t(currentIndex)];
    // With groups 1 and 2 valid, a currentIndex of 2 stays, while 0 or 3 gives 1, the first valid
    // group. With no valid group, first is still -1 and max turns it into 0, so current can be
    // used as an index.
    tabs.current = keep ? currentIndex : std::max(first, 0);
    return tabs;
}

bool checkDeviceResult(int code, bool show) {
    if (code >= 0)
        return true;
    if (show) {
        showError(code == -2 ? connection_text::notSupported() : connection_text::readFailed());
    }
    return false;
}

}  // namespace vx

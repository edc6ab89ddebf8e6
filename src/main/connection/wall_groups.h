#pragma once
// Which wall groups the console works on, and the group number the controller's commands
// carry for a group.

#include "main/connection/controller_info.h"

#include <QString>
#include <array>

namespace vx {

struct ConnectionOptions;
struct ControllerInfo;

// What besides the controller decides whether a group is shown.
struct GroupPermit {
    bool supportGroupPermit = false;  // the edition limits groups by the user's group mask
    int userGroupMask = 0;            // bit g: the user may work on group g
    bool hideSubGroup = false;        // the settings hide this group ([Group] HideSubGroup<g>)
};

// The permit of a group from the edition, the user's group mask and the global settings.
GroupPermit groupPermitFor(int group, const ConnectionOptions& options, int userGroupMask);

// Group 0 always counts unless the permit forbids it; groups 1..3 only on a controller with
// groups that has them enabled.
bool isGroupValid(int group, const ControllerInfo& info, const GroupPermit& permit);
// group + 1 on a controller with groups, else 0.
int deviceGroupNo(int group, bool hasGroups);

// The wall tabs after a connection: a tab per valid group with the group's name from the
// settings ("大屏幕N" when it has none); the tab row only when two or more tabs show; the
// selected tab kept when it shows and is not the first, else the first valid group's.
struct GroupTabs {
    std::array<bool, kWallGroupCount> visible{};
    std::array<QString, kWallGroupCount> captions;
    bool barVisible = false;
    // No group is shown: the walls' area shows no wall at all (not the first one's).
    bool noWall = true;
    int current = 0;
};
GroupTabs planGroupTabs(const std::array<bool, kWallGroupCount>& valid,
                        const std::array<QString, kWallGroupCount>& names, int currentIndex);

// The judgement of a device result: true for a code >= 0; for a negative code, when `show` is set,
// the error "该设备不支持此功能！" for -2 and the read error for any other code.
bool checkDeviceResult(int code, bool show);

}  // namespace vx

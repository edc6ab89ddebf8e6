#pragma once
// A user's wall-group limit: the groups stored with the account (bit g: wall group g). It
// counts only in an edition with group rights (SupportGroupPermit) on a controller with wall
// groups; elsewhere every user works on every wall group. The window, the remote service and
// the web page all ask this rule.

namespace vx {

inline bool groupLimitCounts(bool editionGroupRights, bool controllerHasGroups) {
    return editionGroupRights && controllerHasGroups;
}

// Whether a user with that group mask may work on the group (0..3).
inline bool mayWorkOnGroup(int groupMask, int group, bool limitCounts) {
    if (group < 0 || group >= 4)
        return false;
    return !limitCounts || (groupMask & (1 << group)) != 0;
}

// The first of the groups (bit g: group g) a user with that group mask may not work on; -1
// when he may work on all of them.
inline int firstGroupRefused(int groups, int groupMask, bool limitCounts) {
    for (int group = 0; group < 4; ++group) {
        if ((groups & (1 << group)) != 0 && !mayWorkOnGroup(groupMask, group, limitCounts))
            return group;
    }
    return -1;
}

}  // namespace vx

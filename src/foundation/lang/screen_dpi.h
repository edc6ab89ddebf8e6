#pragma once
// The screen resolution forms scale their fonts by. Qt already draws point sizes at the
// screen's logical resolution, so no further scaling is due: the answer is 96 unless an
// override is set (tests; a deployment that wants larger dialog fonts).

namespace vx {

// The argument (ignore the setting on old systems) has no effect on this platform.
int getScreenDPI(bool ignoreOnOldSystems = true);
void setScreenDPIOverride(int dpi);  // 0: no override

}  // namespace vx

#pragma once
// The hot-standby actions of the main window: the settings dialog, and the switch to the
// other controller, after which the console connects again. Both are for administrators.

namespace vx {

class ControllerConnection;
class LinkSupervision;

// The hot-standby settings action; true when the dialog was shown.
bool hotStandbyConfig(ControllerConnection& connection);
// The hot-standby switch action: nothing while the window is busy; after a successful switch
// the console reconnects and the link supervision runs again on a TCP link. True when the
// switch succeeded.
bool hotStandbySwitch(ControllerConnection& connection, LinkSupervision& supervision);

}  // namespace vx

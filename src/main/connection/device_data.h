#pragma once
// The per-device data of the connected controller. Every connection opens the device
// folder's "Config.ini" again (the folder follows the controller's id; before an id is known,
// and for an id that is not four numbers, it is "00-00-00-00") and makes everything that is
// kept per device load again from the new folder: the global settings, the display-wall link
// configurations, and the window's own per-device data.

#include <QString>

namespace vx {

class ConnectionHost;
struct ConnectionOptions;

// "Config.ini" in the current device folder.
QString deviceDataFileName();

void openDeviceData(ConnectionHost& host, const ConnectionOptions& options);

}  // namespace vx

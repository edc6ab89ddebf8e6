#pragma once
// Silent pictures of a camera that a plug-in player has logged in (the alarm pop-up's, a
// pane's of the local video window): the first logged-in player of any plug-in whose address
// is the camera's writes the picture into the folder.

#include <QString>

namespace vx {
class IxPluginsSrv;
}

namespace vx::alarms {

// The file written ("<address>_<yyyyMMddHHmmsszzz>.jpg" or ".bmp" for mode 0), or empty
// when no logged-in player of that camera exists or the picture failed.
QString captureCameraByIp(IxPluginsSrv* plugins, const QString& cameraIp, const QString& folder,
                          int mode);

}  // namespace vx::alarms

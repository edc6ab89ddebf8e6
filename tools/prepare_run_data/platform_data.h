#pragma once
// The outside video platforms of the rehearsal: the platform emulator's four interfaces and
// its ONVIF camera, configured so the decoder source editor's automatic mode fetches from them
// and its ONVIF search reaches the camera.

#include <QString>

namespace vx::run {

struct PlatformRun {
    QString address;  // the emulator's loopback address
    int pellanPort = 0;
    int dornelPort = 0;
    int httpPort = 0;
    int onvifPort = 0;
};

// Config/Config.ini: the platform of the catalogue (first run only: the token platform), the
// ONVIF probe's address; Config/CameraFactory.dat: the profiles fetched GB28181 and stream
// server channels take; Platforms.txt in the data root: the address of each platform to type
// into the editor.
bool writePlatformData(const QString& dataRoot, const PlatformRun& run);

}  // namespace vx::run

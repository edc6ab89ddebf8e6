#pragma once
// The rehearsal's alarm linkage: the edition with local playback (plug-ins and alarms), and
// an alarm database with one network alarm host (the simulated plug-in's, triggered over
// UDP at its address) whose input 1 pops up a camera served over RTSP, mails the SMTP fake
// and recalls the controller's scene 9. Mail to the fake goes without TLS: the settings
// allow that for this loopback installation.

#include "foundation/config/oem_config.h"

#include <QString>

namespace vx::run {

struct AlarmRun {
    QString hostAddress;  // "127.0.0.41"
    int hostPort = 8000;
    QString cameraAddress;  // RTSP server of the camera
    int cameraPort = 0;
    QString smtpAddress;
    int smtpPort = 0;
};

// Sets one switch of the edition file (Config/Version.edt).
bool setEditionSwitch(bool OEMConfig::*field, bool on);
// Switches local playback on in the edition file.
bool enableLocalPlayback();
// Switches local playback off again (the picture map's edition).
bool disableLocalPlayback();
// Writes the alarm database when it has no host yet.
bool writeAlarmData(const AlarmRun& run);

}  // namespace vx::run

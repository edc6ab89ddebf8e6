#pragma once
// The connected controller's id and the folders that hang off it. Per-device files live in
// the device folder Config/<id> below the data root: "00-00-00-00" before a controller is
// known, "hotstandby" while hot standby is enabled.
//
// A controller id becomes a folder name only in its four-number form ("12-34-56-78"); any
// other id (it comes from the controller) is refused for paths, logged, and the device
// folder falls back to "00-00-00-00", so an id can never reach another path.

#include <QString>

namespace vx {

inline constexpr const char* kNoDeviceFolder = "00-00-00-00";
inline constexpr const char* kHotStandbyFolder = "hotstandby";

// The connected controller's id as the controller reported it; empty until known.
QString currentDeviceId();
void setCurrentDeviceId(const QString& id);

// Four groups of 1 to 10 decimal digits joined by "-".
bool isDeviceIdText(const QString& id);

// The device folder without a trailing separator; it and its missing parents are created
// on every call.
QString getDeviceConfigPath();
// The device folder followed by "/backup/" and "/restore/"; created when missing.
QString getDeviceBackupPath();
QString getDeviceRestorePath();
// Config/sync/ below the data root; created when missing.
QString getSyncPath();

}  // namespace vx

#pragma once
// The connected controller's id and the folders that hang off it. Per-device files live in
// the device folder Config/<id> below the data root: "00-00-00-00" before a controller is
// known, "hotstandby" while hot standby is enabled.
//
// A controller id becomes a folder name only in its four-number form ("12-34-56-78"); any
// other id (it comes from the controller) is refused for paths, logged, and the device
// folder falls back to "00-00-00-00", so an id can never reach another path.

#include <QString>
#include <QStringList>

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

// What seeding the hot standby's device folder did.
struct HotStandbySeed {
    QString fromFolder;   // the controller's device folder copied from; empty: nothing to copy
    QStringList copied;   // the names of the files copied, in name order
    QString failedFile;   // a file that could not be written (nothing copied stays); empty if none
    bool ok() const { return failedFile.isEmpty(); }
};

// Called as hot standby is switched on: while hot standby is on the device folder is
// "hotstandby" whatever the controller. When that folder holds no set-up (no Setting.ini and
// no Config.ini) and the connected controller's device folder does, the files of the
// controller's folder are copied into it (its backup and restore folders stay where they
// are); a file already there is kept, the controller's folder is left as it is. A copy that
// fails removes what it copied.
HotStandbySeed seedHotStandbyFolder();
// Removes the files a seed copied (hot standby was not switched on after all).
void undoHotStandbySeed(const HotStandbySeed& seed);

}  // namespace vx

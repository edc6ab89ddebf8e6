#pragma once
// The "autoimport" tool mode: an edition may carry a backup package that installs its
// project settings and user data. The package is written to a fresh file in the system's
// temporary folder, restored with the content flags 3 (project settings and user data), and
// the file deleted. A failure leaves the configuration as it was.

#include <QByteArray>
#include <QString>

namespace vx {

class BackupService;
class OEMConfig;

// True when a package was restored; otherwise `why` (when given) says why not.
bool importEditionBackup(const OEMConfig& edition, BackupService& backup, QString* why = nullptr);

}  // namespace vx

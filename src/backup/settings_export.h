#pragma once
// The console's own per-user settings store (language, form positions, autorun choice) as a
// text file in the registry editor's export format, stored in backups as "UserReg.reg":
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Korvane\Veltrix\FormPosition]
//   "TFrmMain_Top"="10"
//
// Import takes only the values below the console's own key; any other key of the file is
// ignored, so a package cannot reach another program's settings.

#include <QByteArray>
#include <QString>

class QSettings;

namespace vx::backup {

// UTF-16LE with a byte order mark, as the registry editor writes.
QByteArray exportSettingsText(const QSettings& store, const QString& regKey);

struct SettingsImport {
    int imported = 0;
    int ignored = 0;  // values outside the console's key, or lines that are no value
};
// Reads UTF-16LE (with its mark) or 8-bit text.
SettingsImport importSettingsText(const QByteArray& file, const QString& regKey, QSettings& store);

}  // namespace vx::backup

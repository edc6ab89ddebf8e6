#pragma once
// The program's version text, shown by the about box, the extender tool's title and the
// "$VER$" substitution: "5.00" unless "Config/Version.ver" exists, whose whole text (trimmed
// of blanks and control characters at both ends) then replaces it; a file that exists but
// cannot be read gives an empty version.

#include <QString>

namespace vx {

QString appVersion();
// Replaces the version text (the edition's AppVer at the main window's creation).
void setAppVersion(const QString& version);
// Reads "Config/Version.ver" below the data root (start-up).
void loadAppVersion();

}  // namespace vx

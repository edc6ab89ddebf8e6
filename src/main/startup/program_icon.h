#pragma once
// The console's icon for its windows and its tray entry: the edition's icon file in the data
// root when there is one, else the installed icon of the desktop's theme, else the console's
// own drawing of it (a console run from its build folder has neither, and a tray entry
// without a picture is blank).

#include <QIcon>
#include <QString>

namespace vx {

// `iconFile`: the edition's icon file (it may be missing); `themeName`: the installed icon.
QIcon programIcon(const QString& iconFile, const QString& themeName);

// The drawn icon: a wall of nine screens with one window over them, on a stand.
QIcon drawnProgramIcon();

}  // namespace vx

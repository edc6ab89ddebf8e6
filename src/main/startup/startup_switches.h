#pragma once
// The console's command-line switches. A switch matches an argument that is "-" or "/"
// followed by the switch's name, letter case ignored ("-nlogin", "/NLOGIN"). The option
// "--data-root <dir>" (or "--data-root=<dir>") names the data root.

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

struct StartupSwitches {
    bool silent = false;      // "Silent": the main window closes without a question
    bool noLogin = false;     // "NLOGIN": the automatic-login account, no login form
    bool minRun = false;      // "MINRUN": start minimised to the tray
    bool autoRun = false;     // "AUTORUN": register the auto-start entry
    bool noAutoRun = false;   // "NAUTORUN": remove it
    bool autoImport = false;  // "autoimport": tool mode, import the edition's backup
    bool oemCfgData = false;  // "oemcfgdata": tool mode, export the edition lists
    // Switches repeated in the auto-start entry: " -NLogin" and " -MinRun" in that order.
    QString autoRunArgs;
    std::optional<QString> dataRoot;  // --data-root
};

// True when an argument is "-" or "/" followed by `name`, ignoring case.
bool hasSwitch(const QStringList& arguments, const QString& name);

// Reads the switches from the arguments (the program name first, as argv gives it).
StartupSwitches parseStartupSwitches(const QStringList& arguments);

}  // namespace vx

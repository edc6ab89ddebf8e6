#pragma once
// The console's command-line switches. A switch matches an argument that is "-" or "/"
// followed by the switch's name, letter case ignored ("-nlogin", "/NLOGIN"). The option
// "--data-root <dir>" (or "--data-root=<dir>") names the data root.

#include "foundation/lang/text_table.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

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
    bool dataRootWithoutFolder = false;  // "--data-root" last, or "--data-root=" empty
};

// True when an argument is "-" or "/" followed by `name`, ignoring case.
bool hasSwitch(const QStringList& arguments, const QString& name);

// Reads the switches from the arguments (the program name first, as argv gives it).
StartupSwitches parseStartupSwitches(const QStringList& arguments);

// Why the data folder the option or the environment variable VX_DATA_ROOT (`environment`)
// chose cannot be used: the option names no folder, or the folder is not there (the console
// makes none: a mistyped name would start an empty console). nullopt when it can be used or
// neither chose one. A text for the operator.
std::optional<QString> chosenDataRootProblem(const StartupSwitches& switches,
                                             const QString& environment);
std::span<const TranslatedText> startupSwitchTexts();

}  // namespace vx

#pragma once
// The console as an auto-start program of the user's desktop session: an XDG autostart
// entry "Tessivar Controller.desktop" in $XDG_CONFIG_HOME/autostart (~/.config/autostart
// when the variable is empty) whose command is the executable's path followed directly by
// the switches to repeat (" -NLogin -MinRun").

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

inline constexpr const char* kAutoStartName = "Tessivar Controller";

// The entry's full path.
QString autoStartFilePath();

// The entry's Exec value for an executable path and switch text: the path (quoted and
// escaped as desktop entries require when it holds blanks or special characters) directly
// followed by `args`.
QString autoStartExec(const QString& executable, const QString& args);

// The switch that keeps the data folder this start chose in the entry: " --data-root <folder>"
// (absolute, quoted as the entry needs) for the --data-root option, else for the environment
// variable VX_DATA_ROOT; empty when neither chose it (the program's own folder).
QString autoStartDataRootArgs(const std::optional<QString>& option, const QString& environment);

// The command the desktop session's manager runs to start the console again at the next
// log-in: `program`, the data folder chosen as for the entry ("--data-root" and the absolute
// folder, one argument each) and the session's id ("-session" and `sessionId`).
QStringList sessionRestartCommand(const QString& program, const std::optional<QString>& option,
                                  const QString& environment, const QString& sessionId);

// Enable: writes the entry when its content differs from what is stored. Disable: removes
// it (a missing entry is fine). False when the entry could not be written or removed.
// `executable` empty means this program. `why` (when given) names the file and the reason of
// a failure, for the operator.
bool setAutoRun(bool enable, const QString& args, const QString& executable = {},
                QString* why = nullptr);

// The Exec value of the stored entry; nullopt when there is none.
std::optional<QString> storedAutoStartExec();

}  // namespace vx

#pragma once
// What the console says on its terminal before it opens a window: the options for --help, the
// version for --version, and why it cannot start without a display. None of these needs a
// display or a data root.

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

// The text --help prints: the options and switches the console takes.
QString consoleHelpText(const QString& program);
// The text --version prints.
QString consoleVersionText(const QString& program);

// With "--help"/"-h" or "--version" among the arguments: the text to print and the exit code
// (0); nullopt when neither is there.
struct ConsoleInfo {
    QString text;
    int exitCode = 0;
};
std::optional<ConsoleInfo> infoRequested(const QStringList& arguments);

// Why no window can open, when the console would need a display and the environment names
// none (no DISPLAY, no WAYLAND_DISPLAY, and no display-less platform chosen through
// QT_QPA_PLATFORM or "-platform"); nullopt when a window can open.
std::optional<QString> missingDisplay(const QStringList& arguments,
                                      const QString& qpaPlatform, const QString& display,
                                      const QString& waylandDisplay);

}  // namespace vx

#pragma once
// What the console says on its terminal before it opens a window: the options for --help, the
// version for --version, an argument it does not take, and why it cannot start without a
// display. None of these needs a display or a data root; the refusals follow the start-up
// language (setBuiltInTextLanguage).

#include "foundation/lang/text_table.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace vx {

// The text --help prints: the options and switches the console takes.
QString consoleHelpText(const QString& program);
// The text --version prints.
QString consoleVersionText(const QString& program);

// The switches the console takes ("-" or "/" before the name, letter case ignored), as
// --help lists them.
std::span<const char* const> consoleSwitchNames();

// What the arguments ask before anything starts: with an argument the console does not take
// (an unknown option or switch, a word of its own, a Qt option without its value), why, the
// usage lines and exit code 2, for standard error; else with "--help"/"-h" or "--version"
// among them, the text to print and exit code 0. nullopt when the console is to start.
// Besides its own options the console takes Qt's ("-platform NAME", "-style NAME",
// "-session ID", "-reverse" ...), which the toolkit reads.
struct ConsoleInfo {
    QString text;
    int exitCode = 0;
    bool toStandardError = false;
};
std::optional<ConsoleInfo> infoRequested(const QStringList& arguments);

// Why no window can open, when the console would need a display and the environment names
// none (no DISPLAY, no WAYLAND_DISPLAY, and no display-less platform chosen through
// QT_QPA_PLATFORM or "-platform"); nullopt when a window can open.
std::optional<QString> missingDisplay(const QStringList& arguments,
                                      const QString& qpaPlatform, const QString& display,
                                      const QString& waylandDisplay);

std::span<const TranslatedText> consoleInfoTexts();

}  // namespace vx

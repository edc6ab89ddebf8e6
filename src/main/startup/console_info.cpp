/*
 * Judges the raw argument list in two passes and, separately, whether a window could open. In the
 * first pass refusedArgument looks at the arguments one by one and the first refusal ends it with
 * exit code 2; the second pass then looks for a help or version request, so a bad argument
 * anywhere outranks --help. missingDisplay works only from the platform name and the two display
 * values its caller passes in; it reads no environment itself. Refusals come from the two-language
 * table through infoText, while the usage and help texts are fixed English.
 */
#include "main/startup/console_info.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/app_version.h"

#include <QFileInfo>
#include <array>
#include <initializer_list>

namespace vx {
namespace {

// Rows are looked up by their first field. The %s markers are filled in order from the argument
// list, so both languages of a row need the same markers in the same order.
constexpr std::array<TranslatedText, 5> kConsoleInfoTexts{{
    {"SArgSeeHelp", u"“%s --help”列出所有选项。", "\"%s --help\" lists every option."},
    {"SArgUnknownOption", u"%s：未知的选项“%s”。", "%s: unknown option \"%s\"."},
    {"SArgNoValue", u"%s：选项“%s”后面缺少它的值。", "%s: the option \"%s\" needs a value after it."},
    {"SArgUnexpected", u"%s：控制台不接受参数“%s”。",
     "%s: the console takes no argument \"%s\"."},
    {"SNoDisplay",
     u"%s：没有可以打开窗口的显示（DISPLAY 和 WAYLAND_DISPLAY 都为空）。\n"
     u"控制台是桌面程序：请在桌面会话中启动它，或在虚拟 X 服务器中运行：xvfb-run -a %s",
     "%s: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are empty).\n"
     "The console is a desktop program: start it in a desktop session, or in a\n"
     "virtual X server: xvfb-run -a %s"},
}};

// The flag is static so that each call hands tableText the same one; an automatic flag would be
// new at each call and could not mark anything as done once.
QString infoText(const char* name, std::initializer_list<QVariant> args) {
    static std::once_flag registered;
    return delphiFormat(tableText(kConsoleInfoTexts, registered, name), args);
}

// Names stand without their prefix. A name added here is accepted at once, but the usage and help
// texts are separate literals and need the same addition.
constexpr std::array<const char*, 9> kConsoleSwitches{
    "Silent", "NLOGIN", "MINRUN", "AUTORUN", "NAUTORUN", "autoimport", "oemcfgdata", "demo",
    "devmode"};

// The toolkit's own options, read by the application object ("-" or "--" before the name).
constexpr std::array<const char*, 15> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry",
    "title", "icon", "qmljsdebugger"};
// Those that also take their value after "=" ("-style=fusion").
constexpr std::array<const char*, 3> kQtOptionsWithEquals{"style", "stylesheet", "qmljsdebugger"};
// These take no value: "-sync" passes, while "-sync=1" is refused as an unknown option.
constexpr std::array<const char*, 6> kQtSwitches{"reverse", "widgetcount", "nograb", "dograb",
                                                 "sync", "testability"};

// One arg() call is enough, because it replaces every %1 in the text.
QString usageLines(const QString& name) {
    return QStringLiteral(
               "Usage: %1 [--data-root DIR] [-Silent] [-NLOGIN] [-MINRUN] [-AUTORUN | -NAUTORUN]\n"
               "       %1 [-demo] [-devmode]\n"
               "       %1 -autoimport | -oemcfgdata\n"
               "       %1 --help | --version\n")
        .arg(name);
}

bool isConsoleSwitch(const QString& argument) {
    // The length test comes first: front() must not be called on an empty string, and a lone "-"
    // names no switch.
    if (argument.size() < 2 || (argument.front() != u'-' && argument.front() != u'/'))
        return false;
    // Just one prefix character is cut, so "--Silent" is compared as "-Silent" and matches
    // nothing.
    const QStringView name = QStringView(argument).mid(1);
    for (const char* s : kConsoleSwitches) {
        if (name.compare(QLatin1StringView(s), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The name of a Qt option ("-style", "--style", "-style=fusion": "style"); empty when the
// argument is none.
QString qtOptionName(const QString& argument) {
    if (!argument.startsWith(u'-'))
        return {};
    // Letter case is kept: "--style=fusion" becomes "style=fusion" and then "style", but "-Style"
    // gives "Style", which the lists do not hold.
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    return name.section(u'=', 0, 0);
}

// An exact comparison, unlike the one for the console's switches, which ignores letter case.
template <size_t N>
bool listed(const std::array<const char*, N>& list, const QString& name) {
    for (const char* s : list) {
        if (name == QLatin1StringView(s))
            return true;
    }
    return false;
}

// The help and the version, asked for with "-" or "/" (or "--") and in any letter case, as
// the console's switches are: "--help", "-h", "-help", "/HELP", "/?", "--Version" ...
bool asksFor(const QString& argument, std::initializer_list<const char*> names) {
    // The argument is lowered but the names are not, so callers must pass lower-case names.
    QString name = argument.toLower();
    // "--" has to be tested before "-"; otherwise "--help" would be cut to "-help" and miss.
    if (name.startsWith(QStringLiteral("--")))
        name = name.mid(2);
    else if (name.startsWith(u'-') || name.startsWith(u'/'))
        name = name.mid(1);
    else
        return false;
    for (const char* n : names) {
        if (name == QLatin1StringView(n))
            return true;
    }
    return false;
}

bool asksForHelp(const QString& argument) {
    return asksFor(argument, {"help", "h", "?"});
}

// Only the whole word counts; "-v" is refused as an unknown option.
bool asksForVersion(const QString& argument) {
    return asksFor(argument, {"version"});
}

// Why the console does not take the argument at `i` (and those it consumes); empty when it
// does. `i` moves past an option's value.
QString refusedArgument(const QStringList& arguments, qsizetype& i, const QString& program) {
    // The reference stays on the option itself even after `i` has moved to its value.
    const QString& a = arguments[i];
    if (a == u"--data-root") {
        // The folder is no option; without one the console has nothing to start on.
        if (i + 1 >= arguments.size() || arguments[i + 1].trimmed().isEmpty())
            return infoText("SArgNoValue", {program, a});
        // Steps over the folder so that the caller's loop does not judge it: "/srv/wall" starts
        // with "/" and would be refused as an unknown option.
        ++i;
        return {};
    }
    // The prefix is 12 characters long, so "--data-root=/srv" leaves "/srv"; nothing or only
    // blanks after the "=" counts as a missing value.
    if (a.startsWith(QStringLiteral("--data-root=")))
        return a.size() > 12 && !a.mid(12).trimmed().isEmpty() ? QString()
                                                                : infoText("SArgNoValue", {program, a});
    if (asksForHelp(a) || asksForVersion(a) || isConsoleSwitch(a))
        return {};
    const QString qt = qtOptionName(a);
    if (!qt.isEmpty() && listed(kQtOptionsWithValue, qt)) {
        // "-style=fusion" passes, but "-platform=xcb" is refused although "platform" is listed,
        // because that option takes its value only as the next argument.
        if (a.contains(u'='))
            return listed(kQtOptionsWithEquals, qt) ? QString()
                                                    : infoText("SArgUnknownOption", {program, a});
        // Only the presence of a next argument is checked; its content is not, so a value may
        // itself start with "-" or "/".
        if (i + 1 >= arguments.size())
            return infoText("SArgNoValue", {program, a});
        ++i;
        return {};
    }
    if (!qt.isEmpty() && listed(kQtSwitches, qt) && !a.contains(u'='))
        return {};
    // Whatever still carries a prefix here is an unknown option; a plain word gets the other
    // message below.
    if (a.startsWith(u'-') || a.startsWith(u'/'))
        return infoText("SArgUnknownOption", {program, a});
    return infoText("SArgUnexpected", {program, a});
}

// Platforms that draw without a display server.
bool isDisplayLessPlatform(const QString& platform) {
    // Plug-in parameters follow a colon, so "vnc:size=800x600" is compared as "vnc".
    const QString name = platform.section(u':', 0, 0).trimmed().toLower();
    return name == u"offscreen" || name == u"minimal" || name == u"vnc" || name == u"linuxfb" ||
           name == u"eglfs" || name == u"vkkhrdisplay";
}

QString platformArgument(const QStringList& arguments) {
    // Starts after the program name and stops one short of the end, so that reading the next
    // argument stays in range. An empty result makes the caller fall back on the environment's
    // platform.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"-platform" || arguments[i] == u"--platform")
            return arguments[i + 1];
    }
    return {};
}

}  // namespace

QString consoleHelpText(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    // The arg() call below belongs to this second literal only; the usage lines arrive with the
    // name already filled in.
    return usageLines(name) + QStringLiteral(
               "\n"
               "The video-wall console. It needs a display; without one run it in a virtual X\n"
               "server: xvfb-run -a %1\n"
               "\n"
               "Options:\n"
               "  --data-root DIR  the folder that holds Config/ and the console's other data\n"
               "                   (also the environment variable VX_DATA_ROOT)\n"
               "  -Silent          close without asking\n"
               "  -NLOGIN          log in the account named by [Security] AutoLoginUser of\n"
               "                   Config/Setting.ini instead of showing the login form\n"
               "  -MINRUN          start minimised\n"
               "  -AUTORUN         start with the desktop session (writes the autostart entry)\n"
               "  -NAUTORUN        remove that autostart entry\n"
               "  -autoimport      import the edition's backup package and end\n"
               "  -oemcfgdata      export the edition's lists and end\n"
               "  -demo            offer the demonstration mode when the controller does not\n"
               "                   answer, whatever the edition says\n"
               "  -devmode         developer mode: controller replies are taken as they come,\n"
               "                   without waiting for them\n"
               "  -h, --help       print this text and end\n"
               "  --version        print the version and end\n"
               "\n"
               "Switches may start with \"-\" or \"/\"; their letter case does not matter.\n"
               "An installed console keeps its data in $XDG_DATA_HOME/videowall-console\n"
               "(~/.local/share/videowall-console), or in the folder named by the file\n"
               "/etc/videowall-console/data-root; a console run from its build folder keeps\n"
               "it beside the program.\n"
               "\n"
               "Exit codes: 0 after a normal end, --help, --version or a tool mode that did its\n"
               "work; 1 when the console cannot start (no display, a data root it cannot use,\n"
               "an edition it cannot read) or a tool mode failed; 2 for an argument it does not\n"
               "take. The manual page videowall-console(1) tells more.\n")
        .arg(name);
}

// The span points into a constant with static storage, so it stays valid for the whole run.
std::span<const char* const> consoleSwitchNames() {
    return kConsoleSwitches;
}

std::span<const TranslatedText> consoleInfoTexts() {
    return kConsoleInfoTexts;
}

// Ends with its own newline because the caller prints with fputs, which adds none.
QString consoleVersionText(const QString& program) {
    return QFileInfo(program).fileName() + u' ' + appVersion() + u'\n';
}

std::optional<ConsoleInfo> infoRequested(const QStringList& arguments) {
    // An empty list has no program name to show, so a fixed one keeps the messages readable.
    const QString program = arguments.isEmpty() ? QStringLiteral("videowall-console") : arguments[0];
    const QString name = QFileInfo(program).fileName();
    // `i` is passed by reference and may be advanced: for "--data-root /srv -x" it goes from 1 to
    // 2 inside the call, then to 3, where "-x" is refused.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString why = refusedArgument(arguments, i, name);
        if (!why.isEmpty()) {
            return ConsoleInfo{why + u'\n' + usageLines(name) +
                                   infoText("SArgSeeHelp", {name}) + u'\n',
                               2, true};
        }
    }
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A folder that happens to be called "--help" is skipped here and does not count as a
        // request.
        if (a == u"--data-root") {
            ++i;  // the folder is no option
            continue;
        }
        // The request that comes first wins: "--version --help" prints the version. Both leave
        // toStandardError false, so the text goes to standard output.
        if (asksForHelp(a))
            return ConsoleInfo{consoleHelpText(program), 0};
        if (asksForVersion(a))
            return ConsoleInfo{consoleVersionText(program), 0};
    }
    return std::nullopt;
}

std::optional<QString> missingDisplay(const QStringList& arguments, const QString& qpaPlatform,
                                      const QString& display, const QString& waylandDisplay) {
    const QString chosen = platformArgument(arguments);
    // The command line outranks the environment's platform.
    const QString platform = chosen.isEmpty() ? qpaPlatform : chosen;
    if (isDisplayLessPlatform(platform))
        return std::nullopt;
    const QString name = platform.section(u':', 0, 0).trimmed().toLower();
    // With no platform named, either display variable is enough. A named one needs its own: "xcb"
    // with only WAYLAND_DISPLAY set is still reported as having no display, while "wayland-egl"
    // accepts that variable.
    const bool wantsX = name.isEmpty() || name == u"xcb";
    const bool wantsWayland = name.isEmpty() || name.startsWith(u"wayland");
    if ((wantsX && !display.isEmpty()) || (wantsWayland && !waylandDisplay.isEmpty()))
        return std::nullopt;
    if (!name.isEmpty() && !wantsX && !wantsWayland)
        return std::nullopt;  // another platform plug-in: let it speak for itself
    const QString program = arguments.isEmpty() ? QStringLiteral("videowall-console")
                                                : QFileInfo(arguments[0]).fileName();
    // The name is given twice, for the start of the message and for the xvfb-run command at its
    // end.
    return infoText("SNoDisplay", {program, program}) + u'\n';
}

}  // namespace vx

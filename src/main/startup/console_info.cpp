#include "main/startup/console_info.h"

#include "foundation/lang/app_version.h"

#include <QFileInfo>

namespace vx {
namespace {

// Platforms that draw without a display server.
bool isDisplayLessPlatform(const QString& platform) {
    const QString name = platform.section(u':', 0, 0).trimmed().toLower();
    return name == u"offscreen" || name == u"minimal" || name == u"vnc" || name == u"linuxfb" ||
           name == u"eglfs" || name == u"vkkhrdisplay";
}

QString platformArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == u"-platform" || arguments[i] == u"--platform")
            return arguments[i + 1];
    }
    return {};
}

}  // namespace

QString consoleHelpText(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    return QStringLiteral(
               "Usage: %1 [--data-root DIR] [-Silent] [-NLOGIN] [-MINRUN] [-AUTORUN | -NAUTORUN]\n"
               "       %1 [-demo] [-devmode]\n"
               "       %1 --help | --version\n"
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
               "it beside the program.\n")
        .arg(name);
}

QString consoleVersionText(const QString& program) {
    return QFileInfo(program).fileName() + u' ' + appVersion() + u'\n';
}

std::optional<ConsoleInfo> infoRequested(const QStringList& arguments) {
    const QString program = arguments.isEmpty() ? QStringLiteral("videowall-console") : arguments[0];
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == u"--data-root") {
            ++i;  // the folder is no option
            continue;
        }
        if (a == u"--help" || a == u"-h")
            return ConsoleInfo{consoleHelpText(program), 0};
        if (a == u"--version")
            return ConsoleInfo{consoleVersionText(program), 0};
    }
    return std::nullopt;
}

std::optional<QString> missingDisplay(const QStringList& arguments, const QString& qpaPlatform,
                                      const QString& display, const QString& waylandDisplay) {
    const QString chosen = platformArgument(arguments);
    const QString platform = chosen.isEmpty() ? qpaPlatform : chosen;
    if (isDisplayLessPlatform(platform))
        return std::nullopt;
    const QString name = platform.section(u':', 0, 0).trimmed().toLower();
    const bool wantsX = name.isEmpty() || name == u"xcb";
    const bool wantsWayland = name.isEmpty() || name.startsWith(u"wayland");
    if ((wantsX && !display.isEmpty()) || (wantsWayland && !waylandDisplay.isEmpty()))
        return std::nullopt;
    if (!name.isEmpty() && !wantsX && !wantsWayland)
        return std::nullopt;  // another platform plug-in: let it speak for itself
    const QString program = arguments.isEmpty() ? QStringLiteral("videowall-console")
                                                : QFileInfo(arguments[0]).fileName();
    return QStringLiteral(
               "%1: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are empty).\n"
               "The console is a desktop program: start it in a desktop session, or in a\n"
               "virtual X server: xvfb-run -a %1\n")
        .arg(program);
}

}  // namespace vx

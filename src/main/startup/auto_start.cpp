/*
 * Writes, removes and reads back the desktop entry that starts the console at log-in. execArgument
 * does the escaping piece by piece, and the pieces are then joined as plain text, so autoStartExec
 * and setAutoRun need `args` already escaped. sessionRestartCommand shares the choice of data
 * folder but returns separate arguments and therefore escapes nothing.
 */
#include "main/startup/auto_start.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vx {
namespace {

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules demand.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// Characters that make a desktop-entry argument need quotes.
bool needsQuotes(const QString& argument) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        if (kReserved.contains(c))
            return true;
    }
    return false;
}

// An argument of the Exec key: quoted where needed ('"', '`', '$' and '\' escaped inside the
// quotes), '%' doubled, and the string-value escape of '\' applied to the whole.
QString execArgument(const QString& argument) {
    QString a = argument;
    a.replace(u'%', QStringLiteral("%%"));
    // The order matters: quoting adds backslashes, and the last step doubles these too. A single
    // backslash in a path thus becomes two inside the quotes and four in the file, and a '$' ends
    // up behind two backslashes.
    if (needsQuotes(argument)) {
        QString quoted;
        for (const QChar c : a) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        a = u'"' + quoted + u'"';
    }
    a.replace(u'\\', QStringLiteral("\\\\"));
    return a;
}

// The same `exec` must give the same bytes each time, because setAutoRun compares the stored file
// with this text to decide whether to write. `exec` goes in as it is, already escaped.
QByteArray entryText(const QString& exec) {
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + QString::fromLatin1(kAutoStartName) + u'\n';
    text += QStringLiteral("Exec=") + exec + u'\n';
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

}  // namespace

QString autoStartFilePath() {
    return configHome() + QStringLiteral("/autostart/") + QString::fromLatin1(kAutoStartName) +
           QStringLiteral(".desktop");
}

QString autoStartExec(const QString& executable, const QString& args) {
    // No blank is put between the two, so `args` has to begin with one: "/opt/my app/console" and
    // " -NLogin" give the quoted path followed by -NLogin.
    return execArgument(executable) + args;
}

namespace {

// The data folder the option or else the environment chose, absolute; empty for neither.
QString chosenDataFolder(const std::optional<QString>& option, const QString& environment) {
    // An option that is present but empty counts as not given, and the environment decides.
    const QString chosen = option && !option->isEmpty() ? *option : environment;
    // The empty case is caught first because QDir takes an empty path as the current folder, which
    // would then pass for a chosen one.
    return chosen.isEmpty() ? QString() : QDir(chosen).absolutePath();
}

}  // namespace

QString autoStartDataRootArgs(const std::optional<QString>& option, const QString& environment) {
    const QString folder = chosenDataFolder(option, environment);
    if (folder.isEmpty())
        return {};
    return QStringLiteral(" --data-root ") + execArgument(folder);
}

QStringList sessionRestartCommand(const QString& program, const std::optional<QString>& option,
                                  const QString& environment, const QString& sessionId) {
    QStringList command{program};
    const QString folder = chosenDataFolder(option, environment);
    // The folder stays one list element even with blanks in it; quotes added here would become
    // part of its name.
    if (!folder.isEmpty())
        command << QStringLiteral("--data-root") << folder;
    command << QStringLiteral("-session") << sessionId;
    return command;
}

bool setAutoRun(bool enable, const QString& args, const QString& executable, QString* why) {
    const QString path = autoStartFilePath();
    // Logs the failure, fills `why` when the caller wants it, and returns false so that callers
    // can return its result directly.
    auto fail = [&path, why](int error) {
        const QString reason = QString::fromLocal8Bit(::strerror(error));
        debugLog(QStringLiteral("AutoRun"), QStringLiteral("cannot write %1: %2").arg(path, reason));
        if (why)
            *why = fileNotWrittenText(path, error);
        return false;
    };
    if (!enable) {
        if (!QFileInfo::exists(path))
            return true;
        if (::unlink(QFile::encodeName(path).constData()) == 0)
            return true;
        return fail(errno);
    }
    const QString exe = executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
    const QByteArray wanted = entryText(autoStartExec(exe, args));
    // An entry that already matches is left untouched; one that is absent or differs is written.
    if (const auto stored = readWholeFile(path, 64 * 1024); stored && *stored == wanted)
        return true;
    // Cleared so that a value left by the read above is not reported as the reason of a failed
    // write.
    errno = 0;
    if (writeFileAtomic(path, wanted))
        return true;
    // A file where the autostart folder goes gives no errno of its own.
    return fail(errno != 0 ? errno : ENOTDIR);
}

std::optional<QString> storedAutoStartExec() {
    const auto bytes = readWholeFile(autoStartFilePath(), 64 * 1024);
    if (!bytes)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n');
    for (const QString& line : lines) {
        // The first Exec line wins. Its value comes back still escaped, in the form autoStartExec
        // produces, with the five characters of "Exec=" cut off.
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return std::nullopt;
}

}  // namespace vx

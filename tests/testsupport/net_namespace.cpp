/*
 * Runs the ip command to its end and reports failure as text, and switches the calling thread into
 * a network namespace and back, so sockets it opens in between belong there.
 */
#include "testsupport/net_namespace.h"

#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace vx::test {

std::optional<QString> runIpTool(const QStringList& args) {
    const QString ip = QStandardPaths::findExecutable(QStringLiteral("ip"),
                                                      {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    if (ip.isEmpty())
        return QStringLiteral("the ip tool is not installed");
    QProcess p;
    p.start(ip, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ip %1: %2")
            .arg(args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return std::nullopt;
}

ThreadInNamespace::ThreadInNamespace(const QString& path) {
    // Opened before the switch because this descriptor is the way back; without it setns is not
    // tried.
    home_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    entered_ = home_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        ::close(target);
}

ThreadInNamespace::~ThreadInNamespace() {
    // setns moves only the calling thread, so the guard must be destroyed on the thread that built
    // it.
    if (entered_)
        ::setns(home_, CLONE_NEWNET);
    if (home_ >= 0)
        ::close(home_);
}

}  // namespace vx::test

/*
 * Hands the running console over to a fresh process. The old process releases its links, starts
 * the new one with its own id in the environment, and ends; the new one polls that id before going
 * on.
 */
#include "main/launch/restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace vx {

void restartApplication(const RestartSteps& steps) {
    // Each step runs even when the one before failed; the process always ends.
    auto guarded = [](const std::function<void()>& step) {
        try {
            if (step)
                step();
        } catch (...) {
        }
    };
    guarded(steps.releaseLinks);
    bool started = false;
    try {
        // A missing start step counts as a failed start and is reported.
        started = steps.startNew && steps.startNew();
    } catch (...) {
    }
    if (!started)
        guarded(steps.reportFailure);
    guarded(steps.terminate);
}

bool startSelfAgain() {
    QStringList args = QCoreApplication::arguments();
    // The first argument is the program itself, which is set separately below.
    if (!args.isEmpty())
        args.removeFirst();
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(args);
    process.setWorkingDirectory(QDir::currentPath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartAfterPidVariable),
               QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(env);
    return process.startDetached();
}

bool waitForPreviousProcess(int timeoutMs) {
    const QByteArray text = qgetenv(kRestartAfterPidVariable);
    if (text.isEmpty())
        return true;
    // Removed so that processes started from here do not inherit it and wait as well.
    qunsetenv(kRestartAfterPidVariable);
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    // kill() gives 0 and negative ids the meaning of process groups, and waiting for the own id
    // could only time out.
    if (!ok || pid <= 1 || pid == ::getpid())
        return true;
    // Before any event loop runs: a plain bounded wait.
    QElapsedTimer t;
    t.start();
    // Signal 0 only asks whether the process exists; EPERM means that it does but may not be
    // signalled.
    while (::kill(pid_t(pid), 0) == 0 || errno == EPERM) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

}  // namespace vx

#include "main/launch/restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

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
        started = steps.startNew && steps.startNew();
    } catch (...) {
    }
    if (!started)
        guarded(steps.reportFailure);
    guarded(steps.terminate);
}

bool startSelfAgain() {
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), args,
                                   QDir::currentPath());
}

}  // namespace vx

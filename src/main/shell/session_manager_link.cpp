#include "main/shell/session_manager_link.h"

#include "main/shell/main_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace vx {

SessionManagerLink::SessionManagerLink(QGuiApplication& app, MainWindow& window,
                                       RestartCommand restart)
    : QObject(&window), window_(window), restart_(std::move(restart)) {
#ifndef QT_NO_SESSIONMANAGER
    connect(&app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { commitData(); });
    // The toolkit's own command names the program as it was typed and none of its switches:
    // started again from elsewhere it would find no data folder.
    connect(&app, &QGuiApplication::saveStateRequest, this, [this](QSessionManager& manager) {
        if (restart_)
            manager.setRestartCommand(restart_(manager.sessionId()));
    });
#endif
    app.installEventFilter(this);
}

void SessionManagerLink::commitData() {
    window_.commitData();
}

bool SessionManagerLink::eventFilter(QObject* watched, QEvent* event) {
    // The console ends its own loop by its end hook and never asks the application to
    // quit: a quit request comes from outside (the session manager's end), and the
    // toolkit's answer to it, a close of every window with its questions, is not taken.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        window_.endWithoutQuestions();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx

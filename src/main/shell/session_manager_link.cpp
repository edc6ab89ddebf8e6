#include "main/shell/session_manager_link.h"

#include "main/shell/main_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace vx {

SessionManagerLink::SessionManagerLink(QGuiApplication& app, MainWindow& window)
    : QObject(&window), window_(window) {
#ifndef QT_NO_SESSIONMANAGER
    connect(&app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { commitData(); });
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

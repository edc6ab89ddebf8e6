/*
 * Writes timing marks to standard error for a program that measures the start. Each mark comes
 * from a small helper object that waits for one event or signal, writes its line and deletes
 * itself. The helpers are children of what they watch, so they go with it if the moment never
 * comes. Without the environment variable no helper is made.
 */
#include "main/startup/startup_marks.h"

#include "main/shell/window_connection.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>

namespace vx {
namespace {

void writeMark(const char* name) {
    std::fprintf(stderr, "startup-mark %s\n", name);
    std::fflush(stderr);
}

// Writes the "shown" mark at the window's first show event, then leaves.
class FirstShowMark : public QObject {
public:
    // The window becomes both parent and watched object.
    explicit FirstShowMark(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            writeMark("shown");
            // Taken off at once, because deleteLater only acts later and a second show before then
            // would write the mark again.
            watched->removeEventFilter(this);
            deleteLater();
        }
        // The event is only observed; returning true would keep it from the window.
        return false;
    }
};

// Writes the "first-window" mark when any window first shows, then leaves.
class FirstWindowMark : public QObject {
public:
    FirstWindowMark() : QObject(qApp) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees the events of other objects too, so the type is checked
        // before the cast, and isWindow leaves out child widgets.
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            writeMark("first-window");
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

void reportFirstWindowMark() {
    if (qEnvironmentVariableIsEmpty("VX_STARTUP_MARKS"))
        return;
    new FirstWindowMark();
}

void reportStartupMarks(QWidget& window, WindowConnection& connection) {
    if (qEnvironmentVariableIsEmpty("VX_STARTUP_MARKS"))
        return;
    new FirstShowMark(window);
    // This object is the connection's context: deleting it also drops the lambda.
    auto* once = new QObject(&connection);
    QObject::connect(&connection, &WindowConnection::wallWindowsRead, once, [once] {
        writeMark("read-back");
        once->deleteLater();
    });
}

}  // namespace vx

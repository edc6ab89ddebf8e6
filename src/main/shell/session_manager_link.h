#pragma once
// The desktop session's manager and the console. When the manager asks its clients to save
// (before the session ends, and also for a mere checkpoint while it goes on) the console
// writes its layout and files without a question, gives the manager the command that starts
// it again, and runs on. When the manager then tells it to end (the toolkit turns that into a
// quit request of the application), the console takes the normal close without questions:
// the Logout row, the layout, code 0.

#include <QObject>
#include <QStringList>
#include <functional>

class QGuiApplication;

namespace vx {

class MainWindow;

class SessionManagerLink : public QObject {
    Q_OBJECT
public:
    // The command that starts the console again, for the session's id.
    using RestartCommand = std::function<QStringList(const QString& sessionId)>;

    // Follows `app`'s session manager for `window`; owned by the window.
    SessionManagerLink(QGuiApplication& app, MainWindow& window, RestartCommand restart = {});

    // The manager's save request (the toolkit's commit request).
    void commitData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    RestartCommand restart_;
};

}  // namespace vx

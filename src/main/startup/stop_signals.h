#pragma once
// The stop signals a console receives from the system: SIGTERM (a shutdown, `kill`), SIGINT
// (Ctrl+C in its terminal) and SIGHUP (its terminal or session went away). Each is handed to
// the window's thread: the handler only writes the signal's number to a socket, and a
// notifier on the other end calls `onStop` there, where the console closes the normal way
// (the "Logout" row, the layout saved) without any question.

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vx {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object at a time. `onStop` runs on the thread that made the
    // object, once per signal received.
    explicit StopSignals(std::function<void(int signal)> onStop, QObject* parent = nullptr);
    // Puts the system's handlers back.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether the handlers are in place (false when the socket could not be made).
    bool installed() const { return notifier_ != nullptr; }
    void setOnStop(std::function<void(int signal)> onStop) { onStop_ = std::move(onStop); }

private:
    void drain();

    std::function<void(int)> onStop_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vx

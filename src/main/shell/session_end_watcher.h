#pragma once
// Tells when the machine shuts down, as opposed to the user logging off: the login manager
// of the system bus announces a shutdown before it happens, and the watcher holds a delay
// lock meanwhile so that work of its own (switching display walls off) can go out first.
// Without a system bus (or a build without D-Bus) it watches nothing and says so.

#include <QObject>
#include <memory>

namespace vx {

class SessionEndWatcher : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

    // Whether shutdowns are announced to this watcher.
    bool watching() const { return watching_; }
    // A handler of shuttingDown whose work runs on after it returns keeps the delay lock
    // with hold() until it calls release() (the system's own delay limit still applies).
    void hold() { ++holds_; }
    void release();

Q_SIGNALS:
    // The machine is about to shut down; the delay lock ends when the handlers return and
    // every hold has been released.
    void shuttingDown();

private Q_SLOTS:
    void prepareForShutdown(bool starting);

private:
    void takeDelayLock();

    struct Lock;
    std::unique_ptr<Lock> lock_;
    bool watching_ = false;
    int holds_ = 0;
};

}  // namespace vx

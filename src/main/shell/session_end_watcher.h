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

Q_SIGNALS:
    // The machine is about to shut down; the delay lock ends when the handlers return.
    void shuttingDown();

private Q_SLOTS:
    void prepareForShutdown(bool starting);

private:
    void takeDelayLock();

    struct Lock;
    std::unique_ptr<Lock> lock_;
    bool watching_ = false;
};

}  // namespace vx

#pragma once
// The decoder-card scene cycle ("开启轮巡") as the main window starts and stops it: one cycle
// thread at most. A second start while one runs starts nothing; a stop asks the thread to
// end and returns at once (the thread frees itself when its current step is done), so the
// window's thread never waits for a thread that may be waiting for it.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <functional>

namespace vx::codecs {

class IpSceneCycle : public QObject {
    Q_OBJECT
public:
    using ThreadFactory = std::function<QThread*()>;
    // `stopThread` asks a thread the factory made to end (its stop flag).
    IpSceneCycle(ThreadFactory make, std::function<void(QThread*)> stopThread,
                 QObject* parent = nullptr);
    ~IpSceneCycle() override;  // asks the thread to end; it ends on its own

    // False when a cycle runs already (nothing started) or the factory gave none.
    bool start();
    void stop();
    // A thread runs (also one asked to stop that has not ended yet).
    bool running() const;

Q_SIGNALS:
    void runningChanged(bool running);

private:
    ThreadFactory make_;
    std::function<void(QThread*)> stopThread_;
    QPointer<QThread> thread_;
};

// What the operator is told when there is no decoder-card scene to cycle.
QString ipSceneCycleNoScenesText();
// What the status bar says when the tour that ran at the last exit cannot start again.
QString ipSceneCycleNotResumedText();
// The same, when no controller is connected: its scenes are not known.
QString ipSceneCycleNotResumedOfflineText();

}  // namespace vx::codecs

#pragma once
// Supervision of a TCP link to the controller: every fourth tick of a one-second timer the
// link is probed; after seven failed probes in a row the operator is asked to open the
// communication settings or to go on in demo mode (or, in editions that ask nothing, the
// supervision stops quietly). It does nothing offline, while the window is busy, or unless
// the controller is reached over TCP. A probe is an exchange of the device manager: the tick
// starts it and its outcome is taken when it comes, so the window never waits for it.

#include <QObject>
#include <QTimer>

namespace vx {

class ControllerConnection;
enum class PromptButton;

class LinkSupervision : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 1000;
    static constexpr int kTicksPerProbe = 4;
    static constexpr int kFailuresBeforeQuestion = 7;

    // Runs on `timer` (the window's link-check timer) or, without one, on a timer of its own.
    explicit LinkSupervision(ControllerConnection& connection, QTimer* timer = nullptr,
                             QObject* parent = nullptr);

    // Starts the timer when the settings select a TCP link to the controller.
    void startIfTcp();
    void stop() { timer_->stop(); }
    bool isRunning() const { return timer_->isActive(); }
    int failures() const { return failures_; }
    // A probe is out and its outcome not taken yet.
    bool probing() const { return probing_; }
    // The lost-link question is shown and not answered yet.
    bool asking() const { return asking_; }

    // The timer's handler.
    void tick();

private:
    bool tcpSelected() const;
    void probeDone(bool alive);
    void questionAnswered(PromptButton answer);

    ControllerConnection& connection_;
    QTimer* timer_;
    int ticks_ = 0;
    int failures_ = 0;
    bool probing_ = false;
    bool asking_ = false;  // the lost-link question is open
};

}  // namespace vx

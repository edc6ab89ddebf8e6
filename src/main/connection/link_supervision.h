#pragma once
// Supervision of a TCP link to the controller: every fourth tick of a one-second timer the
// link is probed; after seven failed probes in a row the operator is asked to open the
// communication settings or to go on in demo mode (or, in editions that ask nothing, the
// supervision stops quietly). A command of the queue the controller did not answer (or that
// could not leave) counts as a failed probe, one it answered as a good one, so the question
// comes at the seventh failure whatever the operator does. It does nothing offline, while a
// connection runs, or unless the controller is reached over TCP. A probe is an exchange of
// the device manager: the tick starts it and its outcome is taken when it comes, so the
// window never waits for it.

#include <QObject>
#include <QString>
#include <QTimer>

#include "foundation/device/send_queue.h"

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
    // A frame of the device manager's queue ended (see the class comment).
    void commandFinished(const QueuedFrameResult& result);

private:
    bool tcpSelected() const;
    bool supervising() const;
    void probeDone(bool alive);
    // One more failure; the question at the seventh in a row.
    void failed();
    void questionAnswered(PromptButton answer);
    // A command was answered while the question is open.
    void controllerAnswersAgain();

    ControllerConnection& connection_;
    QTimer* timer_;
    int ticks_ = 0;
    int failures_ = 0;
    bool probing_ = false;
    bool asking_ = false;  // the lost-link question is open
    QString questionText_;  // its text, to take it back
    bool stoppedQuietly_ = false;  // the edition asks nothing: stopped at the seventh failure
    bool droppedBehind_ = false;   // the last command ended dropped
};

}  // namespace vx

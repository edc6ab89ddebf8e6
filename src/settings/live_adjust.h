#pragma once
// The live adjustment of the dialogs that change the controller while the operator moves a
// control (test pattern brightness, input picture settings): each change restarts a 100 ms
// pause after which the current state is sent once; releasing the control sends at once.
// The dialogs send their opening values again on Cancel.

#include <QObject>
#include <QTimer>
#include <functional>

class QAbstractSlider;

namespace vx {

class LiveAdjust : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 100;

    LiveAdjust(std::function<void()> send, QObject* parent, int pauseMs = kPauseMs);

    // A value changed: the send waits for the pause (restarted by every further change).
    void changed();
    // The control was let go: what is pending is sent now.
    void released();
    // Sends what is pending now (OK and Cancel do before their own frames).
    void flush();
    // Drops what is pending (a full send of the same state follows).
    void cancel() { timer_.stop(); }
    bool pending() const { return timer_.isActive(); }
    // Ties a slider: value changes restart the pause, its release sends.
    void watch(QAbstractSlider* slider);

private:
    std::function<void()> send_;
    QTimer timer_;
};

}  // namespace vx

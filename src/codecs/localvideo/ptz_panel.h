#pragma once
// The camera control panel (eight direction buttons, zoom, focus and iris buttons, a speed
// bar) and the recorded-video playback panel (eight action buttons). They only report presses;
// where a command goes is the owner's business.
//
// Every press of a PTZ button is followed by its release, whatever happens while it is held:
// when the mouse release goes elsewhere (a box or another window opens and takes it, the
// console loses the focus) or the panel is hidden or turned off, the button comes up and the
// release is reported all the same. Only one button is held at a time.

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>

class QAbstractButton;
class QLabel;
class QSlider;

namespace vx::codecs {

class PtzPanel : public QWidget {
    Q_OBJECT
public:
    explicit PtzPanel(QWidget* parent = nullptr);

    // The speed bar's range (a camera's own range, or the default 1..8); the position stays
    // at the same share of the range.
    void setSpeedRange(int minSpeed, int maxSpeed);
    int speed() const;
    void setSpeed(int speed);
    int minSpeed() const;
    int maxSpeed() const;
    // The button of a tag 1..15 (tests); null otherwise.
    QAbstractButton* button(int tag) const;
    void retranslate();

    // The tag of the button held down (0: none).
    int heldTag() const { return held_; }
    // Ends a held press as its release would: the button comes up and released() is emitted.
    void endHold();

    // How often a press made with the mouse looks whether the mouse button is still down.
    static constexpr int kMouseWatchMs = 200;

Q_SIGNALS:
    void pressed(int tag);
    void released(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void startHold(int tag);
    void buttonReleased(int tag);

    std::array<QAbstractButton*, 15> buttons_{};
    int held_ = 0;
    QTimer mouseWatch_;
    QPointer<QWidget> watchedWindow_;
    QSlider* speed_ = nullptr;
    QLabel* speedLabel_ = nullptr;
    QLabel* speedValue_ = nullptr;
};

class PlaybackPanel : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackPanel(QWidget* parent = nullptr);
    // The button of an action 0..7; null otherwise.
    QAbstractButton* button(int action) const;
    void retranslate();

Q_SIGNALS:
    void actionClicked(int action);

private:
    std::array<QAbstractButton*, 8> buttons_{};
};

}  // namespace vx::codecs

#pragma once
// The camera control panel (eight direction buttons, zoom, focus and iris buttons, a speed
// bar) and the recorded-video playback panel (eight action buttons). They only report presses;
// where a command goes is the owner's business.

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

Q_SIGNALS:
    void pressed(int tag);
    void released(int tag);

private:
    std::array<QAbstractButton*, 15> buttons_{};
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

/*
 * Builds the two button panels from tables and turns their widget events into signals. A move
 * button's press runs through startHold, which records the tag in held_ and emits pressed(); the
 * hold ends in buttonReleased for an ordinary release, or in endHold when the mouse, the window,
 * or the panel's visibility or enabled state ends it. Both clear held_ before they emit
 * released(), so whichever comes second finds nothing to do. Playback buttons hold no state and
 * simply report clicks.
 */
#include "codecs/localvideo/ptz_panel.h"

#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_control.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace vx::codecs {
namespace {

struct ButtonDef {
    int tag;
    const char* object;
    const char* text;     // texts table name (the tool tip)
    const char* glyph;    // the button face
    int row, column;      // in the direction grid (rows 0..2) or the lens grid (rows 3..4)
};

// The tag picks the slot in buttons_ (tag - 1), so tags must be unique and within 1 to
// kPtzButtonCount; the order of entries is free. An empty glyph makes retranslate put the
// translated text on the button.
const ButtonDef kPtzButtons[kPtzButtonCount] = {
    {1, "cbt_leftup", "SLvPtzUpLeft", "\u2196", 0, 0},
    {2, "cbt_up", "SLvPtzUp", "\u2191", 0, 1},
    {3, "cbt_rightup", "SLvPtzUpRight", "\u2197", 0, 2},
    {4, "cbt_left", "SLvPtzLeft", "\u2190", 1, 0},
    {5, "cbt_right", "SLvPtzRight", "\u2192", 1, 2},
    {6, "cbt_leftdown", "SLvPtzDownLeft", "\u2199", 2, 0},
    {7, "cbt_down", "SLvPtzDown", "\u2193", 2, 1},
    {8, "cbt_rightdown", "SLvPtzDownRight", "\u2198", 2, 2},
    {9, "cbt_stop", "SLvPtzStop", "\u25A0", 1, 1},
    {10, "cbt_zoomOut", "SLvZoomOut", "", 3, 0},
    {11, "cbt_focusOut", "SLvFocusOut", "", 3, 1},
    {12, "cbt_irisOut", "SLvIrisOut", "", 3, 2},
    {13, "cbt_zoomIn", "SLvZoomIn", "", 4, 0},
    {14, "cbt_focusIn", "SLvFocusIn", "", 4, 1},
    {15, "cbt_irisIn", "SLvIrisIn", "", 4, 2},
};

struct PlaybackDef {
    int action;
    const char* object;
    const char* text;
};

// The action is the slot in buttons_ and also gives the grid cell, so the values must run from 0
// to 7 without repeats.
const PlaybackDef kPlaybackButtons[8] = {
    {0, "cxbtn_First", "SLvPbFirst"}, {1, "cxButton1", "SLvPb1"}, {2, "cxButton7", "SLvPb2"},
    {3, "cxButton2", "SLvPb3"},       {4, "cxButton3", "SLvPb4"}, {5, "cxButton4", "SLvPb5"},
    {6, "cxButton6", "SLvPb6"},       {7, "cxButton5", "SLvPb7"},
};

}  // namespace

PtzPanel::PtzPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PtzPanel"));
    auto* grid = new QGridLayout;
    grid->setSpacing(3);
    for (const ButtonDef& d : kPtzButtons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(d.object));
        b->setMinimumSize(34, 28);
        b->setAutoRepeat(false);
        const int tag = d.tag;
        // The stop button takes no hold: it reports its press but no release, and leaves held_
        // alone.
        if (tag == kPtzStopTag) {
            connect(b, &QToolButton::pressed, this, [this, tag] { Q_EMIT pressed(tag); });
        } else {
            connect(b, &QToolButton::pressed, this, [this, tag] { startHold(tag); });
            connect(b, &QToolButton::released, this, [this, tag] { buttonReleased(tag); });
        }
        grid->addWidget(b, d.row, d.column);
        buttons_[std::size_t(tag - 1)] = b;
    }
    // The stop button is there for the tag's sake; releasing a move stops it.
    buttons_[kPtzStopTag - 1]->hide();

    speed_ = new QSlider(Qt::Horizontal, this);
    speed_->setObjectName(QStringLiteral("ctbPTZSpeed"));
    speed_->setRange(kDevicePtzMinSpeed, kDevicePtzMaxSpeed);
    speed_->setValue(kDevicePtzMinSpeed);
    speed_->setTickPosition(QSlider::TicksBelow);
    speed_->setTickInterval(1);
    speed_->setPageStep(1);
    speedLabel_ = new QLabel(this);
    speedValue_ = new QLabel(this);
    speedValue_->setMinimumWidth(20);
    connect(speed_, &QSlider::valueChanged, speedValue_,
            [this](int v) { speedValue_->setNum(v); });
    // The slider got its value before the connection was made, so the label needs its first number
    // by hand.
    speedValue_->setNum(speed_->value());
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(speedLabel_);
    speedRow->addWidget(speed_, 1);
    speedRow->addWidget(speedValue_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(grid);
    outer->addLayout(speedRow);
    outer->addStretch(1);
    retranslate();

    // A press made with the mouse ends when the mouse button is up, wherever it went up.
    mouseWatch_.setInterval(kMouseWatchMs);
    connect(&mouseWatch_, &QTimer::timeout, this, [this] {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            endHold();
    });
}

// Ends another button's hold first, so its released() goes out before the new pressed() and held_
// names one button at a time.
void PtzPanel::startHold(int tag) {
    if (held_ != 0 && held_ != tag)
        endHold();
    held_ = tag;
    // The window's own events tell when a box blocks it or it loses the focus.
    if (QWidget* top = window(); top != watchedWindow_) {
        // The panel may sit in another window than at the last press. The filter stays installed
        // between holds, so a further press in the same window skips this.
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        top->installEventFilter(this);
    }
    // A press from the keyboard has no mouse button down and the watch would end it at the first
    // tick, so the watch starts for mouse presses only.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        mouseWatch_.start();
    // Sent last, with held_ set and the filter in place: if a slot opens a modal box, the blocked
    // window already finds a hold to end.
    Q_EMIT pressed(tag);
}

void PtzPanel::buttonReleased(int tag) {
    if (held_ != tag)
        return;  // ended already
    held_ = 0;
    mouseWatch_.stop();
    Q_EMIT released(tag);
}

void PtzPanel::endHold() {
    // The tag leaves held_ before anything is emitted, so an endHold triggered from a released()
    // slot sees 0 and returns without a second release.
    const int tag = std::exchange(held_, 0);
    mouseWatch_.stop();
    if (tag == 0)
        return;
    // Up without a signal of its own: the mouse release that comes later does nothing more.
    if (QAbstractButton* b = button(tag))
        b->setDown(false);
    Q_EMIT released(tag);
}

bool PtzPanel::eventFilter(QObject* watched, QEvent* event) {
    if (held_ != 0 && watched == watchedWindow_) {
        switch (event->type()) {
            case QEvent::WindowBlocked:
            case QEvent::WindowDeactivate:
            case QEvent::Hide:
                endHold();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Covers the panel being hidden while its window stays visible, which the window's event filter
// does not see.
void PtzPanel::hideEvent(QHideEvent* event) {
    endHold();
    QWidget::hideEvent(event);
}

void PtzPanel::changeEvent(QEvent* event) {
    // Disabling a parent widget ends the hold too, as Qt passes that change on to its children.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endHold();
    QWidget::changeEvent(event);
}

void PtzPanel::retranslate() {
    for (const ButtonDef& d : kPtzButtons) {
        QAbstractButton* b = buttons_[std::size_t(d.tag - 1)];
        const QString text = localVideoText(d.text);
        b->setToolTip(text);
        b->setText(*d.glyph ? QString::fromUtf8(d.glyph) : text);
    }
    speedLabel_->setText(localVideoText("SLvSpeed"));
}

void PtzPanel::setSpeedRange(int minSpeed, int maxSpeed) {
    if (maxSpeed < minSpeed)
        std::swap(minSpeed, maxSpeed);
    if (minSpeed == speed_->minimum() && maxSpeed == speed_->maximum())
        return;
    // Worked out before setRange, which would clamp the old value and lose its share of the range.
    // At 8 of 1..8, a change to 1..64 gives 64; setting the range first would leave the bar at 8.
    const int at = scaleSpeed(speed_->value(), speed_->minimum(), speed_->maximum(), minSpeed,
                              maxSpeed);
    speed_->setRange(minSpeed, maxSpeed);
    speed_->setValue(at);
}

int PtzPanel::speed() const {
    return speed_->value();
}

void PtzPanel::setSpeed(int speed) {
    speed_->setValue(speed);
}

int PtzPanel::minSpeed() const {
    return speed_->minimum();
}

int PtzPanel::maxSpeed() const {
    return speed_->maximum();
}

// Tag 0, the value of held_ when nothing is down, gives null like any other tag outside the table.
QAbstractButton* PtzPanel::button(int tag) const {
    return tag >= 1 && tag <= kPtzButtonCount ? buttons_[std::size_t(tag - 1)] : nullptr;
}

PlaybackPanel::PlaybackPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PlaybackPanel"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    for (const PlaybackDef& d : kPlaybackButtons) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(d.object));
        b->setMinimumSize(48, 26);
        const int action = d.action;
        connect(b, &QToolButton::clicked, this, [this, action] { Q_EMIT actionClicked(action); });
        // Four buttons to a row: action 5 lands in row 1, column 1.
        grid->addWidget(b, d.action / 4, d.action % 4);
        buttons_[std::size_t(d.action)] = b;
    }
    retranslate();
}

void PlaybackPanel::retranslate() {
    for (const PlaybackDef& d : kPlaybackButtons)
        buttons_[std::size_t(d.action)]->setText(localVideoText(d.text));
}

QAbstractButton* PlaybackPanel::button(int action) const {
    return action >= 0 && action < 8 ? buttons_[std::size_t(action)] : nullptr;
}

}  // namespace vx::codecs

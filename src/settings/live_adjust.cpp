/*
 * Collapses a burst of changes into one send: each change restarts a single-shot timer whose
 * timeout calls the callback, while release and flush stop that timer before sending, so a pending
 * timeout cannot send the same state again.
 */
#include "settings/live_adjust.h"

#include <QAbstractSlider>

namespace vx {

LiveAdjust::LiveAdjust(std::function<void()> send, QObject* parent, int pauseMs)
    : QObject(parent), send_(std::move(send)) {
    timer_.setSingleShot(true);
    timer_.setInterval(pauseMs);
    connect(&timer_, &QTimer::timeout, this, [this] { send_(); });
}

void LiveAdjust::changed() {
    timer_.start();
}

void LiveAdjust::released() {
    timer_.stop();
    send_();
}

void LiveAdjust::flush() {
    if (!timer_.isActive())
        return;
    timer_.stop();
    send_();
}

void LiveAdjust::watch(QAbstractSlider* slider) {
    connect(slider, &QAbstractSlider::valueChanged, this, [this] { changed(); });
    connect(slider, &QAbstractSlider::sliderReleased, this, [this] { released(); });
}

}  // namespace vx

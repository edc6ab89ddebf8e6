/*
 * Keeps the pane's state (colours, current picture, selection, loss text) in members and redraws
 * from them in paintEvent(). The setters only store a value and call update(), so several changes
 * in one turn of the event loop can share a repaint. Mouse presses and double clicks go out as
 * signals carrying the pane's index.
 */
#include "codecs/localvideo/video_pane.h"

#include <QMouseEvent>
#include <QPainter>

namespace vx::codecs {

VideoPane::VideoPane(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("VideoPane%1").arg(index + 1));
    // With this attribute Qt does not erase the widget before painting, so paintEvent() has to
    // cover it: the picture fills the inner area and the frame the outer ring.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void VideoPane::setSelected(bool on) {
    if (selected_ == on)
        return;
    selected_ = on;
    update();
}

void VideoPane::setColors(QColor background, QColor border) {
    background_ = background;
    border_ = border;
    update();
}

void VideoPane::showPicture(const QImage& picture) {
    picture_ = picture;
    ++pictureCount_;
    update();
}

void VideoPane::clearPicture() {
    picture_ = QImage();
    update();
}

void VideoPane::setLost(bool on, const QString& text) {
    if (lost_ == on && lostText_ == text)
        return;
    lost_ = on;
    lostText_ = on ? text : QString();
    update();
}

std::uintptr_t VideoPane::nativeHandle() {
    return static_cast<std::uintptr_t>(winId());
}

void VideoPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    if (picture_.isNull()) {
        p.fillRect(rect(), background_);
    } else {
        // Fast scaling: a live picture is replaced 25 times a second.
        p.drawImage(inner, picture_);
    }
    if (lost_) {
        // No live picture: dimmed, with the reason across it.
        p.fillRect(inner, QColor(0, 0, 0, 160));
        p.setPen(QColor(0xFF, 0x60, 0x60));
        p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, lostText_);
    }
    p.setPen(selected_ ? QColor(Qt::green) : border_);
    // A 1-pixel outline reaches one pixel past the rectangle's size, hence the -1: in a 16x16 pane
    // the frame runs from pixel 0 to pixel 15.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (selected_)
        p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void VideoPane::mousePressEvent(QMouseEvent* event) {
    Q_EMIT clicked(index_);
    QWidget::mousePressEvent(event);
}

void VideoPane::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_EMIT doubleClicked(index_);
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace vx::codecs

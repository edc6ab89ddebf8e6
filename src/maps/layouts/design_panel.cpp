/*
 * Draws a bordered panel around an inner surface for video and handles selection, maximising and
 * the context menu. A frame dragger filters the panel's mouse events before the handlers here see
 * them. Move and resize events keep the restore bounds up to date while the panel is not
 * maximised, and every resize or change of border width places the surface again.
 */
#include "maps/layouts/design_panel.h"

#include "maps/design_frame.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace vx::maps {

DesignPanel::DesignPanel(QWidget* parent)
    : QWidget(parent), surface_(new QWidget(this)), dragger_(new FrameDragger(this, QSize(12, 12))) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    surface_->setObjectName(QStringLiteral("VideoSurface"));
    surface_->setEnabled(false);
    // Presses over the video go to the panel, so selecting, dragging and the menu work there too.
    surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = surface_->palette();
    p.setColor(QPalette::WindowText, Qt::green);
    surface_->setPalette(p);
    placeSurface();
}

void DesignPanel::setBorderColor(const QColor& color) {
    borderColor_ = color;
    update();
}

void DesignPanel::setBorderWidth(int width) {
    borderWidth_ = width;
    placeSurface();
    update();
}

void DesignPanel::setDesignFlag(bool on) {
    design_ = on;
    dragger_->setEnabled(on);
    // The dragger sets the cursor as the pointer moves; once disabled it no longer corrects it, so
    // a resize arrow would stay.
    if (!on)
        unsetCursor();
}

void DesignPanel::setTranslucent(bool on) {
    translucent_ = on;
    update();
}

// Insets the surface by the border on every side: a 200 x 100 panel with border 3 gets a 194 x 94
// surface. A panel smaller than its two borders gets size 0, not a negative one.
void DesignPanel::placeSurface() {
    surface_->setGeometry(borderWidth_, borderWidth_, std::max(width() - 2 * borderWidth_, 0),
                          std::max(height() - 2 * borderWidth_, 0));
}

void DesignPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor face = palette().color(QPalette::Button);
    if (translucent_)
        face.setAlpha(128);
    painter.fillRect(rect(), face);
    QPen pen(borderColor_);
    pen.setWidth(borderWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const int half = borderWidth_ / 2;
    painter.drawRect(rect().adjusted(half, half, -half - (borderWidth_ % 2 ? 0 : 1),
                                     -half - (borderWidth_ % 2 ? 0 : 1)));
}

void DesignPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!maximized_)
        restore_ = geometry();
    placeSurface();
}

void DesignPanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!maximized_)
        restore_.moveTopLeft(pos());
}

std::uintptr_t DesignPanel::playWindow() {
    // winId() creates the native window, so it must come before bringToFront(), which needs the
    // panel's window handle to raise it.
    const auto id = std::uintptr_t(surface_->winId());
    bringToFront();
    return id;
}

void DesignPanel::bringToFront() {
    raise();
    // raise() leaves the native window where it is when the panel is last among its
    // siblings already, although native siblings made later lie above it.
    if (QWindow* window = windowHandle())
        window->raise();
}

void DesignPanel::toggleMaximize() {
    if (maximized_) {
        maximized_ = false;
        setGeometry(restore_);
        return;
    }
    // The bounds are saved and the flag set before setGeometry(), because the resulting move and
    // resize events would otherwise store the maximised bounds as the ones to restore.
    restore_ = geometry();
    maximized_ = true;
    if (QWidget* p = parentWidget()) {
        setGeometry(borderWidth_, borderWidth_, p->width() - 2 * borderWidth_,
                    p->height() - 2 * borderWidth_);
    }
    bringToFront();
}

void DesignPanel::showPopup() {
    if (!menu_)
        return;
    // Written at each popup, so a menu given to several panels names the one it was opened on.
    menu_->setProperty("vxPanel", QVariant::fromValue<QObject*>(this));
    menu_->popup(QCursor::pos());
}

void DesignPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT selected(this, itemIndex_);
    QWidget::mousePressEvent(event);
    // The menu opens on the press when the panel is fixed and on the release in design mode, so
    // one right click shows it once.
    if (event->button() == Qt::RightButton && !design_)
        showPopup();
}

void DesignPanel::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && design_)
        showPopup();
}

void DesignPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        toggleMaximize();
    // QWidget passes a double click on to mousePressEvent(), so a left double click also emits
    // selected() again, after the size has changed.
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace vx::maps

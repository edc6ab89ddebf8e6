/*
 * Lets the mouse move and resize a widget from outside, through an event filter. A press fixes the
 * hit region, the global pointer position and the starting bounds; each later move computes new
 * bounds from those three, not from the previous step, so rounding or clamping does not add up.
 * Without a drag, moves only choose the cursor shape. The geometry is worked out in two plain
 * functions that know nothing of widgets or events.
 */
#include "maps/design_frame.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

namespace vx::maps {

// The corner tests must come first, because an edge test looks at one coordinate only: (2, 2)
// would also pass as Left. For a width of 100 the left band is x 0..4 and the right band x 96..99.
HitRegion hitRegion(int x, int y, int w, int h) {
    if (x <= 4 && y <= 4)
        return HitRegion::TopLeft;
    if (x > w - 5 && y <= 4)
        return HitRegion::TopRight;
    if (x > w - 5 && y > h - 5)
        return HitRegion::BottomRight;
    if (x < 5 && y > h - 5)
        return HitRegion::BottomLeft;
    if (x <= 4)
        return HitRegion::Left;
    if (y <= 4)
        return HitRegion::Top;
    if (x > w - 5)
        return HitRegion::Right;
    if (y > h - 5)
        return HitRegion::Bottom;
    return HitRegion::Body;
}

// Works on outer edges, with right as left + width, because QRect::right() is one less. Each
// moving side is clamped against the opposite side, which stays put. With left 10, width 100 and a
// minimum of 12, dragging the left edge by 95 gives min(105, 110 - 12) = 98, so the width stops at
// 12. The body is only shifted and ignores minSize.
QRect dragBounds(HitRegion region, const QRect& start, QPoint delta, QSize minSize) {
    if (region == HitRegion::Body)
        return start.translated(delta);
    int left = start.left();
    int top = start.top();
    int right = start.left() + start.width();
    int bottom = start.top() + start.height();
    const bool moveLeft = region == HitRegion::Left || region == HitRegion::TopLeft ||
                          region == HitRegion::BottomLeft;
    const bool moveRight = region == HitRegion::Right || region == HitRegion::TopRight ||
                           region == HitRegion::BottomRight;
    const bool moveTop = region == HitRegion::Top || region == HitRegion::TopLeft ||
                         region == HitRegion::TopRight;
    const bool moveBottom = region == HitRegion::Bottom || region == HitRegion::BottomLeft ||
                            region == HitRegion::BottomRight;
    if (moveLeft)
        left = std::min(left + delta.x(), right - minSize.width());
    if (moveRight)
        right = std::max(right + delta.x(), left + minSize.width());
    if (moveTop)
        top = std::min(top + delta.y(), bottom - minSize.height());
    if (moveBottom)
        bottom = std::max(bottom + delta.y(), top + minSize.height());
    return QRect(left, top, right - left, bottom - top);
}

namespace {

Qt::CursorShape cursorOf(HitRegion region) {
    switch (region) {
        case HitRegion::TopLeft:
        case HitRegion::BottomRight:
            return Qt::SizeFDiagCursor;
        case HitRegion::TopRight:
        case HitRegion::BottomLeft:
            return Qt::SizeBDiagCursor;
        case HitRegion::Left:
        case HitRegion::Right:
            return Qt::SizeHorCursor;
        case HitRegion::Top:
        case HitRegion::Bottom:
            return Qt::SizeVerCursor;
        case HitRegion::Body:
            break;
    }
    return Qt::SizeAllCursor;
}

}  // namespace

// Without mouse tracking Qt delivers moves only while a button is held, and the cursor could not
// follow the hovered region.
FrameDragger::FrameDragger(QWidget* control, QSize minSize)
    : QObject(control), control_(control), minSize_(minSize) {
    control_->setMouseTracking(true);
    control_->installEventFilter(this);
}

// Returning false lets the control handle the event as well. Only moves during a drag, and the
// release after a drag that changed the bounds, are kept from it.
bool FrameDragger::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_ || !enabled_)
        return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            const QPoint p = e->position().toPoint();
            region_ = hitRegion(p.x(), p.y(), control_->width(), control_->height());
            // Kept in global coordinates, since positions relative to the control shift as soon as
            // the drag moves it.
            pressGlobal_ = e->globalPosition().toPoint();
            startBounds_ = control_->geometry();
            dragging_ = true;
            return false;  // the control still sees the press (selection)
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (!dragging_) {
                const QPoint p = e->position().toPoint();
                control_->setCursor(cursorOf(hitRegion(p.x(), p.y(), control_->width(), control_->height())));
                return false;
            }
            // Ends a drag whose release was not seen here, for instance because the dragger was
            // disabled in between; otherwise the control would follow a pointer with no button
            // held.
            if (!(e->buttons() & Qt::LeftButton)) {
                dragging_ = false;
                return false;
            }
            const QPoint delta = e->globalPosition().toPoint() - pressGlobal_;
            const QRect bounds = dragBounds(region_, startBounds_, delta, minSize_);
            if (bounds != control_->geometry())
                control_->setGeometry(bounds);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The final geometry decides, so a drag brought back to its starting bounds also
            // counts as a click.
            if (e->button() == Qt::LeftButton && dragging_) {
                dragging_ = false;
                // A press and release in place is a click of the body: let it through.
                return control_->geometry() != startBounds_;
            }
            return false;
        }
        default:
            break;
    }
    return false;
}

}  // namespace vx::maps

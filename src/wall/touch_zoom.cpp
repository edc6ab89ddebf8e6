/*
 * Turns touch events into mouse calls or pinch gestures. touchEvent counts the fingers still down
 * and moves through the phases; a pinch goes to doGesture, which compares the finger distance with
 * the last one used. Over a window it resizes at once and blocks further window steps until tick
 * lifts the block; over the bare wall it only notes a direction, and tick does the zoom. The last
 * distance and the block are shared by all canvases.
 */
#include "wall/touch_zoom.h"

#include "foundation/delphi/rounding.h"
#include "wall/hit_test.h"
#include "wall/wnd_mgr.h"
#include "wall/wnd_operations.h"

#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>
#include <QTouchEvent>
#include <cmath>

namespace vx {
namespace {

// Shared by all canvases: a window pinch on one canvas blocks window pinches on every canvas
// until that canvas's next gesture tick.
int g_lastDistance = 0;
bool g_windowPinch = false;
// Only the canvas that set the block may lift it, in tick or in its destructor.
const TouchZoom* g_pinchOwner = nullptr;

KeyMods modsOf(const QInputEvent* e) {
    const auto m = e->modifiers();
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier),
            m.testFlag(Qt::ShiftModifier)};
}

}  // namespace

TouchZoom::TouchZoom(WndMgr& canvas) : c_(canvas) {
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &TouchZoom::tick);
}

TouchZoom::~TouchZoom() {
    // Without this, a canvas destroyed during a pinch would leave the block set, and no canvas
    // could resize a window by touch again.
    if (g_pinchOwner == this) {
        g_windowPinch = false;
        g_pinchOwner = nullptr;
    }
}

void TouchZoom::touchEvent(QTouchEvent* event) {
    QList<QPointF> down;
    for (const QEventPoint& p : event->points()) {
        // A lifted finger is still listed in the event that reports it, so it has to be left out
        // for a pinch to end.
        if (p.state() != QEventPoint::Released)
            down.push_back(p.position());
    }
    const KeyMods mods = modsOf(event);
    const bool ended = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
    auto gesture = [&](GesturePhase phase) {
        TouchGesture g;
        g.phase = phase;
        if (down.size() >= 2) {
            g.distance = static_cast<int>(delphiRound(QLineF(down[0], down[1]).length()));
            g.location = ((down[0] + down[1]) / 2).toPoint();
            lastPoint_ = g.location;
        } else {
            // At the end of a pinch there is no pair left to measure, so the last distance and
            // midpoint stand in.
            g.distance = g_lastDistance;
            g.location = lastPoint_;
        }
        doGesture(g);
    };

    if (down.size() >= 2) {
        // The first finger has already pressed the left button; that press is dropped so the pinch
        // does not go on as a drag.
        if (phase_ == Phase::Mouse)
            c_.cancelInteraction();
        hasLastTap_ = false;  // a pinch is no tap
        if (phase_ != Phase::Pinch) {
            phase_ = Phase::Pinch;
            gesture(GesturePhase::Begin);
        } else {
            gesture(GesturePhase::Update);
        }
    } else if (phase_ == Phase::Pinch) {
        gesture(GesturePhase::End);
        // The finger that stays down must not start a press or drag; only when all fingers are up
        // does the phase return to None.
        phase_ = Phase::Finished;
    } else if (down.size() == 1) {
        const QPoint pos = down[0].toPoint();
        if (phase_ == Phase::None && event->type() == QEvent::TouchBegin) {
            phase_ = Phase::Mouse;
            lastPoint_ = pos;
            fingerDown(pos, mods, event->timestamp());
        } else if (phase_ == Phase::Mouse) {
            lastPoint_ = pos;
            c_.interaction_.mouseMove(mods, pos);
        }
    }
    if (ended || down.isEmpty()) {
        if (phase_ == Phase::Mouse) {
            if (event->type() == QEvent::TouchCancel)
                c_.cancelInteraction();
            else
                c_.interaction_.mouseUp(Qt::LeftButton, mods, lastPoint_);
        }
        phase_ = Phase::None;
    }
    event->accept();
}

void TouchZoom::fingerDown(QPoint pos, KeyMods mods, quint64 timestamp) {
    c_.setFocus(Qt::MouseFocusReason);
    const auto* hints = QGuiApplication::styleHints();
    const bool second = hasLastTap_ &&
                        timestamp - lastTapTime_ < quint64(hints->mouseDoubleClickInterval()) &&
                        (pos - lastTapPos_).manhattanLength() <= hints->touchDoubleTapDistance();
    // A double-click uses up the remembered tap, so a third quick tap is a first tap again.
    hasLastTap_ = !second;
    lastTapTime_ = timestamp;
    lastTapPos_ = pos;
    // As with the mouse, the second press of a double-click starts nothing of its own.
    if (second)
        c_.interaction_.doubleClick(mods, pos);
    else
        c_.interaction_.mouseDown(Qt::LeftButton, mods, pos);
}

void TouchZoom::doGesture(const TouchGesture& g) {
    Q_EMIT c_.touchGesture(g);
    const WndHitInfo hit = c_.gestureHitTest(g.location.x(), g.location.y());
    const bool edge = g.phase == GesturePhase::Begin || g.phase == GesturePhase::End;
    if (hit.hitType == WndHitType::htClient && !g_windowPinch) {
        if (edge) {
            g_lastDistance = g.distance;
            return;
        }
        if (g.distance < 1)
            return;
        bool allow = true;
        if (c_.owner())
            c_.owner()->beforeWndZoom(&c_, allow);
        if (!allow)
            return;
        g_windowPinch = true;
        g_pinchOwner = this;
        WndObj* wnd = hit.wnd;
        // Updates that arrive while the block is set leave the last distance alone, so their
        // movement is not lost: after a step at 210, updates at 215 and 230 are skipped, and 240
        // after the tick gives a delta of 30.
        const int delta = g.distance - g_lastDistance;
        const Rect old = wnd->wndRect;
        wnd->wndRect = pinchedRect(old, delta);
        c_.redraw();
        c_.emitWndResize(wnd, old, wnd->wndRect);
        pinched_ = wnd;
        timer_.start();
        g_lastDistance = g.distance;
    } else if (hit.hitType == WndHitType::htScreen) {
        if (edge) {
            g_lastDistance = g.distance;
            return;
        }
        if (g.distance < 1)
            return;
        zoomPending_ = true;
        zoomIn_ = g.distance > g_lastDistance;
        // Each update restarts the interval, so the zoom comes once the updates pause, in the
        // direction of the latest one.
        timer_.start();
        g_lastDistance = g.distance;
    }
}

void TouchZoom::tick() {
    timer_.stop();
    if (zoomPending_) {
        zoomPending_ = false;
        const double rate = c_.dispRate();
        // Dividing by the same factor makes a step out undo a step in: 1.0 to 1.1 and back to 1.0.
        c_.setDispRate(zoomIn_ ? rate * 1.1 : rate / 1.1);
    } else if (g_windowPinch && g_pinchOwner == this) {
        g_windowPinch = false;
        g_pinchOwner = nullptr;
        WndObj* wnd = pinched_;
        // Cleared before the signal, so a handler that deletes the window leaves no pointer to it
        // here.
        pinched_ = nullptr;
        if (wnd)
            Q_EMIT c_.wndZoom(wnd);
    }
    timer_.start();
}

// pinched_ is a plain pointer kept until a later tick; a window deleted before then must be passed
// here, or tick would signal a dangling pointer.
void TouchZoom::forget(const VXObj* obj) {
    if (obj == pinched_)
        pinched_ = nullptr;
}

}  // namespace vx

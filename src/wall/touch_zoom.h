#pragma once
// Touch input of a wall canvas: one finger acts as the left mouse button (a second tap soon
// after the first, close to it, is a double-click); two fingers make a zoom gesture that
// resizes the window under them or zooms the canvas, at most one step per 200 ms.

#include "wall/wall_items.h"
#include "wall/wall_types.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

class QTouchEvent;

namespace vx {

class WndMgr;

enum class GesturePhase { Begin, Update, End };

// A two-finger zoom gesture in client coordinates.
struct TouchGesture {
    GesturePhase phase = GesturePhase::Begin;
    int distance = 0;  // between the two fingers, pixels
    QPoint location;   // midpoint
};

class TouchZoom : public QObject {
    Q_OBJECT
public:
    explicit TouchZoom(WndMgr& canvas);
    ~TouchZoom() override;

    // Handles a touch event of the canvas.
    void touchEvent(QTouchEvent* event);
    // The canvas's handler of a zoom gesture.
    void doGesture(const TouchGesture& gesture);
    void forget(const VXObj* obj);
    // At most one step of a gesture per interval (200 ms); a running interval starts again.
    void setStepInterval(int ms) { timer_.setInterval(ms); }

private:
    void tick();
    // A one-finger press: the second tap of a double tap, or a left button press.
    void fingerDown(QPoint pos, KeyMods mods, quint64 timestamp);

    enum class Phase { None, Mouse, Pinch, Finished };

    WndMgr& c_;
    Phase phase_ = Phase::None;
    QPoint lastPoint_;
    bool hasLastTap_ = false;  // a press that a second tap may turn into a double-click
    quint64 lastTapTime_ = 0;
    QPoint lastTapPos_;
    bool zoomPending_ = false;
    bool zoomIn_ = false;
    WndObj* pinched_ = nullptr;
    QTimer timer_;
};

}  // namespace vx

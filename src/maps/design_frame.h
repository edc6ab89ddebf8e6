#pragma once
// Moving and resizing a control with the mouse, as the map's design buttons and the layout
// panels do it: a 5-pixel band along the edges resizes, 5 × 5 corner squares resize two
// edges at once, and the body moves the control.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace vx::maps {

enum class HitRegion {
    TopLeft,
    TopRight,
    BottomRight,
    BottomLeft,
    Left,
    Top,
    Right,
    Bottom,
    Body,  // moves the control
};

// The region of client point (x, y) of a control of size (w, h), tested corner squares
// first, then the edges, then the body.
HitRegion hitRegion(int x, int y, int w, int h);

// The control's bounds after the pointer moved by `delta` since the drag began at `start`:
// the body moves it, an edge or corner moves that side. A side never passes the opposite one
// closer than `minSize` allows.
QRect dragBounds(HitRegion region, const QRect& start, QPoint delta, QSize minSize);

// Gives a control the dragging and edge-resizing above while enabled. `changed` runs after
// every move or size change the drag makes.
class FrameDragger : public QObject {
    Q_OBJECT
public:
    FrameDragger(QWidget* control, QSize minSize);

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    QSize minSize_;
    bool enabled_ = true;
    bool dragging_ = false;
    HitRegion region_ = HitRegion::Body;
    QPoint pressGlobal_;
    QRect startBounds_;
};

}  // namespace vx::maps

#pragma once
// The drag of an input thumbnail onto the wall, as a small state machine over main-window
// client coordinates: a left press arms it, a move of more than 20 pixels to the right (and
// less up or down than right) starts the drag and shows the floating preview picture, a move
// of more than 20 pixels up or down first is a scroll and ends it; while dragging the
// picture follows the cursor, centred on it and kept inside the client area; the release
// of a drag drops the input at the cursor.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

namespace vx {

class ThumbnailDrag {
public:
    enum class State { Idle, Pressed, Dragging };

    // Pixels a move must exceed to start a drag or to count as a scroll.
    static constexpr int kStartDistance = 20;

    State state() const { return state_; }

    // A left press on a thumbnail at a client point.
    void press(QPoint clientPos);
    // A move: the top-left corner of the floating picture when it is to be shown or moved,
    // nullopt when it stays as it is.
    std::optional<QPoint> move(QPoint clientPos, QSize pictureSize, const QRect& clientArea);
    // The release: true when a drag ends here (the input is to be dropped at the point).
    bool release();

private:
    State state_ = State::Idle;
    QPoint start_;
};

// The floating picture centred on the cursor and kept inside the client area.
QPoint followingPosition(QPoint cursor, QSize pictureSize, const QRect& clientArea);

}  // namespace vx

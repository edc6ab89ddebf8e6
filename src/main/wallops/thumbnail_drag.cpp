/*
 * Works out, from cursor positions alone, when a thumbnail drag starts and where its floating
 * picture goes; the caller does the drawing and the dropping.
 */
#include "main/wallops/thumbnail_drag.h"

#include <algorithm>
#include <cstdlib>

namespace vx {

namespace {

// The high edge wins: with size 100 in 0 to 800, cursor 10 gives 0 and cursor 790 gives 700, while
// size 900 gives -100.
int follow(int cursor, int size, int low, int high) {
    const int pos = std::max(low, cursor - size / 2);
    return pos + size > high ? high - size : pos;
}

}  // namespace

QPoint followingPosition(QPoint cursor, QSize pictureSize, const QRect& clientArea) {
    // QRect's right() is one short of the edge.
    return {follow(cursor.x(), pictureSize.width(), clientArea.left(),
                   clientArea.left() + clientArea.width()),
            follow(cursor.y(), pictureSize.height(), clientArea.top(),
                   clientArea.top() + clientArea.height())};
}

void ThumbnailDrag::press(QPoint clientPos) {
    state_ = State::Pressed;
    start_ = clientPos;
}

std::optional<QPoint> ThumbnailDrag::move(QPoint clientPos, QSize pictureSize,
                                          const QRect& clientArea) {
    switch (state_) {
        case State::Pressed: {
            // dx keeps its sign, so a move to the left never starts a drag; 25 right and 25 down
            // counts as a scroll.
            const int dx = clientPos.x() - start_.x();
            const int dy = std::abs(clientPos.y() - start_.y());
            if (dx > kStartDistance && dy < dx) {
                state_ = State::Dragging;
                // This first position is not kept inside the area; the next move's is.
                return QPoint(clientPos.x(), clientPos.y() - pictureSize.height() / 2);
            }
            if (dy > kStartDistance)
                state_ = State::Idle;
            return std::nullopt;
        }
        case State::Dragging:
            return followingPosition(clientPos, pictureSize, clientArea);
        case State::Idle:
            break;
    }
    return std::nullopt;
}

bool ThumbnailDrag::release() {
    const bool dropping = state_ == State::Dragging;
    state_ = State::Idle;
    return dropping;
}

}  // namespace vx

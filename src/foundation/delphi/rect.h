#pragma once
// Left-top-right-bottom rectangle as stored files and older consoles use it: width = right - left, a point is inside
// when left <= x < right and top <= y < bottom. QRect's right() is left + width - 1, so
// models keep this type and convert only at the widget edge.

#include <QPoint>
#include <QRect>
#include <algorithm>

namespace vx {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    static constexpr Rect fromSize(int l, int t, int w, int h) { return {l, t, l + w, t + h}; }

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    // IsRectEmpty: no area.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    // PtInRect.
    constexpr bool contains(int x, int y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    constexpr bool contains(QPoint p) const { return contains(p.x(), p.y()); }
    constexpr bool contains(const Rect& r) const {
        return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }
    // IntersectRect: the common part, or all zeros when there is none.
    constexpr Rect intersected(const Rect& o) const {
        Rect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom));
        return r.isEmpty() ? Rect() : r;
    }
    constexpr bool intersects(const Rect& o) const { return !intersected(o).isEmpty(); }
    // UnionRect: an empty rectangle does not count.
    constexpr Rect united(const Rect& o) const {
        if (isEmpty())
            return o.isEmpty() ? Rect() : o;
        if (o.isEmpty())
            return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    // OffsetRect.
    constexpr Rect translated(int dx, int dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    // Left/top smaller than right/bottom, as a window drawn up or to the left needs.
    constexpr Rect normalized() const {
        return {std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
    }

    QRect toQRect() const { return QRect(left, top, width(), height()); }
    static Rect fromQRect(const QRect& r) { return fromSize(r.x(), r.y(), r.width(), r.height()); }

    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace vx

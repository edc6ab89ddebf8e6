/*
 * Computes the rectangles a window may take on the wall, returning new values and storing nothing
 * in the model. Fitting follows one of two paths: an LED wall snaps the edges to parts of the
 * screens that hold the corners, while a grid wall fits x and y separately by one shared axis
 * rule. Moving and resizing add the mouse distance to a saved rectangle and pass the edges through
 * snapX and snapY. Ratio correction and pinching need no model.
 */
#include "wall/wnd_operations.h"

#include "foundation/delphi/rounding.h"
#include "wall/snapping.h"
#include "wall/wall_geometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vx {
namespace {

// Half-open range in wall units: hi is the first unit past the end, so the last covered unit is hi
// - 1.
struct Span {
    int lo;
    int hi;
};

// One axis of the grid fit.
Span fitGridAxis(Span s, int size, int spacing, int count, int sub, int full, int gridSize) {
    // Finds the cells of the first and last covered unit, then tightens both ends to parts of a
    // cell. With size 100, spacing 10, sub 2 and several cells, 170..180 lies in cell 1 (110..210)
    // and becomes 160..210.
    const int pitch = size + spacing;
    if (pitch <= 0 || sub < 1)
        return s;
    const int c = std::max(s.lo / pitch, 0);
    Span out;
    // A start in the gap behind cell c moves on to the next cell. The first loop below keeps that
    // result, since no part of cell c reaches into the gap.
    out.lo = spacing > 0 && s.lo >= (c + 1) * pitch - spacing ? (c + 1) * pitch : c * pitch;
    const int e = (s.hi - 1) / pitch;
    out.hi = e < count - 1 ? (e + 1) * pitch - spacing : full;
    // When the wall's full size differs from the regular grid, a span reaching its end keeps whole
    // cells, because the parts below are measured from regular cell edges.
    if (out.hi == full && full != gridSize)
        return out;
    for (int k = 1; k <= sub; ++k) {
        if (s.lo < c * pitch + k * size / sub) {
            out.lo = c * pitch + (k - 1) * size / sub;
            break;
        }
    }
    const int f = std::min(count - 1, e);
    const int end = (f + 1) * pitch - spacing;
    for (int k = 1; k <= sub; ++k) {
        // Parts are counted back from the cell's end, so a span that ends in the gap behind the
        // cell matches at k = 1 and stops at the cell's edge.
        if (s.hi - 1 >= end - k * size / sub) {
            out.hi = end - (k - 1) * size / sub;
            break;
        }
    }
    return out;
}

// Sub-division bounds of an LED screen along one axis.
int subStart(int origin, int length, int n, int k) {
    // Each bound is floored from the exact product, so rounding does not add up: 100 in 3 parts
    // starts at 0, 33 and 66.
    return origin + static_cast<int>(std::floor(static_cast<double>(length) / n * k));
}

// Start of the part holding v. A value already on a bound stays, and one outside the screen comes
// back unchanged.
int snapDown(int v, int origin, int length, int n) {
    for (int k = 0; k < n; ++k) {
        const int a = subStart(origin, length, n, k);
        const int b = subStart(origin, length, n, k + 1);
        if (a <= v && v < b)
            return a;
    }
    return v;
}

// Mirror of snapDown for right and bottom edges: the part excludes its start and includes its end,
// so an edge already on a bound does not grow by another part.
int snapUp(int v, int origin, int length, int n) {
    for (int k = 0; k < n; ++k) {
        const int a = subStart(origin, length, n, k);
        const int b = subStart(origin, length, n, k + 1);
        if (a < v && v <= b)
            return b;
    }
    return v;
}

Rect fitLED(const WallModel& model, Rect r) {
    const WallGeometry geo(model);
    const int n = model.shape.subColCount;
    const int m = model.shape.subRowCount;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, model.shape.fullWidth);
    r.bottom = std::min(r.bottom, model.shape.fullHeight);
    auto holding = [&](int x, int y) -> std::optional<Rect> {
        for (int i = 0; i < model.getLEDCount(); ++i) {
            const Rect e = geo.getLEDScreenRect(i);
            if (e.contains(x, y))
                return e;
        }
        return std::nullopt;
    };
    bool doneL = false, doneT = false, doneR = false, doneB = false;
    // The lookups below use these unsnapped corners; reading r instead would test points that an
    // earlier snap had moved.
    const Rect start = r;
    // Two opposite corners settle all four edges when each lies on a screen. The other corners
    // only fill in edges still open, and an edge that no corner settles keeps its clamped value.
    if (auto e = holding(start.left, start.top)) {
        r.left = snapDown(start.left, e->left, e->width(), n);
        r.top = snapDown(start.top, e->top, e->height(), m);
        doneL = doneT = true;
    }
    if (auto e = holding(start.right, start.bottom)) {
        r.right = snapUp(start.right, e->left, e->width(), n);
        r.bottom = snapUp(start.bottom, e->top, e->height(), m);
        doneR = doneB = true;
    }
    if (!doneL || !doneB) {
        if (auto e = holding(start.left, start.bottom)) {
            if (!doneL)
                r.left = snapDown(start.left, e->left, e->width(), n);
            if (!doneB)
                r.bottom = snapUp(start.bottom, e->top, e->height(), m);
        }
    }
    if (!doneR || !doneT) {
        if (auto e = holding(start.right, start.top)) {
            if (!doneR)
                r.right = snapUp(start.right, e->left, e->width(), n);
            if (!doneT)
                r.top = snapDown(start.top, e->top, e->height(), m);
        }
    }
    return r;
}

}  // namespace

Rect ratioCorrected(const Rect& r, int ratio, const Rect& current) {
    double tw = 0, th = 0;
    switch (ratio) {
        case 1:
            tw = 4, th = 3;
            break;
        case 2:
            tw = 16, th = 9;
            break;
        case 3:
            tw = 16, th = 10;
            break;
        case 4:
            tw = current.width(), th = current.height();
            break;
        default:
            return r;
    }
    if (tw <= 0 || th <= 0)
        return r;
    const double w = r.width();
    const double h = r.height();
    Rect out = r;
    // Cross-multiplied comparison of the proportions: here r is too wide. For 4:3, 1000 x 600
    // gives 2400 < 3000, so 100 goes from each side and 800 x 600 remains.
    if (h * tw < w * th) {
        const int p = delphiRoundInt((w - h * tw / th) / 2);
        out.left += p;
        out.right -= p;
    } else if (w * th < h * tw) {
        const int q = delphiRoundInt((h - w * th / tw) / 2);
        out.top += q;
        out.bottom -= q;
    }
    return out;
}

Rect fitWndRect(const WallModel& model, const Rect& wndRect, bool single) {
    Rect r = wndRect;
    if (single) {
        // One unit at the top-left corner is enough, as the fitting below grows it outward.
        r.right = r.left + 1;
        r.bottom = r.top + 1;
    }
    if (model.ledWallMode)
        return fitLED(model, r);
    const WallShape& s = model.shape;
    const Span x = fitGridAxis({r.left, r.right}, s.combWidth, s.combSpcW, s.colCount,
                               s.subColCount, s.fullWidth, s.gridWidth());
    const Span y = fitGridAxis({r.top, r.bottom}, s.combHeight, s.combSpcH, s.rowCount,
                               s.subRowCount, s.fullHeight, s.gridHeight());
    return {x.lo, y.lo, x.hi, y.hi};
}

Rect maximizeRect(const WallModel& model) {
    const QSize e = WallGeometry(model).getWallExtent();
    const int h = e.height() - (model.shape.bottomMonitor ? model.shape.combHeight : 0);
    return {0, 0, e.width(), h};
}

Rect movedWndRect(const WallModel& model, const WndObj& wnd, const Rect& saved, QPoint d,
                  KeyMods mods) {
    Rect r = saved.translated(d.x(), d.y());
    // Both edges are snapped, but a single offset per axis shifts the whole rectangle, so the size
    // never changes.
    const int dx = snapSpanOffset(r.left, r.right, snapX(model, &wnd, r.left, mods),
                                  snapX(model, &wnd, r.right, mods));
    const int dy = snapSpanOffset(r.top, r.bottom, snapY(model, &wnd, r.top, mods),
                                  snapY(model, &wnd, r.bottom, mods));
    return r.translated(dx, dy);
}

Rect resizedWndRect(const WallModel& model, const WndObj& wnd, const Rect& saved, int edge,
                    QPoint d, KeyMods mods) {
    // Edges that are not dragged come from the present rectangle; dragged ones are worked out from
    // the saved one, so earlier steps do not add to the distance.
    Rect r = wnd.wndRect;
    const int w0 = r.width();
    const int h0 = r.height();
    int ratio = wnd.ratio;
    double k = 0;
    switch (ratio) {
        case 1:
            k = 3.0 / 4.0;
            break;
        case 2:
            k = 9.0 / 16.0;
            break;
        case 3:
            k = 10.0 / 16.0;
            break;
        case 4:
            if (w0 > 0 && h0 > 0)
                k = static_cast<double>(h0) / w0;
            else
                ratio = 0;  // no proportions to keep
            break;
        default:
            ratio = 0;
            break;
    }
    // k is height per width. widthFor divides by it and is reached only with a nonzero ratio,
    // where k is above zero.
    auto heightFor = [&](int width) { return std::max(1, delphiRoundInt(width * k)); };
    auto widthFor = [&](int height) { return std::max(1, delphiRoundInt(height / k)); };
    const bool left = edge == 0 || edge == 1 || edge == 7;
    const bool right = edge == 3 || edge == 4 || edge == 5;
    const bool top = edge == 1 || edge == 2 || edge == 3;
    const bool bottom = edge == 5 || edge == 6 || edge == 7;
    if (left)
        r.left = std::min(snapX(model, &wnd, saved.left + d.x(), mods), saved.right - 1);
    if (right)
        r.right = std::max(snapX(model, &wnd, saved.right + d.x(), mods), saved.left + 1);
    // Must follow the left and right edges: at a corner with a ratio the height comes from the new
    // width, and the vertical mouse distance is ignored.
    if (top) {
        if (ratio == 0 || edge == 2)
            r.top = std::min(snapY(model, &wnd, saved.top + d.y(), mods), saved.bottom - 1);
        else
            r.top = r.bottom - heightFor(r.width());
    }
    if (bottom) {
        if (ratio == 0 || edge == 6)
            r.bottom = std::max(snapY(model, &wnd, saved.bottom + d.y(), mods), saved.top + 1);
        else
            r.bottom = r.top + heightFor(r.width());
    }
    // A side handle changes one dimension, and the other follows by moving the bottom or right
    // edge. At 16:9, a width of 320 gives a height of 180.
    if (ratio != 0) {
        if (edge == 0 || edge == 4)
            r.bottom = r.top + heightFor(r.width());
        if (edge == 2 || edge == 6)
            r.right = r.left + widthFor(r.height());
    }
    return r;
}

Rect pinchedRect(const Rect& r, int delta) {
    const int w = r.width();
    const int h = r.height();
    const int smaller = std::min(w, h);
    // The inner min keeps the limit at or below zero, so a small window is not enlarged. For 100 x
    // 40 and delta -50 the limit is -24, giving 76 x 16.
    if (delta < 0)
        delta = std::max(delta, std::min(0, kMinPinchSide - smaller));
    const int cx = r.left + delphiRoundInt(w / 2.0);
    const int cy = r.top + delphiRoundInt(h / 2.0);
    Rect out;
    out.left = cx - delphiRoundInt((w + delta) / 2.0);
    out.top = cy - delphiRoundInt((h + delta) / 2.0);
    // Derived from the rounded left edge, so the width is exactly w + delta whatever the rounding
    // did.
    out.right = out.left + w + delta;
    out.bottom = out.top + h + delta;
    return out;
}

}  // namespace vx

/*
 * Maps wall units to client pixels and back, and builds on that mapping the rectangles of what is
 * placed on the wall. A client position is the wall position times view.dispRate less the scroll
 * offset, so logicLeft and logicTop count scaled pixels. Results are computed from the model at
 * the time of the call, so a new zoom, scroll or shape needs no update here. screenAtPoint and
 * cellAtPoint go from a client point back to a screen.
 */
#include "wall/wall_geometry.h"

#include "foundation/delphi/rounding.h"
#include "wall/small_screen_layout.h"
#include "wall/wall_layout.h"

#include <algorithm>

namespace vx {

QPoint WallGeometry::wallToClient(int x, int y) const {
    const auto& v = m_.view;
    return {delphiRoundInt(x * v.dispRate - v.logicLeft),
            delphiRoundInt(y * v.dispRate - v.logicTop)};
}

// The offset is added before the division because it is in scaled pixels: at rate 0.5 and
// logicLeft 10, client 40 gives (40 + 10) / 0.5 = 100. The rate must not be zero.
QPoint WallGeometry::clientToWall(int x, int y) const {
    const auto& v = m_.view;
    return {delphiRoundInt((x + v.logicLeft) / v.dispRate),
            delphiRoundInt((y + v.logicTop) / v.dispRate)};
}

// Rounding the corners rather than the size lets rectangles that share an edge on the wall share
// it on the canvas too.
Rect WallGeometry::mapToClient(const Rect& wall) const {
    const QPoint a = wallToClient(wall.left, wall.top);
    const QPoint b = wallToClient(wall.right, wall.bottom);
    return {a.x(), a.y(), b.x(), b.y()};
}

// The last column and row reach to the full wall size and so take up any remainder; the others
// have the fixed combined size.
Rect WallGeometry::getScreenRect(int row, int col) const {
    const WallShape& s = m_.shape;
    Rect r;
    r.left = col * s.pitchX();
    r.right = col == s.colCount - 1 ? s.fullWidth : r.left + s.combWidth;
    r.top = row * s.pitchY();
    r.bottom = row == s.rowCount - 1 ? s.fullHeight : r.top + s.combHeight;
    return r;
}

Rect WallGeometry::getScreenPixelRect(int row, int col) const {
    return mapToClient(getScreenRect(row, col));
}

bool WallGeometry::isScreenMissing(int row, int col) const {
    return vx::isScreenMissing(m_.shape, row, col);
}

Rect WallGeometry::getLEDScreenRect(int index) const {
    const LEDScreen& e = *m_.getLEDScreen(index);
    return Rect::fromSize(e.x - m_.ledBounds.left, e.y - m_.ledBounds.top, e.width, e.height);
}

Rect WallGeometry::getLEDPixelRect(int index) const {
    Rect r = mapToClient(getLEDScreenRect(index));
    r.right += 1;
    r.bottom += 1;
    return r;
}

QSize WallGeometry::getWallExtent() const {
    if (m_.ledWallMode || m_.options.mainScrVisible)
        return {m_.shape.fullWidth, m_.shape.fullHeight};
    return {0, 2048};
}

Rect WallGeometry::getWallClientRect() const {
    const QSize e = getWallExtent();
    return mapToClient(Rect(0, 0, e.width(), e.height()));
}

Rect WallGeometry::getContentRect() const {
    const QSize e = getWallExtent();
    return widenBySmallScrs(m_, *this, Rect(0, 0, e.width(), e.height()));
}

Rect WallGeometry::getContentClientRect() const {
    const Rect c = getContentRect();
    // Scaled directly, since mapToClient would subtract the scroll offset.
    const double rate = m_.view.dispRate;
    return {delphiRoundInt(c.left * rate), delphiRoundInt(c.top * rate),
            delphiRoundInt(c.right * rate), delphiRoundInt(c.bottom * rate)};
}

QSize WallGeometry::getViewSize() const {
    const auto& v = m_.view;
    return {v.controlWidth - (v.vBarVisible ? v.vBarWidth + 1 : 0),
            v.controlHeight - (v.hBarVisible ? v.hBarHeight + 1 : 0)};
}

bool WallGeometry::canResize(const WndObj& wnd) const {
    return !m_.options.locked && !wnd.locked && wnd.wndGroup == 0;
}

Rect WallGeometry::getWndClientRect(const WndObj& wnd) const {
    Rect r = mapToClient(wnd.wndRect);
    r.right += 1;
    r.bottom += 1;
    // A window whose edges round to the same pixel is 1 wide here and is raised to 2.
    if (r.right - r.left < 2)
        r.right = r.left + 2;
    if (r.bottom - r.top < 2)
        r.bottom = r.top + 2;
    return r;
}

Rect WallGeometry::getCaptionRect(const WndObj& wnd) const {
    Rect r = getWndClientRect(wnd);
    r.bottom = std::min(r.top + m_.metrics.captionHeight, r.bottom);
    return {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

Rect WallGeometry::getCaptionButtonRect(const WndObj& wnd, int button) const {
    // A close button not offered is neither drawn nor hit; the others keep their places.
    if (button == kButtonClose && !m_.options.closeButton)
        return Rect();
    const Rect c = getCaptionRect(wnd);
    const auto& mt = m_.metrics;
    Rect r;
    // Slots count from the right. With c.right 200 and width 16, button 3 spans 183 to 199 and
    // button 2 spans 166 to 182, one pixel apart.
    r.right = c.right - (3 - button) * (mt.buttonWidth + 1) - 1;
    r.left = r.right - mt.buttonWidth;
    // The caption starts one pixel inside the window; the -1 undoes that, centring the button in
    // the full caption height.
    r.top = c.top + (mt.captionHeight - mt.buttonHeight) / 2 - 1;
    r.bottom = r.top + mt.buttonHeight;
    return r;
}

SubWndLayout WallGeometry::getSubWndLayout(const WndObj& wnd, int pane) const {
    SubWndLayout out;
    const PaneGrid grid = paneGrid(wnd.mode);
    if (grid.rows == 0)
        return out;
    out.split = true;
    out.rows = grid.rows;
    out.cols = grid.cols;
    const Rect r = getWndClientRect(wnd);
    out.inner =
        Rect(r.left + 1, r.top + 3 * m_.metrics.captionHeight / 2, r.right - 1, r.bottom - 1);
    const int iw = out.inner.width();
    const int ih = out.inner.height();
    // Panes count from 1, row by row: with two columns, pane 3 is row 1, column 0.
    const int row = (pane - 1) / grid.cols;
    const int col = (pane - 1) % grid.cols;
    Rect p;
    // Multiplying before dividing spreads the remainder: a width of 101 in three columns starts at
    // 0, 33 and 67.
    p.left = out.inner.left + col * iw / grid.cols;
    p.top = out.inner.top + row * ih / grid.rows;
    p.right = p.left + iw / grid.cols;
    p.bottom = p.top + ih / grid.rows;
    p = Rect(p.left + 1, p.top + 1, p.right - 1, p.bottom - 1).intersected(out.inner);
    out.pane = p.isEmpty() ? kNullRect : p;
    return out;
}

// The result only tells whether the window is split; rect can still be kNullRect when the pane is
// too small.
bool WallGeometry::getSubWndRect(const WndObj& wnd, int pane, Rect& rect) const {
    const SubWndLayout l = getSubWndLayout(wnd, pane);
    rect = l.pane;
    return l.split;
}

ScreenAt WallGeometry::screenAtPoint(QPoint client) const {
    ScreenAt out;
    if (m_.ledWallMode) {
        for (int i = 0; i < m_.getLEDCount(); ++i) {
            if (getLEDPixelRect(i).contains(client)) {
                out.found = true;
                out.row = 0;
                out.col = i;
                return out;
            }
        }
        return out;
    }
    const QPoint w = clientToWall(client);
    const QSize e = getWallExtent();
    const WallShape& s = m_.shape;
    if (!Rect(0, 0, e.width(), e.height()).contains(w) || s.pitchX() <= 0 || s.pitchY() <= 0)
        return out;
    out.found = true;
    // The last screen may extend past its pitch, so the index is capped: with four columns of
    // pitch 100, x = 405 gives 4, then 3.
    out.col = std::min(w.x() / s.pitchX(), s.colCount - 1);
    out.row = std::min(w.y() / s.pitchY(), s.rowCount - 1);
    return out;
}

GridCell WallGeometry::cellAtPoint(QPoint client) const {
    const WallShape& s = m_.shape;
    for (int r = 0; r < s.rowCount; ++r) {
        for (int c = 0; c < s.colCount; ++c) {
            if (getScreenPixelRect(r, c).contains(client))
                return {r, c};
        }
    }
    const Rect wall = getWallClientRect();
    // Picks the cell along one axis for points in gaps or off the wall. From 0 to 400 with four
    // cells, 250 gives 2, -5 gives 0 and 400 gives 3. A wall with fewer pixels than cells has step
    // 0 and yields 0.
    auto nearest = [](int v, int lo, int hi, int count) {
        if (v < lo)
            return 0;
        if (v >= hi)
            return count - 1;
        const int step = (hi - lo) / count;
        return step > 0 ? std::min((v - lo) / step, count - 1) : 0;
    };
    return {nearest(client.y(), wall.top, wall.bottom, s.rowCount),
            nearest(client.x(), wall.left, wall.right, s.colCount)};
}

}  // namespace vx

/*
 * Finds what a client point hits by trying layers from front to back and returning at the first
 * that answers: screens of the wall, windows, the wall itself, then the small screens. hitTest
 * picks the layer, hitWindow the part of the window under the point and paneAt its pane. A cell
 * found at the start stays in the result when a window or the wall answers later, so a caller can
 * still see which screen lies below. gestureHitTest is the shorter path, without edges, captions
 * or cells.
 */
#include "wall/hit_test.h"

#include "wall/wall_geometry.h"

namespace vx {
namespace {

// Bounds(left, top, width, height) of the zone tables.
bool inBounds(int x, int y, int left, int top, int width, int height) {
    return Rect::fromSize(left, top, width, height).contains(x, y);
}

struct Zone {
    int left, top, width, height;
    std::uint8_t edge;
};

// Panes count from 1, and 0 means that no pane holds the point. Panes without a rectangle or with
// a null one are passed over.
int paneAt(const WallGeometry& geo, const WndObj& wnd, int x, int y) {
    const PaneGrid grid = paneGrid(wnd.mode);
    for (int n = 1; n <= grid.rows * grid.cols; ++n) {
        Rect pane;
        if (geo.getSubWndRect(wnd, n, pane) && !isNullRect(pane) && pane.contains(x, y))
            return n;
    }
    return 0;
}

// Step 3 of the hit test, for the window that holds the point.
void hitWindow(const WallModel& model, const WallGeometry& geo, WndObj& wnd, int x, int y,
               WndHitInfo& info) {
    info.wnd = &wnd;
    const bool resizable = geo.canResize(wnd);
    const Rect r = geo.getWndClientRect(wnd);
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    if (resizable) {
        // The 4-pixel edge comes before the caption buttons, so a window stays resizable from
        // every side however small the zoom draws it; a button answers only where it is drawn.
        info.hitType = WndHitType::htResize;
        // The first match wins, so the corner zones stand before the side strips that overlap
        // them. Edges run clockwise from the left side: 0 left, 1 top left, 2 top, up to 7 bottom
        // left. With L = T = 0 the point (2, 2) lies in the left strip too but answers 1.
        const Zone zones[] = {
            {L, T, 4, 14, 1},      {L, T, 14, 4, 1},          {R - 4, T, 4, 14, 3},
            {R - 14, T, 14, 4, 3}, {R - 4, B - 14, 4, 14, 5}, {R - 14, B - 4, 14, 4, 5},
            {L, B - 14, 4, 14, 7}, {L, B - 4, 14, 4, 7},      {L, T, 4, B - T, 0},
            {L, T, R - L, 4, 2},   {R - 4, T, 4, B - T, 4},   {L, B - 4, R - L, 4, 6},
        };
        for (const Zone& z : zones) {
            if (inBounds(x, y, z.left, z.top, z.width, z.height)) {
                info.edge = z.edge;
                return;
            }
        }
        const Rect caption = geo.getCaptionRect(wnd);
        for (int i = 0; i < 4; ++i) {
            if (geo.getCaptionButtonRect(wnd, i).intersected(caption).contains(x, y)) {
                info.hitType = WndHitType::htButton;
                info.button = static_cast<std::uint8_t>(i);
                return;
            }
        }
    }
    // Touch mode gives the upper half of the window to moving and the lower half to its two bottom
    // corners. With T = 100 and B = 300 the caption zone runs from 86 to 200.
    if (model.options.touchMode) {
        if (inBounds(x, y, L - 14, T - 14, R - L + 28, (B - T) / 2 + 14)) {
            info.hitType = WndHitType::htCaption;
            return;
        }
        const Zone lower[] = {
            {L - 14, (T + B) / 2, (R - L) / 2 + 14, (B - T) / 2 + 14, 7},
            {(L + R) / 2, (T + B) / 2, (R - L) / 2 + 14, (B - T) / 2 + 14, 5},
        };
        for (const Zone& z : lower) {
            if (inBounds(x, y, z.left, z.top, z.width, z.height)) {
                // hitType is still htResize here for a resizable window, set before the edge zones
                // were tried.
                info.edge = z.edge;
                // A window that may not be resized is moved (or, locked, only selected) from
                // its lower half as from its upper half, instead of answering for the wall
                // under it.
                if (!resizable)
                    info.hitType = WndHitType::htCaption;
                return;
            }
        }
    }
    if (geo.getCaptionRect(wnd).contains(x, y)) {
        info.hitType = WndHitType::htCaption;
        return;
    }
    info.hitType = WndHitType::htClient;
    info.subWnd = paneAt(geo, wnd, x, y);
}

}  // namespace

WndHitInfo hitTest(const WallModel& model, int x, int y, const HitTestInput& input) {
    WndHitInfo info;
    if (model.options.viewMode)
        return info;
    const WallGeometry geo(model);

    if (model.ledWallMode) {
        // The loop runs on after a match, so where LED screens overlap the last one is reported.
        // Outside design mode htCell is provisional: a window or the wall may replace it below.
        for (int i = 0; i < model.getLEDCount(); ++i) {
            if (geo.getLEDPixelRect(i).contains(x, y)) {
                info.hitType = WndHitType::htCell;
                info.inCell = true;
                info.ledScreen = model.getLEDScreen(i);
                info.col = i;
                info.row = 0;
            }
        }
        // Design mode ends here: windows are not tried, and a point off the LED screens answers
        // htScreen wherever it is.
        if (model.options.ledDesignMode) {
            if (info.hitType == WndHitType::htNone)
                info.hitType = WndHitType::htScreen;
            return info;
        }
    } else {
        const WallShape& s = model.shape;
        // The break leaves only the inner loop; the inCell test stops the outer one. A missing
        // screen does not count as a cell.
        for (int r = 0; r < s.rowCount && !info.inCell; ++r) {
            for (int c = 0; c < s.colCount; ++c) {
                if (geo.getScreenPixelRect(r, c).contains(x, y) && !geo.isScreenMissing(r, c)) {
                    info.inCell = true;
                    info.row = r;
                    info.col = c;
                    break;
                }
            }
        }
        // In channel mode the cell answers before the windows, so a window lying over it is not
        // hit.
        if (info.inCell && model.options.channelMode) {
            info.hitType = WndHitType::htCell;
            return info;
        }
        // cellMode is tested before the call because calling an empty std::function throws.
        if (info.inCell && !model.options.channelMode && input.cellMode &&
            input.cellMode(info.row, info.col)) {
            info.hitType = WndHitType::htCell2;
            return info;
        }
    }

    if (!input.mods.ctrl) {
        const auto& wnds = model.wnds();
        // Walks from the last window to the first, so of overlapping windows the later one in the
        // list answers. The result points at the model's own window and is good only as long as
        // that window exists.
        for (auto it = wnds.rbegin(); it != wnds.rend(); ++it) {
            WndObj& wnd = **it;
            if (input.skipLocked && wnd.locked)
                continue;
            if (geo.getWndClientRect(wnd).contains(x, y)) {
                hitWindow(model, geo, wnd, x, y, info);
                return info;
            }
        }
    }

    // On a grid wall the point must also lie in a cell, so a missing screen does not answer as
    // wall.
    if (model.options.mainScrVisible && geo.getWallClientRect().contains(x, y) &&
        (model.ledWallMode || info.inCell)) {
        info.hitType = WndHitType::htScreen;
        return info;
    }

    if (model.smallScrVisible) {
        // Later groups and later items win, as with the windows. scrRect is compared with the
        // client point directly, without WallGeometry.
        for (int g = kSmallScrGroupCount - 1; g >= 0; --g) {
            const auto& items = model.getSmallScrGroup(g)->items;
            for (auto it = items.rbegin(); it != items.rend(); ++it) {
                if ((*it)->scrRect.contains(x, y)) {
                    info.hitType = WndHitType::htSmallScr;
                    info.smallScr = it->get();
                    return info;
                }
            }
        }
    }
    return info;
}

// Unlike hitTest this asks for neither mainScrVisible nor a cell before it answers htScreen; the
// wall rectangle is enough.
WndHitInfo gestureHitTest(const WallModel& model, int x, int y) {
    WndHitInfo info;
    if (model.options.viewMode)
        return info;
    const WallGeometry geo(model);
    const auto& wnds = model.wnds();
    for (auto it = wnds.rbegin(); it != wnds.rend(); ++it) {
        WndObj& wnd = **it;
        if (geo.getWndClientRect(wnd).contains(x, y)) {
            info.hitType = WndHitType::htClient;
            info.wnd = &wnd;
            info.subWnd = paneAt(geo, wnd, x, y);
            return info;
        }
    }
    if (geo.getWallClientRect().contains(x, y))
        info.hitType = WndHitType::htScreen;
    return info;
}

}  // namespace vx

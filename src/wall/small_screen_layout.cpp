/*
 * Sizes the small-screen cells, places them around the wall and widens the wall rectangle to hold
 * them. Groups 0 and 1 stand left and right of the wall and are sized from its height; groups 2
 * and 3 stand above and below and are sized from its width. Free screens bring their own
 * rectangle, which is only mapped to client pixels. updateSmallScrRects stores the results in the
 * screens, so it has to run again after the wall, the view or a group changes.
 */
#include "wall/small_screen_layout.h"

#include "foundation/delphi/rounding.h"
#include "wall/wall_geometry.h"

#include <algorithm>

namespace vx {

double getSmallScrAspect(const SmallScrGroup& group) {
    if (group.cellWidth == 0 || group.cellHeight == 0)
        return 4.0 / 3.0;
    return static_cast<double>(group.cellWidth) / group.cellHeight;
}

SmallScrCellSize getSmallScrCellSize(const WallModel& model, int group) {
    SmallScrCellSize out;
    if (group < 0 || group > 3 || !model.isSmallScrGroupActive(group))
        return out;
    const SmallScrGroup& g = *model.getSmallScrGroup(group);
    const Rect s = WallGeometry(model).getWallClientRect();
    const double a = getSmallScrAspect(g);
    if (group <= 1) {
        // n cells and the n - 1 gaps between them fill the wall's height: with 3 rows and 870
        // pixels, 870 / 2.9 * 0.9 gives a cell of 270 and a gap of 30, and 3 * 270 + 2 * 30 = 870.
        // Fewer than 3 rows are sized as 3, so a single screen does not grow to the full height.
        const int n = std::max(g.rowCount, 3);
        out.height = delphiRoundInt((s.bottom - s.top) / (n - 0.1) * 0.9);
        out.width = delphiRoundInt(a * out.height);
        out.gap = delphiRoundInt(out.height * 0.1 / 0.9);
    } else {
        const int n = std::max(g.colCount, 3);
        out.width = delphiRoundInt((s.right - s.left) / (n - 0.1) * 0.9);
        out.height = delphiRoundInt(out.width / a);
        out.gap = delphiRoundInt(out.width * 0.1 / 0.9);
    }
    // The group's own rate is applied after the gap is worked out, so it scales the cells but not
    // the space between them.
    out.height = delphiRoundInt(out.height * g.dispRate);
    out.width = delphiRoundInt(out.width * g.dispRate);
    return out;
}

Rect getSmallScrClientRect(const WallModel& model, const SmallScr& screen) {
    const WallGeometry geo(model);
    const int group = screen.scrGroup;
    if (isFreeSmallScrGroup(group)) {
        if (isNullRect(screen.freeRect))
            return kNullRect;
        return geo.mapToClient(screen.freeRect);
    }
    const SmallScrGroup* g = model.getSmallScrGroup(group);
    if (!g)
        return kNullRect;
    const SmallScrCellSize cs = getSmallScrCellSize(model, group);
    const int w = cs.width, gap = cs.gap, h = cs.height;
    const int rows = g->rowCount, cols = g->colCount;
    const Rect s = geo.getWallClientRect();
    Rect r;
    if (group <= 1) {
        // Adding one gap makes up for the gap counted after the last row, which centres the block:
        // one cell of 270 with gap 30 on a wall from 0 to 870 starts at (870 + 30 - 300) / 2 =
        // 300.
        const int top0 = (s.top + s.bottom + gap - rows * (h + gap)) / 2;
        // On the left the last column is nearest the wall, ending one gap before it; on the right
        // it is column 0.
        r.left = group == 0 ? s.left - (cols - screen.col) * (gap + w)
                            : s.right + gap + (gap + w) * screen.col;
        r.top = top0 + (gap + h) * screen.row;
    } else {
        const int left0 = (s.left + s.right + gap - cols * (gap + w)) / 2;
        r.top = group == 2 ? s.top - (rows - screen.row) * (gap + h)
                           : s.bottom + gap + (gap + h) * screen.row;
        r.left = left0 + (gap + w) * screen.col;
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

void updateSmallScrRects(WallModel& model) {
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        const bool active = model.isSmallScrGroupActive(g);
        for (auto& s : model.getSmallScrGroup(g)->items)
            s->scrRect = active ? getSmallScrClientRect(model, *s) : kNullRect;
    }
}

Rect widenBySmallScrs(const WallModel& model, const WallGeometry& geometry, Rect c) {
    if (!model.smallScrVisible)
        return c;
    const double rate = model.view.dispRate;
    const QSize extent = geometry.getWallExtent();
    for (int group = 0; group < kSmallScrGroupCount; ++group) {
        if (!model.isSmallScrGroupActive(group))
            continue;
        const SmallScrGroup& g = *model.getSmallScrGroup(group);
        if (isFreeSmallScrGroup(group)) {
            for (const auto& s : g.items) {
                if (!s->freeRect.isEmpty())
                    c = c.united(s->freeRect);
            }
            continue;
        }
        const SmallScrCellSize cs = getSmallScrCellSize(model, group);
        // Cell sizes are client pixels, so dividing by the view's rate gives wall units: 2 columns
        // of 200 + 20 at rate 0.5 take 880.
        const int across = delphiRoundInt(g.colCount * (cs.width + cs.gap) / rate);
        const int down = delphiRoundInt(g.rowCount * (cs.height + cs.gap) / rate);
        switch (group) {
            case 0:
                // The side groups assign their edge instead of uniting, which works because they
                // come before the free groups in the loop.
                c.left = -across;
                break;
            case 1:
                c.right = extent.width() + across;
                break;
            case 2:
                c.top = -down;
                break;
            default:
                c.bottom = extent.height() + down;
                break;
        }
    }
    return c;
}

}  // namespace vx

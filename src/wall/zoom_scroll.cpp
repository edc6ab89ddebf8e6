/*
 * Keeps a wall canvas's zoom rate, scroll offsets and bar visibility consistent in the model's
 * view. The fit functions only propose a rate; applyDispRate clamps and stores one, shifting the
 * offsets to match. Bar layout then compares the content with the control size and either
 * describes a bar or centres that axis.
 */
#include "wall/zoom_scroll.h"

#include "wall/wall_geometry.h"

#include <algorithm>

namespace vx {

bool applyDispRate(WallModel& model, double rate) {
    rate = std::clamp(rate, kMinDispRate, kMaxDispRate);
    if (rate == model.view.dispRate)
        return false;
    const WallGeometry geo(model);
    const QSize view = geo.getViewSize();
    const int cx = view.width() / 2;
    const int cy = view.height() / 2;
    // Has to be read before the new rate is stored: it is the wall point now at the centre.
    const QPoint p = geo.clientToWall(cx, cy);
    model.view.dispRate = rate;
    const QPoint q = geo.wallToClient(p);
    model.view.logicLeft += q.x() - cx;
    model.view.logicTop += q.y() - cy;
    return true;
}

std::optional<double> fitAllRate(const WallModel& model) {
    const Rect c = WallGeometry(model).getContentRect();
    if (c.left >= c.right || c.top >= c.bottom)
        return std::nullopt;
    const double h = model.view.controlHeight;
    const double w = model.view.controlWidth;
    // The smaller rate lets both dimensions fit, with 10 units to spare. The result is not clamped
    // here.
    return std::min((h - 10) / c.height(), (w - 10) / c.width());
}

std::optional<double> fitHeightRate(const WallModel& model) {
    const Rect c = WallGeometry(model).getContentRect();
    if (c.left >= c.right || c.top >= c.bottom)
        return std::nullopt;
    const auto& v = model.view;
    const double h = v.controlHeight;
    // If the height allows the larger rate, the content will overflow sideways, so room for the
    // horizontal bar is taken off first. Control 800 x 600, content 4000 x 1000 and a bar of 16
    // give 573 / 1000.
    const double w = v.controlWidth;
    const double x =
        (h - 1) / c.height() >= (w - 1) / c.width() ? h - (v.hBarHeight + 1) - 10 : h - 10;
    return x / c.height();
}

std::optional<double> fitWidthRate(const WallModel& model) {
    const Rect c = WallGeometry(model).getContentRect();
    if (c.left >= c.right || c.top >= c.bottom)
        return std::nullopt;
    const auto& v = model.view;
    const double h = v.controlHeight;
    // Here equal rates also reserve the bar, as only a strictly larger height rate leaves the
    // vertical bar out.
    const double w = v.controlWidth;
    const double x =
        (h - 1) / c.height() > (w - 1) / c.width() ? w - 10 : w - (v.vBarWidth + 1) - 10;
    return x / c.width();
}

void centerViewOffsets(WallModel& model) {
    const WallGeometry geo(model);
    const QSize view = geo.getViewSize();
    const Rect k = geo.getContentClientRect();
    model.view.logicLeft = k.left + (k.width() - view.width() + 1) / 2;
    model.view.logicTop = k.top + (k.height() - view.height() + 1) / 2;
}

ScrollLayout layoutScrollBars(WallModel& model) {
    auto& v = model.view;
    const Rect k = WallGeometry(model).getContentClientRect();
    bool needV = k.height() >= v.controlHeight;
    bool needH = k.width() > v.controlWidth;
    // A bar takes room from the other axis and can make the second bar necessary: with an 800 wide
    // control and a 16 wide bar, content of 790 fits alone but not beside the bar.
    if (needV && k.width() >= v.controlWidth - (v.vBarWidth + 1))
        needH = true;
    if (needH && k.height() >= v.controlHeight - (v.hBarHeight + 1))
        needV = true;

    ScrollLayout out;
    out.viewWidth = v.controlWidth - (needV ? v.vBarWidth : 0);
    out.viewHeight = v.controlHeight - (needH ? v.hBarHeight : 0);

    auto place = [](ScrollBarLayout& bar, bool needed, int lo, int hi, int size, int& offset) {
        bar.visible = needed;
        if (needed) {
            bar.minimum = lo - 20;
            bar.page = size;
            // Leaves 20 units of margin at both ends; the max stops the range from inverting when
            // the content is smaller than the page.
            bar.maximum = std::max(bar.minimum, hi + 20 - size);
            bar.position = offset;
        } else {
            offset = lo + (hi - lo - size + 1) / 2;
        }
    };
    place(out.horizontal, needH, k.left, k.right, out.viewWidth, v.logicLeft);
    place(out.vertical, needV, k.top, k.bottom, out.viewHeight, v.logicTop);
    v.hBarVisible = needH;
    v.vBarVisible = needV;
    return out;
}

}  // namespace vx

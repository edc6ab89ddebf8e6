/*
 * Converts between stored picture coordinates and view pixels, and keeps the zoom factor within
 * its limits. The way to the view multiplies by the scale, then subtracts the scroll; the way back
 * adds the scroll, then divides, so the two undo each other up to rounding.
 */
#include "maps/map_geometry.h"

#include "foundation/delphi/rounding.h"

namespace vx::maps {

double clampScale(double factor) {
    if (factor <= kMinScale)
        return kMinScale;
    if (factor >= kMaxScale)
        return kMaxScale;
    return factor;
}

double zoomIn(double factor) {
    return clampScale(factor * kZoomStep);
}

double zoomOut(double factor) {
    return clampScale(factor / kZoomStep);
}

double fitFactor(QSize picture, QSize view) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return 1.0;
    const double w = picture.width();
    const double h = picture.height();
    const double viewW = view.width() - 10;
    const double viewH = view.height() - 10;
    if (viewW <= 0 || viewH <= 0)
        return kMinScale;
    // The tighter side decides: a 1000 × 500 picture in a 510 × 510 view has 500 × 500 usable, 1.0
    // >= 0.5, so the width gives 500 / 1000 = 0.5.
    return (viewH / viewW) >= (h / w) ? viewW / w : viewH / h;
}

QSize scaledSize(QSize picture, double scale) {
    return QSize(delphiRoundInt(picture.width() * scale), delphiRoundInt(picture.height() * scale));
}

QPoint viewPosition(QPoint stored, double scale, QPoint scroll) {
    return QPoint(delphiRoundInt(stored.x() * scale) - scroll.x(),
                  delphiRoundInt(stored.y() * scale) - scroll.y());
}

QPoint storedPosition(QPoint viewPoint, double scale, QPoint scroll) {
    return QPoint(delphiRoundInt((viewPoint.x() + scroll.x()) / scale),
                  delphiRoundInt((viewPoint.y() + scroll.y()) / scale));
}

}  // namespace vx::maps

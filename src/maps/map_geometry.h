#pragma once
// The arithmetic of the picture map view: the scale factor and its limits, the factor that
// fits the picture into the view, where a button stands at a scale and scroll position, and
// where a button dropped or moved at a point is stored. Rounding halves go to the even
// neighbour, as stored maps rely on.

#include <QPoint>
#include <QSize>

namespace vx::maps {

inline constexpr double kMinScale = 0.2;
inline constexpr double kMaxScale = 1.0;
inline constexpr double kZoomStep = 1.05;

// At most 0.2 gives 0.2, at least 1.0 gives 1.0.
double clampScale(double factor);
double zoomIn(double factor);   // × 1.05, clamped
double zoomOut(double factor);  // ÷ 1.05, clamped

// The factor (before clamping) that shows the whole picture in a view of `view` pixels
// (10 pixels of margin): 1.0 for a picture without width.
double fitFactor(QSize picture, QSize view);

// The picture's size at a scale.
QSize scaledSize(QSize picture, double scale);

// Where a button of a stored position stands in the view (scroll: the scroll position).
QPoint viewPosition(QPoint stored, double scale, QPoint scroll);
// The stored position of a point of the view (a drop, a moved button's top-left corner).
QPoint storedPosition(QPoint viewPoint, double scale, QPoint scroll);

}  // namespace vx::maps

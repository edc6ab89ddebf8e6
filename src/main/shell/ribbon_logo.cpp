#include "main/shell/ribbon_logo.h"

namespace vx {

QRect ribbonLogoRect(QSize size, const RibbonLogoPlacement& p) {
    const int left = size.width() - p.right - p.width;
    const int right = size.width() - p.right;
    const int top = p.top;
    const int bottom = p.height > 0 ? p.top + p.height : size.height() - p.top;
    // QRect's right and bottom are inclusive: the edges above are exclusive ones.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace vx

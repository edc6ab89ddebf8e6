#pragma once
// Where the edition's logo is drawn on the ribbon's bar area: `right` pixels from the right
// edge, `width` wide, `top` pixels down; `height` high when above 0, else down to `top`
// pixels above the bottom edge.

#include <QRect>
#include <QSize>

namespace vx {

struct RibbonLogoPlacement {
    int right = 10;
    int top = 10;
    int width = 200;
    int height = 0;
};

// Left, top, right and bottom edges as the placement gives them, in a control of `size`.
QRect ribbonLogoRect(QSize size, const RibbonLogoPlacement& placement);

}  // namespace vx

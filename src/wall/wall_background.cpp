/*
 * Builds the image behind the wall from the owner's picture or the desktop colour. Setting a
 * picture does not change image(), so rebuild must follow, as it must after a change of size.
 */
#include "wall/wall_background.h"

namespace vx {

void WallBackground::setPicture(const QImage& picture) {
    picture_ = picture.isNull() || picture.width() == 0 || picture.height() == 0
                   ? QImage()
                   : picture.convertToFormat(QImage::Format_RGB32);
}

void WallBackground::rebuild(QSize controlSize, TColor desktopColor) {
    // A QImage without area is null, hence at least 1 by 1.
    const QSize size = controlSize.expandedTo(QSize(1, 1));
    if (hasBackground()) {
        image_ = picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    } else {
        image_ = QImage(size, QImage::Format_RGB32);
        image_.fill(toQColor(desktopColor));
    }
}

}  // namespace vx

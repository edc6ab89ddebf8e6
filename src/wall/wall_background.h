#pragma once
// The picture behind a wall canvas: the owner's picture scaled smoothly to the control, or
// the desktop colour when there is none.

#include "foundation/delphi/color.h"

#include <QImage>
#include <QSize>

namespace vx {

class WallBackground {
public:
    // Keeps a copy of a picture that is set and not empty; a null image removes it.
    void setPicture(const QImage& picture);
    bool hasBackground() const { return !picture_.isNull(); }
    // The bitmap of the control's size.
    void rebuild(QSize controlSize, TColor desktopColor);
    const QImage& image() const { return image_; }

private:
    QImage picture_;
    QImage image_;
};

}  // namespace vx

#pragma once
// Pixel work of the wall picture on 32-bit frames: alpha blends, greying, soft shadows and
// GDI-style rectangles. Every operation clips to the image.

#include "foundation/delphi/color.h"
#include "foundation/delphi/rect.h"

#include <QImage>

class QPainter;

namespace vx {

// Channel = ((256 - a) * old + a * new) >> 8, for the pixels of r (clipped to both images).
void blendFrom(QImage& frame, const QImage& overlay, const Rect& r, int alpha);
// Darkens one pixel as a shadow of opacity a (new = 0).
void shadowPixel(QImage& frame, int x, int y, int alpha);
// Every pixel becomes the dark grey ((b / 4 + g / 2 + r / 4) >> 2) | 0x40.
void greyRect(QImage& frame, const Rect& r);
// Soft black shadow around a rectangle: 4 pixels above and left, 7 below and right.
void drawWallShadow(QImage& frame, const Rect& wall);
// Opacity of the i-th pixel (1-based, may be fractional) of a shadow w pixels wide.
int shadowOpacity(double i, int w);
// Frame over background: channel = (b * frame + (256 - b) * background) >> 8,
// b = foreAlpha * 255 / 100.
void blendOverBackground(QImage& frame, const QImage& background, int foreAlpha);
// Copies r of `source` into `frame` at the same place.
void copyRect(QImage& frame, const QImage& source, const Rect& r);
// The same with `source` placed with its top left at `origin` of the frame: r is in frame
// coordinates; pixels outside either image are left alone. With alpha below 256 the source is
// blended as blendFrom does.
void copyRectAt(QImage& frame, const QImage& source, QPoint origin, const Rect& r,
                int alpha = 256);

// A GDI Rectangle: filled inside, outlined with a 1-pixel pen on its inner edge.
void gdiRectangle(QPainter& p, const Rect& r, TColor pen, TColor brush);
// The outline alone.
void gdiFrame(QPainter& p, const Rect& r, TColor pen, Qt::PenStyle style = Qt::SolidLine);

}  // namespace vx

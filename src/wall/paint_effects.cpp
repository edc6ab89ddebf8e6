/*
 * Changes pictures in memory by walking scan lines as QRgb values, which is why the images must
 * have 32 bits per pixel. The area functions first cut their rectangle to the images, so the inner
 * loops need no bounds tests. Blends share mix, whose alpha runs from 0 to 256, and the wall
 * shadow is built from shadowOpacity and shadowPixel, one pixel at a time. The two GDI functions
 * draw through a QPainter instead.
 */
#include "wall/paint_effects.h"

#include "foundation/delphi/rounding.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vx {
namespace {

Rect clipTo(const QImage& image, const Rect& r) {
    return r.intersected(Rect(0, 0, image.width(), image.height()));
}

// The weights add up to 256, so a shift does the division: a = 0 keeps the old pixel and a = 256
// gives the new one. Old 200, new 100 and a = 64 make (192 * 200 + 64 * 100) >> 8 = 175. qRgb
// makes the result opaque.
inline QRgb mix(QRgb oldPx, QRgb newPx, int a) {
    const int na = 256 - a;
    const int r = (na * qRed(oldPx) + a * qRed(newPx)) >> 8;
    const int g = (na * qGreen(oldPx) + a * qGreen(newPx)) >> 8;
    const int b = (na * qBlue(oldPx) + a * qBlue(newPx)) >> 8;
    return qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
}

}  // namespace

void blendFrom(QImage& frame, const QImage& overlay, const Rect& r, int alpha) {
    const Rect c = clipTo(frame, r).intersected(Rect(0, 0, overlay.width(), overlay.height()));
    for (int y = c.top; y < c.bottom; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(overlay.constScanLine(y));
        for (int x = c.left; x < c.right; ++x)
            dst[x] = mix(dst[x], src[x], alpha);
    }
}

void shadowPixel(QImage& frame, int x, int y, int alpha) {
    // The shadow lies outside the wall's rectangle and may run off the frame, so each pixel is
    // checked here.
    if (x < 0 || y < 0 || x >= frame.width() || y >= frame.height() || alpha <= 0)
        return;
    auto* px = reinterpret_cast<QRgb*>(frame.scanLine(y)) + x;
    *px = mix(*px, qRgb(0, 0, 0), alpha);
}

void greyRect(QImage& frame, const Rect& r) {
    const Rect c = clipTo(frame, r);
    for (int y = c.top; y < c.bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = c.left; x < c.right; ++x) {
            const QRgb p = line[x];
            // The weighted sum is at most 253, so the shift leaves 0 to 63 and the set bit lifts
            // that to 64 to 127: black becomes 64, white 127.
            const int g = ((qBlue(p) / 4 + qGreen(p) / 2 + qRed(p) / 4) >> 2) | 0x40;
            line[x] = qRgb(g, g, g);
        }
    }
}

int shadowOpacity(double i, int w) {
    if (i <= 0 || i >= w)
        return 0;
    return static_cast<int>(delphiRound((w - i) / w * 0.45 * 255));
}

// Sides cover l to r and t to b, both ends included, and corners start one pixel beyond them. No
// pixel is darkened twice, which would show as a dark seam where the parts meet.
void drawWallShadow(QImage& frame, const Rect& wall) {
    constexpr int kNear = 4;  // above and left
    constexpr int kFar = 7;   // below and right
    const int l = wall.left, t = wall.top, r = wall.right, b = wall.bottom;
    // Straight sides.
    for (int i = 1; i <= kNear; ++i) {
        const int a = shadowOpacity(i, kNear);
        for (int x = l; x <= r; ++x)
            shadowPixel(frame, x, t - i, a);
        for (int y = t; y <= b; ++y)
            shadowPixel(frame, l - i, y, a);
    }
    for (int i = 1; i <= kFar; ++i) {
        const int a = shadowOpacity(i, kFar);
        for (int x = l; x <= r; ++x)
            shadowPixel(frame, x, b + i, a);
        for (int y = t; y <= b; ++y)
            shadowPixel(frame, r + i, y, a);
    }
    // Corners: round fall-off, the mixed corners over a stretched distance.
    for (int i = 1; i <= kFar; ++i) {
        for (int j = 1; j <= kFar; ++j) {
            if (i <= kNear && j <= kNear) {
                const double d = std::sqrt(double(i * i + j * j));
                if (d < kNear)
                    shadowPixel(frame, l - i, t - j, shadowOpacity(d, kNear));
            }
            const double d = std::sqrt(double(i * i + j * j));
            if (d < kFar)
                shadowPixel(frame, r + i, b + j, shadowOpacity(d, kFar));
            if (i <= kNear) {
                // Here i runs along the 4-pixel shadow and j along the 7-pixel one; scaling j by 4
                // / 7 makes both fade out at 4, so the corner matches the sides it joins. For i =
                // 1 and j = 3, s is about 1.98 and the opacity 58.
                const double s = std::sqrt(std::pow(4.0 * j / 7.0, 2) + double(i * i));
                if (s < kNear) {
                    shadowPixel(frame, l - i, b + j, shadowOpacity(s, kNear));
                    shadowPixel(frame, r + j, t - i, shadowOpacity(s, kNear));
                }
            }
        }
    }
}

// foreAlpha is a percentage: 50 gives b = 127 and nb = 129, so frame 200 over background 100
// becomes 149. Both images are aligned at the top left, and frame pixels beyond the background
// stay as they are.
void blendOverBackground(QImage& frame, const QImage& background, int foreAlpha) {
    const int b = foreAlpha * 255 / 100;
    const int nb = 256 - b;
    const int w = std::min(frame.width(), background.width());
    const int h = std::min(frame.height(), background.height());
    for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* bg = reinterpret_cast<const QRgb*>(background.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb f = dst[x], g = bg[x];
            dst[x] = qRgb(std::min((b * qRed(f) + nb * qRed(g)) >> 8, 255),
                          std::min((b * qGreen(f) + nb * qGreen(g)) >> 8, 255),
                          std::min((b * qBlue(f) + nb * qBlue(g)) >> 8, 255));
        }
    }
}

void copyRect(QImage& frame, const QImage& source, const Rect& r) {
    const Rect c = clipTo(frame, r).intersected(Rect(0, 0, source.width(), source.height()));
    for (int y = c.top; y < c.bottom; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::copy(src + c.left, src + c.right, dst + c.left);
    }
}

void copyRectAt(QImage& frame, const QImage& source, QPoint origin, const Rect& r, int alpha) {
    // The source's rectangle is moved to its place in the frame before clipping, so subtracting
    // origin below always lands inside the source. With origin x 10 and c.left 15, reading starts
    // at source column 5.
    const Rect c = clipTo(frame, r).intersected(Rect(origin.x(), origin.y(),
                                                     origin.x() + source.width(),
                                                     origin.y() + source.height()));
    for (int y = c.top; y < c.bottom; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y - origin.y())) +
                          (c.left - origin.x());
        // A plain copy also keeps the source's alpha byte, which mix would set to 255.
        if (alpha >= 256) {
            std::copy(src, src + c.width(), dst + c.left);
        } else {
            for (int x = c.left; x < c.right; ++x)
                dst[x] = mix(dst[x], *src++, alpha);
        }
    }
}

void gdiRectangle(QPainter& p, const Rect& r, TColor pen, TColor brush) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The fill comes first because the outline lies on the inner edge and would be painted over.
    p.fillRect(r.toQRect(), toQColor(brush));
    gdiFrame(p, r, pen);
}

void gdiFrame(QPainter& p, const Rect& r, TColor pen, Qt::PenStyle style) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.save();
    QPen qpen(toQColor(pen));
    // Width 0 is a cosmetic pen: one pixel wide whatever the painter's scale.
    qpen.setWidth(0);
    qpen.setStyle(style);
    p.setPen(qpen);
    p.setBrush(Qt::NoBrush);
    // drawRect with such a pen reaches one pixel past the given size, hence the - 1: a width of 10
    // from 0 outlines columns 0 and 9.
    p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
    p.restore();
}

}  // namespace vx

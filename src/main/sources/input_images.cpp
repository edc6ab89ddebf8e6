/*
 * Draws the icons of the source trees in code and serves them by index. Each designed image is
 * painted from the label and colour lookOf gives its index, then copied twice with a coloured dot
 * in the lower right corner. The finished list is built once, on first use, and shared.
 */
#include "main/sources/input_images.h"

#include "foundation/delphi/rounding.h"
#include "wall/signal_type.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace vx {
namespace {

constexpr int kDotCentre = 12;
constexpr int kDotRadius = 4;

struct Look {
    QString text;
    QColor fill;
    bool linked = false;
};

// Short label and colour of a designed image.
Look lookOf(int index) {
    // The hue steps by 47 degrees and wraps at 360, so type 1 gets 47 and type 8 gets 16, which
    // keeps neighbouring types apart.
    auto typeLook = [](int t, bool linked) {
        const QString name = signalTypeName(static_cast<SignalType>(t));
        const QColor fill = QColor::fromHsv((t * 47) % 360, 150, 200);
        return Look{name.left(2), fill, linked};
    };
    if (index == 0)
        return {QStringLiteral(">"), QColor(0, 120, 215)};
    if (index == 1 || index == 2)
        return {QString(), index == 1 ? QColor(200, 200, 200) : QColor(120, 120, 120)};
    // Has to come before the range 19 to 34, which would otherwise draw 33 as linked type 14.
    if (index == 33)
        return {QStringLiteral("#"), QColor(230, 180, 60)};  // a crop
    if (index == 67 || index == 68)
        return {QStringLiteral("D") + QString::number(index - 66), QColor(60, 160, 90)};
    // Types 0 to 15 sit at 3 to 18, and linked at 19 to 34. Types 19 to 34 follow at 35 to 50, and
    // linked at 51 to 66; types 16 to 18 have no image.
    if (index >= 3 && index <= 18)
        return typeLook(index - 3, false);
    if (index >= 19 && index <= 34)
        return typeLook(index - 19, true);
    if (index >= 35 && index <= 50)
        return typeLook(index - 16, false);
    if (index >= 51 && index <= 66)
        return typeLook(index - 32, true);
    return {QString(), QColor(160, 160, 160)};
}

QImage drawDesigned(int index) {
    QImage img(InputImageList::kImageSize, InputImageList::kImageSize,
               QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    const Look look = lookOf(index);
    QPainter p(&img);
    // No smoothing: every pixel is either opaque or transparent, which the dot copies rely
    // on.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(look.fill.darker(150));
    p.setBrush(look.fill);
    p.drawRect(1, 2, 13, 11);
    if (look.linked) {
        p.setPen(Qt::black);
        p.drawLine(0, 15, 5, 15);
    }
    if (!look.text.isEmpty()) {
        QFont f;
        f.setPixelSize(8);
        f.setStyleStrategy(QFont::NoAntialias);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(1, 2, 14, 11), Qt::AlignCenter, look.text);
    }
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

// Blends a round dot into a copy of the image, strongest at its centre and fading towards the rim.
QImage withStatusDot(const QImage& image, QRgb dot) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int dy = -kDotRadius; dy <= kDotRadius; ++dy) {
        for (int dx = -kDotRadius; dx <= kDotRadius; ++dx) {
            const int x = kDotCentre + dx;
            const int y = kDotCentre + dy;
            // The dot spans 8 to 16 both ways, so in a 16-pixel image its last row and column fall
            // outside.
            if (x < 0 || y < 0 || x >= out.width() || y >= out.height())
                continue;
            const float d = std::sqrt(float(dx * dx + dy * dy));
            if (d > float(kDotRadius))
                continue;
            // g is the old pixel's weight: 55 at the centre, 155 at distance 2 and 255 at the rim,
            // where the dot's colour no longer counts.
            const int g = int(delphiRound(double(d) * 200 / kDotRadius)) + 55;
            const QRgb old = out.pixel(x, y);
            // A transparent pixel counts as white.
            const bool clear = qAlpha(old) == 0;
            auto mix = [g](int was, int dotValue) {
                // The weights add up to 255 but are divided by 256, so a result never exceeds 254.
                // The centre of a green dot on white becomes (54, 254, 54).
                return (was * g + (255 - g) * dotValue) / 256;
            };
            const int r = mix(clear ? 255 : qRed(old), qRed(dot));
            const int gr = mix(clear ? 255 : qGreen(old), qGreen(dot));
            const int b = mix(clear ? 255 : qBlue(old), qBlue(dot));
            out.setPixel(x, y, qRgba(r, gr, b, clear ? 255 : qAlpha(old)));
        }
    }
    return out;
}

InputImageList::InputImageList() {
    images_.reserve(kDesignedCount * 3);
    for (int i = 0; i < kDesignedCount; ++i)
        images_.push_back(drawDesigned(i));
    // The order of the colours fixes the indexes: image i has its green copy at kDesignedCount + i
    // and its red one at 2 * kDesignedCount + i.
    for (QRgb dot : {qRgb(0, 255, 0), qRgb(255, 0, 0)}) {
        for (int i = 0; i < kDesignedCount; ++i)
            images_.push_back(withStatusDot(images_[size_t(i)], dot));
    }
}

QImage InputImageList::image(int index) const {
    if (index < 0 || index >= count())
        return {};
    return images_[size_t(index)];
}

// Without a normal image the icon stays empty, even if the selected one exists. Without a selected
// image, QIcon derives that state from the normal one.
QIcon InputImageList::icon(int imageIndex, int selectedImage) const {
    QIcon icon;
    const QImage normal = image(imageIndex);
    if (normal.isNull())
        return icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    const QImage selected = image(selectedImage);
    if (!selected.isNull())
        icon.addPixmap(QPixmap::fromImage(selected), QIcon::Selected);
    return icon;
}

const InputImageList& inputImages() {
    // Built on the first call, which has to come after the application object exists because
    // drawing text needs Qt's fonts.
    static const InputImageList list;
    return list;
}

}  // namespace vx

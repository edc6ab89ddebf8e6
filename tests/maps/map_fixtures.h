#pragma once
// The committed map and layout fixtures under tests/maps/fixtures, and the picture they
// hold: 48 × 32 pixels in four quadrants (red, green, blue, white).

#include <QColor>
#include <QImage>
#include <QString>

namespace vx::test {

inline QString mapFixture(const QString& relative) {
    return QStringLiteral(VX_MAPS_FIXTURES "/") + relative;
}

inline QImage quadrantPicture() {
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 48; ++x) {
            QColor c = x < 24 ? (y < 16 ? Qt::red : Qt::blue) : (y < 16 ? Qt::green : Qt::white);
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

}  // namespace vx::test

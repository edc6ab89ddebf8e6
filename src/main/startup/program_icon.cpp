/*
 * Chooses an icon from a file, the desktop theme or a built-in drawing, in that order. The drawing
 * is laid out once in grid units and painted anew for each size. It uses QPixmap, so the
 * application object must exist first.
 */
#include "main/startup/program_icon.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>

namespace vx {
namespace {

// The picture on a 64 x 64 grid, at `side` pixels.
QPixmap drawnIcon(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At side 16 the factor is 0.25, so the 60-unit frame becomes 15 pixels wide.
    p.scale(side / 64.0, side / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x34, 0x36));
    p.drawRoundedRect(QRectF(2, 6, 60, 44), 3, 3);
    p.setBrush(QColor(0x34, 0x65, 0xa4));
    const double columns[] = {5, 23.3, 41.6};
    // Start and height of each row; the gaps are one unit, as in 9 + 12.3 = 21.3 before 22.3.
    const double rows[][2] = {{9, 12.3}, {22.3, 12.4}, {35.7, 11.3}};
    for (const auto& row : rows)
        for (const double x : columns)
            p.drawRect(QRectF(x, row[0], x == 41.6 ? 17.4 : 17.3, row[1]));
    // Painted after the nine cells so that it covers them.
    p.setBrush(QColor(0x73, 0xd2, 0x16));
    p.setPen(QPen(QColor(0xee, 0xee, 0xec), 1.5));
    p.drawRect(QRectF(14, 15, 30, 22));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x55, 0x57, 0x53));
    p.drawRect(QRectF(27, 50, 10, 6));
    p.drawRoundedRect(QRectF(18, 56, 28, 3), 1.5, 1.5);
    return pixmap;
}

}  // namespace

QIcon drawnProgramIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(drawnIcon(side));
    return icon;
}

QIcon programIcon(const QString& iconFile, const QString& themeName) {
    if (!iconFile.isEmpty() && QFileInfo(iconFile).isFile()) {
        QIcon file(iconFile);
        // A file that offers no picture size is passed over for the next source.
        if (!file.isNull() && !file.availableSizes().isEmpty())
            return file;
    }
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return drawnProgramIcon();
}

}  // namespace vx

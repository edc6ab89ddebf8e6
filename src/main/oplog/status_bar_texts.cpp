/*
 * Formats the controller id for the status bar and paints one panel's text, with the pen chosen by
 * skin name.
 */
#include "main/oplog/status_bar_texts.h"

#include <QPainter>

namespace vx {

QString deviceIdStatusText(const QString& id) {
    return id.isEmpty() ? QString() : QStringLiteral("ID: ") + id;
}

bool statusTextIsWhite(const QString& skinName) {
    return skinName.contains(QStringLiteral("Black"));
}

void drawStatusPanelText(QPainter& painter, const QRect& panel, const QString& text,
                         const QFont& font, const QString& skinName) {
    if (text.isEmpty())
        return;
    // The font, background mode and pen set below must not leak into the caller's later painting.
    painter.save();
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (statusTextIsWhite(skinName))
        painter.setPen(Qt::white);
    // Only the left and top edges move: a 100 pixel wide panel leaves 95 for the text.
    const QRect area = panel.adjusted(5, 5, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     statusPanelShownText(text, font, area.width()));
    painter.restore();
}

}  // namespace vx

#include "main/oplog/status_bar_texts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vx {

QString deviceIdStatusText(const QString& id) {
    return id.isEmpty() ? QString() : QStringLiteral("ID: ") + id;
}

bool statusTextIsWhite(const QString& skinName) {
    return skinName.contains(QStringLiteral("Black"));
}

QString statusPanelShownText(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

void drawStatusPanelText(QPainter& painter, const QRect& panel, const QString& text,
                         const QFont& font, const QString& skinName) {
    if (text.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    if (statusTextIsWhite(skinName))
        painter.setPen(Qt::white);
    const QRect area = panel.adjusted(5, 5, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     statusPanelShownText(text, font, area.width()));
    painter.restore();
}

}  // namespace vx

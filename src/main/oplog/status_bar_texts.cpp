#include "main/oplog/status_bar_texts.h"

#include "foundation/config/hot_standby_config.h"

#include <QPainter>

namespace vx {

QString deviceIdStatusText(const QString& id) {
    return id.isEmpty() ? QString() : QStringLiteral("ID: ") + id;
}

QString hotStandbyStatusText(const HotStandbyConfig& config) {
    if (!config.enabled)
        return QStringLiteral("单机模式");
    const auto state = [](bool on) { return on ? QStringLiteral("开启") : QStringLiteral("关闭"); };
    return QStringLiteral("双机热备模式：主控设备[设备%1]； 工作状态：设备1[%2]、设备2[%3]")
        .arg(QString::number(config.runDeviceNo), state(config.masterState),
             state(config.slaveState));
}

bool statusTextIsWhite(const QString& skinName) {
    return skinName.contains(QStringLiteral("Black"));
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
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
}

}  // namespace vx

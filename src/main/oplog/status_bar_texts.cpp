#include "main/oplog/status_bar_texts.h"

#include "foundation/config/hot_standby_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/resource_texts.h"

#include <QPainter>

namespace vx {

QString deviceIdStatusText(const QString& id) {
    return id.isEmpty() ? QString() : QStringLiteral("ID: ") + id;
}

QString hotStandbyStatusText(const HotStandbyConfig& config) {
    if (!config.enabled)
        return resText("SSingleWorkMode");
    const auto state = [](bool on) { return resText(on ? "SStatOn" : "SStatOff"); };
    return delphiFormat(resText("SDuleWorkMode"),
                        {config.runDeviceNo, state(config.masterState), state(config.slaveState)});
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

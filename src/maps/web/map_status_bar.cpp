#include "maps/web/map_status_bar.h"

#include "maps/web/web_map_texts.h"

#include <QLabel>

namespace vx::maps {

MapStatusBar::MapStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    const int widths[] = {220, 320, 320, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        if (i == 1 || i == 2)
            panels_[i]->setFixedWidth(widths[i]);
        else
            panels_[i]->setMinimumWidth(widths[i]);
        addWidget(panels_[i], i == 3 ? 1 : 0);
    }
}

void MapStatusBar::setPanel(int index, const QString& text) {
    if (index >= 0 && index < 4)
        panels_[index]->setText(text);
}

void MapStatusBar::setPanelTip(int index, const QString& text) {
    if (index >= 0 && index < 4)
        panels_[index]->setToolTip(text);
}

QString MapStatusBar::panel(int index) const {
    return index >= 0 && index < 4 ? panels_[index]->text() : QString();
}

QString pointerStatusText(const QHash<QString, QString>& values) {
    const QString lng = QStringLiteral("jingdutemp"), lat = QStringLiteral("weidutemp");
    if (!values.contains(lng) || !values.contains(lat))
        return {};
    return webTextf("SWebMapCurPos", {values.value(lng), values.value(lat)});
}

QString clickStatusText(const QHash<QString, QString>& values) {
    const QString lng = values.value(QStringLiteral("jingdu"));
    const QString lat = values.value(QStringLiteral("weidu"));
    if (lng.isEmpty() || lat.isEmpty())
        return {};
    return webTextf("SWebMapClickPos", {lng, lat});
}

}  // namespace vx::maps

/*
 * Lays out the four panels and turns the values read from the page into their texts. setPanel
 * keeps each whole text in texts_ beside the label, because panel 0 may show a shortened one;
 * panel() answers from texts_. The two free functions return an empty text when their values are
 * missing.
 */
#include "maps/web/map_status_bar.h"

#include "foundation/ui/shown_text.h"
#include "maps/web/web_map_texts.h"

#include <QLabel>

namespace vx::maps {

MapStatusBar::MapStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    const int widths[] = {220, 320, 320, 50};
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // The coordinate panels are fixed so that changing numbers do not shift their neighbours.
        if (i == 1 || i == 2)
            panels_[i]->setFixedWidth(widths[i]);
        else
            panels_[i]->setMinimumWidth(widths[i]);
        if (i == 0)
            panels_[i]->setMaximumWidth(kStatePanelMaxWidth);
        // Only the last panel has a stretch factor, so it takes the spare width.
        addWidget(panels_[i], i == 3 ? 1 : 0);
    }
}

void MapStatusBar::setPanel(int index, const QString& text) {
    if (index < 0 || index >= 4)
        return;
    texts_[index] = text;
    if (index != 0) {
        panels_[index]->setText(text);
        return;
    }
    // 440 - 12 leaves 428 pixels for the text.
    constexpr int kRoom = kStatePanelMaxWidth - 12;  // the status bar's frame around the panel
    panels_[0]->setText(statusPanelShownText(text, panels_[0]->font(), kRoom));
    panels_[0]->setToolTip(text);
}

QString MapStatusBar::panel(int index) const {
    return index >= 0 && index < 4 ? texts_[index] : QString();
}

QString pointerStatusText(const QHash<QString, QString>& values) {
    const QString lng = QStringLiteral("jingdutemp"), lat = QStringLiteral("weidutemp");
    // Tests for presence only: empty values still give a text here, unlike in clickStatusText.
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

/*
 * Paints one status text and tells the surrounding layout how much width it wants and how far it
 * may shrink. Changes to the text, the keep-whole flag or the limit call updateGeometry() so that
 * the layout asks for the size hints again.
 */
#include "main/shell/status_text_panel.h"

#include "main/oplog/status_bar_texts.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vx {

StatusTextPanel::StatusTextPanel(QWidget* parent) : QWidget(parent) {}

void StatusTextPanel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setToolTip(text);  // the whole text, where the panel is too narrow for it
    updateGeometry();
    update();
}

void StatusTextPanel::setSkinName(const QString& name) {
    skinName_ = name;
    update();
}

QSize StatusTextPanel::sizeHint() const {
    const QFontMetrics fm(font());
    // The offset counts on both sides across but once in height: a text 80 wide and 16 high gives
    // 90 by 21.
    return {fm.horizontalAdvance(text_) + 2 * kTextOffset, fm.height() + kTextOffset};
}

void StatusTextPanel::setKeepWhole(bool whole) {
    keepWhole_ = whole;
    updateGeometry();
}

void StatusTextPanel::setWholeLimit(int limit) {
    limit = std::max(0, limit);
    if (limit == wholeLimit_)
        return;
    wholeLimit_ = limit;
    updateGeometry();
}

QSize StatusTextPanel::minimumSizeHint() const {
    // A hint 210 wide under a limit of 150 yields 150; an empty text may shrink to nothing.
    if (keepWhole_ && !text_.isEmpty())
        return {std::min(sizeHint().width(), wholeLimit_), sizeHint().height()};
    return {0, QFontMetrics(font()).height() + kTextOffset};
}

void StatusTextPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawStatusPanelText(painter, rect(), text_, font(), skinName_);
}

}  // namespace vx

#include "main/shell/console_status_bar.h"

#include "main/oplog/status_bar_texts.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyleOption>

namespace vx {

ConsoleStatusBar::ConsoleStatusBar(QWidget* parent) : QStatusBar(parent) {
    connect(this, &QStatusBar::messageChanged, this,
            [this](const QString& message) { setToolTip(message); });
}

QRect ConsoleStatusBar::messageRect() const {
    int right = width() - 12;
    for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Widgets that are not permanent are hidden while a message shows.
        if (w->isVisible())
            right = std::min(right, w->x() - 2);
    }
    constexpr int kLeft = 6;
    return QRect(kLeft, 0, std::max(0, right - kLeft), height());
}

QString ConsoleStatusBar::shownMessage() const {
    const QString message = currentMessage();
    return message.isEmpty() ? QString()
                             : statusPanelShownText(message, font(), messageRect().width());
}

void ConsoleStatusBar::paintEvent(QPaintEvent* event) {
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    // As the bar paints itself, with the message cut at a word.
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect frame = w->geometry().adjusted(-2, -1, 2, 1);
        if (!w->isVisible() || !event->rect().intersects(frame))
            continue;
        QStyleOption item(0);
        item.rect = frame;
        item.palette = palette();
        item.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &item, &p, w);
    }
    p.setPen(palette().windowText().color());
    p.drawText(messageRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
               shownMessage());
}

}  // namespace vx

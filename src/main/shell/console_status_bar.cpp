#include "main/shell/console_status_bar.h"

#include "main/oplog/status_bar_texts.h"
#include "main/shell/status_text_panel.h"

#include <QPainter>
#include <QPaintEvent>
#include <QStyleOption>

namespace vx {

ConsoleStatusBar::ConsoleStatusBar(QWidget* parent) : QStatusBar(parent) {
    // The message's line: the bar's top margin while a message shows, outside the bar's own
    // layout (whose items a message would hide).
    message_ = new StatusTextPanel(this);
    message_->setObjectName(QStringLiteral("StatusMessage"));
    message_->hide();
    keepMessageLine();
    connect(this, &QStatusBar::messageChanged, this, &ConsoleStatusBar::showMessageLine);
}

void ConsoleStatusBar::keepMessageLine() {
    const int line = message_->sizeHint().height();
    if (contentsMargins().top() != line)
        setContentsMargins(0, line, 0, 0);
    placeMessageLine();
}

void ConsoleStatusBar::changeEvent(QEvent* event) {
    QStatusBar::changeEvent(event);
    // A skin or font of another height: the line follows, once, not with each message.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepMessageLine();
}

void ConsoleStatusBar::addPanel(QWidget* widget, int stretch) {
    addPermanentWidget(widget, stretch);
}

void ConsoleStatusBar::setSkinName(const QString& name) {
    message_->setSkinName(name);
}

void ConsoleStatusBar::showMessageLine(const QString& message) {
    message_->setText(message);
    setToolTip(message);
    message_->setVisible(!message.isEmpty());
}

void ConsoleStatusBar::placeMessageLine() {
    message_->setGeometry(0, 0, width(), contentsMargins().top());
}

void ConsoleStatusBar::resizeEvent(QResizeEvent* event) {
    limitWholePanels();
    QStatusBar::resizeEvent(event);
    placeMessageLine();
}

bool ConsoleStatusBar::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest)
        limitWholePanels();
    return QStatusBar::event(event);
}

void ConsoleStatusBar::limitWholePanels() {
    // Each item of the bar takes a few pixels of frame and spacing beside its width.
    constexpr int kItemRoom = 8;
    int taken = 0;
    QList<StatusTextPanel*> whole;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == message_ || w->isHidden())
            continue;
        taken += kItemRoom;
        if (auto* panel = qobject_cast<StatusTextPanel*>(w)) {
            if (panel->keepsWhole())
                whole << panel;
            else
                taken += panel->minimumWidth();
            continue;
        }
        taken += std::max(w->sizeHint().width(), w->minimumWidth());
    }
    if (whole.isEmpty())
        return;
    const int room = std::max(0, contentsRect().width() - taken) / int(whole.size());
    for (StatusTextPanel* panel : std::as_const(whole))
        panel->setWholeLimit(room);
}

int ConsoleStatusBar::messageWidth() const {
    return std::max(0, width() - StatusTextPanel::kTextOffset);
}

QRect ConsoleStatusBar::messageRect() const {
    if (currentMessage().isEmpty())
        return {};
    return QRect(StatusTextPanel::kTextOffset, 0, messageWidth(), contentsMargins().top());
}

QString ConsoleStatusBar::shownMessage() const {
    // As the message's line draws it.
    const QString message = currentMessage();
    return message.isEmpty() ? QString()
                             : statusPanelShownText(message, message_->font(), messageWidth());
}

void ConsoleStatusBar::paintEvent(QPaintEvent* event) {
    // As the bar paints itself without a message: the message has its own line.
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &opt, &p, this);
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect frame = w->geometry().adjusted(-2, -1, 2, 1);
        if (w == message_ || !w->isVisible() || !event->rect().intersects(frame))
            continue;
        QStyleOption item(0);
        item.rect = frame;
        item.palette = palette();
        item.state = QStyle::State_None;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &item, &p, w);
    }
}

}  // namespace vx

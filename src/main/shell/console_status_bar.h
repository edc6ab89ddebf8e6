#pragma once
// The main window's status bar. A message longer than the status line is shown up to a
// word's end with "…" (Qt's own bar cuts it where the line ends, mid-word); the bar's tool tip
// is then the whole message. The message list keeps every message whole as before.

#include <QStatusBar>

namespace vx {

class ConsoleStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit ConsoleStatusBar(QWidget* parent = nullptr);

    // The part of the bar the message takes: from the left edge to the first widget still
    // shown beside a message (the permanent ones) or the size grip.
    QRect messageRect() const;
    // The message as the line shows it; empty without a message.
    QString shownMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vx

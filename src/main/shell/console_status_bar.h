#pragma once
// The main window's status bar: the panels' line (the text panels, the progress bar, the zoom
// bar, none of which a message hides) and, while a message shows, the message on a line of
// its own above it, so that the panels (the controller's id, the hot-standby state ...) stay
// in view. A message longer than its line is shown up to a word's end with "…"; the bar's
// tool tip is then the whole message. The message list keeps every message whole as before.

#include <QStatusBar>

namespace vx {

class StatusTextPanel;

class ConsoleStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit ConsoleStatusBar(QWidget* parent = nullptr);

    // Puts a widget on the panels' line, after those put there before.
    void addPanel(QWidget* widget, int stretch = 0);
    // The skin in use decides the message's colour, as the panels'.
    void setSkinName(const QString& name);

    // The width a message's text has on its line.
    int messageWidth() const;
    // The part of the bar the message's text takes; empty without a message.
    QRect messageRect() const;
    // The message as the line shows it; empty without a message.
    QString shownMessage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMessageLine(const QString& message);
    void placeMessageLine();

    StatusTextPanel* message_ = nullptr;
};

}  // namespace vx

#pragma once
// The main window's status bar: the panels' line (the text panels, the progress bar, the zoom
// bar, none of which a message hides) and above it the message's line, so that the panels
// (the controller's id, the hot-standby state ...) stay in view. The message's line is kept
// whether a message shows or not: a message coming and going never moves what lies above
// the bar (the display-wall panel's buttons, the wall). A message longer than its line is shown up to a word's end with "…"; the bar's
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
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showMessageLine(const QString& message);
    void keepMessageLine();
    void placeMessageLine();
    // The room a panel kept whole may take: what the others cannot give (the widgets that are
    // not text panels, such as the zoom bar and the progress bar, at their full size; the
    // text panels at their least width) stays theirs.
    void limitWholePanels();

    StatusTextPanel* message_ = nullptr;
};

}  // namespace vx

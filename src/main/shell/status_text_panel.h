#pragma once
// One text panel of the main window's status bar. Its text is drawn 5 pixels right of and
// below the panel's corner on a transparent background, in white under a skin whose name
// contains "Black" (see oplog/status_bar_texts.h). Its tool tip is its whole text, which a
// narrow panel cuts.

#include <QString>
#include <QWidget>

namespace vx {

class StatusTextPanel final : public QWidget {
    Q_OBJECT
public:
    // How far right of and below the panel's corner the text begins.
    static constexpr int kTextOffset = 5;

    explicit StatusTextPanel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The skin in use decides the text colour.
    void setSkinName(const QString& name);
    QString skinName() const { return skinName_; }
    // A panel kept whole never gets narrower than its text: the bar takes the room it lacks
    // from the other panels, which cut their texts; only where the bar has not that much room
    // beside what cannot give way (the zoom bar, the panels' least widths), it is as wide as
    // `limit` and cuts its text too (its tool tip whole).
    void setKeepWhole(bool whole);
    bool keepsWhole() const { return keepWhole_; }
    void setWholeLimit(int limit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString skinName_;
    bool keepWhole_ = false;
    int wholeLimit_ = QWIDGETSIZE_MAX;
};

}  // namespace vx

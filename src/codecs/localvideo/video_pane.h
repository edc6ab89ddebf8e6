#pragma once
// One video pane: a widget that shows the pictures a player hands it, scaled to fill the
// pane, with a frame that marks the selected pane. A camera plug-in's player draws into the
// pane's native window instead (nativeHandle()); the pane then paints only its background.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace vx::codecs {

class VideoPane : public QWidget {
    Q_OBJECT
public:
    explicit VideoPane(int index = 0, QWidget* parent = nullptr);

    int index() const { return index_; }
    void setSelected(bool on);
    bool isSelected() const { return selected_; }
    void setColors(QColor background, QColor border);

    // The picture shown until the next one or clearPicture().
    void showPicture(const QImage& picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // The stream of the pane broke off: its last picture is dimmed under `text` until
    // setLost(false).
    void setLost(bool on, const QString& text = QString());
    bool isLost() const { return lost_; }
    // Pictures shown since creation (tests, diagnostics).
    int pictureCount() const { return pictureCount_; }

    // The native window id a plug-in player draws into (makes the pane a native window).
    std::uintptr_t nativeHandle();

Q_SIGNALS:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    bool selected_ = false;
    QColor background_{0xA0, 0xA0, 0xA0};
    QColor border_{0xC0, 0xC0, 0xC0};
    QImage picture_;
    int pictureCount_ = 0;
    bool lost_ = false;
    QString lostText_;
};

}  // namespace vx::codecs

#pragma once
// One video panel of the live-view panel area: a bordered panel (green, red when selected)
// holding an inner video surface that live video is drawn into. With the design flag set it
// is moved by its body and resized by its edges and corners; a double-click maximises it
// over its parent and restores it again.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class QMenu;

namespace vx::maps {

class FrameDragger;

class DesignPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultBorderWidth = 3;

    explicit DesignPanel(QWidget* parent = nullptr);

    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index) { itemIndex_ = index; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    // Set: the panel moves and resizes with the mouse.
    bool designFlag() const { return design_; }
    void setDesignFlag(bool on);
    // Drawn half transparent over the panel area.
    void setTranslucent(bool on);

    // The inner surface live video is drawn into.
    QWidget* videoSurface() const { return surface_; }
    // The surface's native window, for a player that draws into it. Making it native makes
    // the panel's siblings native windows too, created above the panel's (over a web map the
    // map's window would cover the picture): the panel's window goes back on top.
    std::uintptr_t playWindow();
    // Raises the panel over its siblings, native windows included.
    void bringToFront();
    // The camera shown, as the live view names it (empty when none).
    QString cameraSdkId;
    QString placementName;

    bool isMaximized() const { return maximized_; }
    QRect restoreBounds() const { return restore_; }
    void toggleMaximize();

    // The menu shown on a right click (not owned); none: no menu.
    void setPopupMenu(QMenu* menu) { menu_ = menu; }
    void showPopup();

Q_SIGNALS:
    // A left press on the panel (its ItemIndex).
    void selected(vx::maps::DesignPanel* panel, int itemIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void placeSurface();

    QColor borderColor_ = Qt::green;
    int borderWidth_ = kDefaultBorderWidth;
    int itemIndex_ = 0;
    bool selected_ = false;
    bool design_ = true;
    bool translucent_ = false;
    bool maximized_ = false;
    QRect restore_;
    QWidget* surface_;
    FrameDragger* dragger_;
    QMenu* menu_ = nullptr;
};

}  // namespace vx::maps

#pragma once
// The split video window: a square grid of equal video panes (1, 4, 9, 16, 25, 36 or 49) for
// local playback. The window owns its 49 panes for its whole life and only shows, hides and
// places them; one pane is active (drawn with its own border colour), a double click
// maximises the active pane and restores the grid, and sources dragged onto a pane go to
// the owner. The owner draws the decoded pictures into the panes.

#include "foundation/delphi/color.h"

#include <QFrame>
#include <QWidget>
#include <array>
#include <functional>

namespace vx {

enum class PaneStyle : quint8 { Pane1, Pane4, Pane9, Pane16, Pane25, Pane36, Pane49 };

class MZVideoWindow;

// One pane: a panel with a border of its own colour and width.
class VPanel : public QFrame {
    Q_OBJECT
public:
    explicit VPanel(MZVideoWindow& window, int itemIndex);

    int itemIndex() const { return itemIndex_; }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);
    TColor borderColor() const { return borderColor_; }
    void setBorderColor(TColor color);
    int activeBarWidth() const { return activeBarWidth_; }
    void setActiveBarWidth(int width) { activeBarWidth_ = width; }
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    TColor color() const { return color_; }
    void setColor(TColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    MZVideoWindow& window_;
    int itemIndex_;
    int borderWidth_ = 2;
    TColor borderColor_ = 0x00FF00;
    TColor color_ = 0;
    int activeBarWidth_ = 60;
    QString caption_;
};

class MZVideoWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPaneCount = 49;
    // Edge zones of a pane.
    enum Zone { kTop = 1, kBottom = 2, kLeft = 3, kRight = 4 };

    explicit MZVideoWindow(QWidget* parent = nullptr);
    ~MZVideoWindow() override;

    // 1, 4, 9 .. 49 by style; -1 for another value.
    static int paneCount(PaneStyle style);
    int getPaneCount() const { return paneCount(splitStyle_); }
    VPanel* getPanel(int index) const;
    VPanel* getActivePanel() const { return getPanel(activeIndex_); }

    PaneStyle splitStyle() const { return splitStyle_; }
    void setSplitStyle(PaneStyle style);
    TColor panelColor() const { return panelColor_; }
    void setPanelColor(TColor color);
    TColor panelBorderColor() const { return panelBorderColor_; }
    void setPanelBorderColor(TColor color);
    TColor activePanelBorderColor() const { return activeBorderColor_; }
    void setActivePanelBorderColor(TColor color);
    int panelBorderWidth() const { return panelBorderWidth_; }
    void setPanelBorderWidth(int width);
    int activeBarWidth() const { return activeBarWidth_; }
    void setActiveBarWidth(int width);
    bool showWindowCaption() const { return showCaption_; }
    void setShowWindowCaption(bool show);
    int activeIndex() const { return activeIndex_; }
    int prevIndex() const { return prevIndex_; }
    bool maximized() const { return maximized_; }

    // The events the owner sets.
    std::function<void(VPanel* pane, int index)> onSelected;
    std::function<bool(VPanel* pane, QObject* source)> onGetDropSrc;
    std::function<void(VPanel* pane, int index)> onVWDragDrop;
    std::function<void(VPanel* pane, int zone, QPoint screenPos)> onPaneEdge;
    std::function<void(VPanel* pane)> onPaneLeave;
    std::function<void()> onClick;
    std::function<void()> onDblClick;

    // What the panes report.
    void paneClicked(VPanel& pane);
    void paneRightPressed(VPanel& pane);
    void paneDoubleClicked();
    bool paneDragOver(VPanel& pane, QObject* source);
    void paneDropped(VPanel& pane, QObject* source);
    void paneMouseMoved(VPanel& pane, QPoint local);

    // Places the panes for a style in the current client area.
    void layoutPanes(PaneStyle style);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showActiveBorder(int newIndex, int oldIndex);

    std::array<VPanel*, kPaneCount> panes_{};
    PaneStyle splitStyle_ = PaneStyle::Pane4;
    TColor panelColor_ = 0xA0A0A0;
    TColor panelBorderColor_ = 0xC0C0C0;
    TColor activeBorderColor_ = 0x0000FF;
    int panelBorderWidth_ = 2;
    int activeBarWidth_ = 60;
    bool showCaption_ = true;
    int activeIndex_ = 0;
    int prevIndex_ = 0;
    bool maximized_ = false;
};

// The grid cell sizes of n equal parts of `total` pixels: the first total mod n parts are one
// pixel larger.
std::vector<int> splitSizes(int total, int n);

}  // namespace vx

/*
 * Arranges a fixed set of pane widgets into a grid and keeps track of the active one. A pane
 * paints itself and passes its mouse and drag events to the window; for a press the window updates
 * the active and previous index, recolours the borders and then calls the owner's callbacks that
 * are set. Pane geometry is set in layoutPanes alone, which runs at construction, on a resize, on
 * a new split style and on a double click. Colours and widths are held by the window and copied
 * into the panes, so a setter has to change both.
 */
#include "main/video/mz_video_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vx {

// --- VPanel --------------------------------------------------------------------------------

VPanel::VPanel(MZVideoWindow& window, int itemIndex)
    : QFrame(&window), window_(window), itemIndex_(itemIndex) {
    setObjectName(QStringLiteral("VideoWnd%1").arg(itemIndex + 1));
    setAcceptDrops(true);
    // Without tracking, Qt reports moves only while a button is held, and the edge zones have to
    // react to plain hovering.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // rectangle itself, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VPanel::setBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

void VPanel::setBorderColor(TColor color) {
    borderColor_ = color;
    update();
}

void VPanel::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void VPanel::setColor(TColor color) {
    color_ = color;
    update();
}

void VPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), toQColor(color_));
    if (!caption_.isEmpty()) {
        QFont f = font();
        f.setBold(true);
        f.setPointSize(30);
        p.setFont(f);
        p.setPen(Qt::green);
        p.drawText(rect(), Qt::AlignCenter, caption_);
    }
    if (borderWidth_ > 0) {
        QPen pen(toQColor(borderColor_));
        pen.setWidth(borderWidth_);
        // The default bevel join would cut off the corners of a thick border.
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const int half = borderWidth_ / 2;
        p.drawRect(rect().adjusted(half, half, -half - (borderWidth_ % 2 ? 0 : 1),
                                   -half - (borderWidth_ % 2 ? 0 : 1)));
    }
}

void VPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        window_.paneRightPressed(*this);
    else if (event->button() == Qt::LeftButton)
        window_.paneClicked(*this);
}

// Qt sends a normal press before the double click, so this pane is already the active one and the
// window needs no pane argument.
void VPanel::mouseDoubleClickEvent(QMouseEvent*) {
    window_.paneDoubleClicked();
}

void VPanel::mouseMoveEvent(QMouseEvent* event) {
    window_.paneMouseMoved(*this, event->position().toPoint());
}

// The owner decides through onGetDropSrc whether the pane takes the source. The source is null
// when the drag began in another application.
void VPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (window_.paneDragOver(*this, event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (window_.paneDragOver(*this, event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VPanel::dropEvent(QDropEvent* event) {
    window_.paneDropped(*this, event->source());
    event->acceptProposedAction();
}

// --- MZVideoWindow -----------------------------------------------------------------------

std::vector<int> splitSizes(int total, int n) {
    std::vector<int> out;
    if (n <= 0)
        return out;
    // For 317 pixels and n = 2, base is 158 and extra 1, which gives 159 and 158. The parts add up
    // to the total, so rounding leaves no gap.
    const int base = total / n;
    const int extra = total % n;
    for (int i = 0; i < n; ++i)
        out.push_back(i < extra ? base + 1 : base);
    return out;
}

MZVideoWindow::MZVideoWindow(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(panelColor_));
    setPalette(pal);
    for (int i = 0; i < kPaneCount; ++i) {
        // The window is the Qt parent and deletes the panes, which is why panes_ holds plain
        // pointers and the destructor does nothing.
        auto* pane = new VPanel(*this, i);
        pane->setColor(panelColor_);
        pane->setBorderColor(panelBorderColor_);
        pane->setBorderWidth(panelBorderWidth_);
        pane->setActiveBarWidth(activeBarWidth_);
        pane->setCaption(QString::number(i + 1));
        pane->hide();
        panes_[size_t(i)] = pane;
    }
    resize(320, 240);
    // Qt holds back the resize event of a hidden widget until it is shown, so the panes are placed
    // here explicitly.
    layoutPanes(splitStyle_);
    // -1 names no pane: getPanel returns null for it and no border is reset.
    showActiveBorder(activeIndex_, -1);
}

MZVideoWindow::~MZVideoWindow() = default;

int MZVideoWindow::paneCount(PaneStyle style) {
    const int v = int(style);
    // Pane16 has the value 3, so it gives 4 * 4 = 16.
    return v >= 0 && v <= 6 ? (v + 1) * (v + 1) : -1;
}

VPanel* MZVideoWindow::getPanel(int index) const {
    return index >= 0 && index < kPaneCount ? panes_[size_t(index)] : nullptr;
}

void MZVideoWindow::layoutPanes(PaneStyle style) {
    const QRect client = contentsRect();
    // A single pane means the active one, whatever its index, and it fills the whole client area.
    if (style == PaneStyle::Pane1) {
        for (int i = 0; i < kPaneCount; ++i) {
            VPanel* p = panes_[size_t(i)];
            if (i == activeIndex_) {
                p->setGeometry(client);
                p->show();
            } else {
                p->hide();
            }
        }
        return;
    }
    // The style must be one of the enum's values: anything above Pane49 would index past panes_.
    const int n = int(style) + 1;
    // One pixel is held back in each direction: a client 318 wide is split as 317, and its last
    // pixel column stays uncovered.
    const std::vector<int> widths = splitSizes(client.width() - 1, n);
    const std::vector<int> heights = splitSizes(client.height() - 1, n);
    int top = client.top();
    for (int r = 0; r < n; ++r) {
        int left = client.left();
        for (int c = 0; c < n; ++c) {
            // Panes fill the grid row by row: with n = 3, row 1 and column 2 hold pane 5,
            // captioned 6.
            VPanel* p = panes_[size_t(r * n + c)];
            p->setGeometry(left, top, widths[size_t(c)], heights[size_t(r)]);
            p->show();
            left += widths[size_t(c)];
        }
        top += heights[size_t(r)];
    }
    for (int i = n * n; i < kPaneCount; ++i)
        panes_[size_t(i)]->hide();
}

void MZVideoWindow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutPanes(maximized_ ? PaneStyle::Pane1 : splitStyle_);
}

void MZVideoWindow::setSplitStyle(PaneStyle style) {
    if (style == splitStyle_)
        return;
    splitStyle_ = style;
    // The active pane stays among the panes shown: a camera dropped or a command given next
    // goes to a pane the operator sees (one pane shows the active pane, whichever it is).
    const int count = paneCount(style);
    // With pane 10 active, a change to Pane9 moves the selection to pane 0, since 10 >= 9. A
    // change to Pane1 has a count of 1 and keeps pane 10.
    const bool moved = count > 1 && activeIndex_ >= count;
    if (moved) {
        prevIndex_ = activeIndex_;
        activeIndex_ = 0;
    }
    layoutPanes(style);
    showActiveBorder(activeIndex_, prevIndex_);
    if (moved && onSelected)
        onSelected(panes_[0], activeIndex_);
}

void MZVideoWindow::setPanelColor(TColor color) {
    if (color == panelColor_)
        return;
    panelColor_ = color;
    // The palette colours the window's own area around the panes; the panes fill themselves and
    // need the colour separately.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(color));
    setPalette(pal);
    for (VPanel* p : panes_)
        p->setColor(color);
}

void MZVideoWindow::setPanelBorderColor(TColor color) {
    if (color == panelBorderColor_)
        return;
    panelBorderColor_ = color;
    for (VPanel* p : panes_)
        p->setBorderColor(color);
    // The active pane keeps its highlight.
    if (VPanel* active = getActivePanel())
        active->setBorderColor(activeBorderColor_);
}

void MZVideoWindow::setActivePanelBorderColor(TColor color) {
    activeBorderColor_ = color;
    if (VPanel* active = getActivePanel())
        active->setBorderColor(color);
}

void MZVideoWindow::setPanelBorderWidth(int width) {
    if (width == panelBorderWidth_)
        return;
    panelBorderWidth_ = width;
    for (VPanel* p : panes_)
        p->setBorderWidth(width);
}

void MZVideoWindow::setActiveBarWidth(int width) {
    if (width == activeBarWidth_)
        return;
    activeBarWidth_ = width;
    for (VPanel* p : panes_)
        p->setActiveBarWidth(width);
}

void MZVideoWindow::setShowWindowCaption(bool show) {
    showCaption_ = show;
    // An empty caption makes paintEvent skip the number.
    for (int i = 0; i < kPaneCount; ++i)
        panes_[size_t(i)]->setCaption(show ? QString::number(i + 1) : QString());
}

// The old border is reset before the new one is highlighted. The order matters when both indexes
// are equal, as after a second click on the active pane: the highlight has to win.
void MZVideoWindow::showActiveBorder(int newIndex, int oldIndex) {
    if (newIndex < 0)
        return;
    if (VPanel* old = getPanel(oldIndex))
        old->setBorderColor(panelBorderColor_);
    if (VPanel* now = getPanel(newIndex))
        now->setBorderColor(activeBorderColor_);
}

void MZVideoWindow::paneClicked(VPanel& pane) {
    prevIndex_ = activeIndex_;
    activeIndex_ = pane.itemIndex();
    showActiveBorder(activeIndex_, prevIndex_);
    if (onClick)
        onClick();
}

// Selects the pane as a left press does, but also passes it to the owner through onSelected,
// before onClick. After a left press the owner gets onClick alone and can read activeIndex().
void MZVideoWindow::paneRightPressed(VPanel& pane) {
    if (activeIndex_ == -1)
        return;
    if (pane.itemIndex() != activeIndex_)
        showActiveBorder(pane.itemIndex(), activeIndex_);
    prevIndex_ = activeIndex_;
    activeIndex_ = pane.itemIndex();
    if (onSelected)
        onSelected(&pane, activeIndex_);
    if (onClick)
        onClick();
}

void MZVideoWindow::paneDoubleClicked() {
    // The layout is chosen from the old state, so the flag may only be flipped afterwards.
    // resizeEvent relies on that flag to keep a maximised pane maximised.
    layoutPanes(maximized_ ? splitStyle_ : PaneStyle::Pane1);
    maximized_ = !maximized_;
    showActiveBorder(activeIndex_, prevIndex_);
    if (onDblClick)
        onDblClick();
}

bool MZVideoWindow::paneDragOver(VPanel& pane, QObject* source) {
    return onGetDropSrc && onGetDropSrc(&pane, source);
}

// Qt delivers a drop only where the last drag move was accepted, so onGetDropSrc has already
// agreed to the source and is not asked again.
void MZVideoWindow::paneDropped(VPanel& pane, QObject* source) {
    if (onGetDropSrc && onVWDragDrop)
        onVWDragDrop(&pane, pane.itemIndex());
}

// Sorts the pointer into an edge zone or the middle. In a pane of 200 by 150 with a bar of 60,
// (100, 10) is the top and (100, 75) the middle. Left and right are tested first, so the corner
// (10, 10) counts as left. A pane narrower than the bar reports nothing.
void MZVideoWindow::paneMouseMoved(VPanel& pane, QPoint local) {
    const int bar = pane.activeBarWidth();
    const int w = pane.width();
    const int h = pane.height();
    if (w < bar)
        return;
    int zone = 0;
    if (local.x() < bar)
        zone = kLeft;
    else if (local.x() >= w - bar)
        zone = kRight;
    else if (local.y() < bar)
        zone = kTop;
    else if (local.y() >= h - bar)
        zone = kBottom;
    // Zone values start at 1, which leaves 0 for the middle. onPaneLeave therefore runs on each
    // move there, not just once on leaving an edge.
    if (zone != 0) {
        if (onPaneEdge)
            onPaneEdge(&pane, zone, pane.mapToGlobal(local));
    } else if (onPaneLeave) {
        onPaneLeave(&pane);
    }
}

}  // namespace vx

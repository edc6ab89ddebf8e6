/*
 * Drives a wall canvas widget: keeps the model, the zoom, the scroll bars and the painted frame in
 * step, and turns Qt events into calls on two helpers, one for mouse, keyboard and drags and one
 * for touch. Changes land in model_ first, then go through redraw() or updateScrollBars(), which
 * ask for a repaint. The frame is composed in paintFrame(), for the screen and for an image on
 * request. Code that uses the view size calls syncSize() first, and updatingBars_ keeps
 * programmatic scroll bar moves from coming back as user scrolling. The owner may answer questions
 * such as whether a window may be deleted.
 */
#include "wall/wnd_mgr.h"

#include "wall/drop_source.h"
#include "wall/hit_test.h"
#include "wall/small_screen_layout.h"
#include "wall/small_screen_store.h"
#include "wall/wall_painter.h"
#include "wall/wnd_operations.h"
#include "wall/zoom_scroll.h"

#include "foundation/lang/lang_mgr.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

// The values go in by position as control, alt, shift. All three are bools, so swapping two would
// still compile. Other modifiers, such as Meta, are dropped.
KeyMods modsOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier),
            m.testFlag(Qt::ShiftModifier)};
}

}  // namespace

WndMgr::WndMgr(QWidget* parent) : QWidget(parent), interaction_(*this), touch_(*this) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background before a paint, so each paint has to cover the exposed area
    // itself; paintEvent draws the complete frame for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking, Qt sends moves only while a button is held, and the hover state would not
    // follow a free pointer.
    setMouseTracking(true);
    setAcceptDrops(true);

    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {hBar_, vBar_}) {
        // The bars take no focus, so Escape and Delete keep going to the canvas after a bar is
        // clicked.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    connect(hBar_, &QScrollBar::valueChanged, this, [this](int v) { onScroll(true, v); });
    connect(vBar_, &QScrollBar::valueChanged, this, [this](int v) { onScroll(false, v); });
    model_.view.hBarHeight = hBar_->sizeHint().height();
    model_.view.vBarWidth = vBar_->sizeHint().width();

    // Caption sizes and button images both follow the vertical DPI. A screen that reports zero or
    // less is treated as 96.
    const double ppi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    model_.metrics = CaptionMetrics::forPpi(ppi);
    buttonImages_ = makeCaptionButtonImages(ppi);

    // The helpers can hold pointers to model objects. This hook makes both drop an object when the
    // model frees it, so neither follows a stale pointer.
    model_.onItemFreed = [this](const VXObj* obj) {
        interaction_.forget(obj);
        touch_.forget(obj);
    };
    updateLayout(model_);
    model_.cellRange = kNullRect;

    autoScrollTimer_.setInterval(150);
    // A timer tick carries no input event, so the modifier keys are queried live. The timer runs
    // from construction on, whether or not a drag is under way.
    connect(&autoScrollTimer_, &QTimer::timeout, this,
            [this] { interaction_.autoScroll(modsOf(QGuiApplication::queryKeyboardModifiers())); });
    autoScrollTimer_.start();
}

WndMgr::~WndMgr() {
    // Members are destroyed in reverse order, so touch_ and interaction_ are gone before model_.
    // The hook is removed first, or objects freed by the model's destruction could call into dead
    // helpers.
    model_.onItemFreed = nullptr;
}

// --- options ---------------------------------------------------------------------------

void WndMgr::setLocked(bool value) {
    model_.options.locked = value;
    redraw();
}

void WndMgr::setCloseButtonShown(bool value) {
    // Setting the same value again neither repaints nor emits changed().
    if (model_.options.closeButton == value)
        return;
    model_.options.closeButton = value;
    redraw();
}

void WndMgr::setForeAlpha(int value) {
    model_.options.foreAlpha = value;
    redraw();
}

void WndMgr::setCellTitleStayOnTop(bool value) {
    model_.options.cellTitleStayOnTop = value;
    redraw();
}

void WndMgr::setSmallScrDesignMode(bool value) {
    model_.options.smallScrDesignMode = value;
    redraw();
}

void WndMgr::setLEDDesignMode(bool value) {
    model_.options.ledDesignMode = value;
    redraw();
}

void WndMgr::setShowWndInfo(bool value) {
    model_.options.showWndInfo = value;
    redraw();
}

void WndMgr::setChannelMode(bool value) {
    model_.options.channelMode = value;
    redraw();
}

void WndMgr::setLogicLeft(int value) {
    model_.view.logicLeft = value;
    updateScrollBars();
}

void WndMgr::setLogicTop(int value) {
    model_.view.logicTop = value;
    updateScrollBars();
}

void WndMgr::setDispRate(double value) {
    // The zoom keeps the centre of the view, so the control size must be current first. If
    // applyDispRate returns false, the method ends without a repaint or dispRateChange.
    syncSize();
    if (!applyDispRate(model_, value))
        return;
    updateScrollBars();
    Q_EMIT dispRateChange();
}

void WndMgr::setMainScrVisible(bool value) {
    // A selected window is deselected when the main screens are hidden. A selected small screen
    // stays selected.
    if (!value && dynamic_cast<WndObj*>(model_.selected))
        setSelected(nullptr);
    model_.options.mainScrVisible = value;
    updateScrollBars();
}

// --- windows and selection ---------------------------------------------------------------

void WndMgr::clearWnds() {
    // Cleared before the windows go, so the selection never points at a removed one. The field is
    // set directly, so selectionChange is not emitted from here.
    model_.selected = nullptr;
    model_.clearWnds();
    redraw();
}

// With fireEvent and an owner set, index must name an existing window, because the owner receives
// it by reference. Deletion is allowed unless the owner sets allow to false.
void WndMgr::deleteWnd(int index, bool fireEvent) {
    WndObj* wnd = model_.getWnd(index);
    bool allow = true;
    if (fireEvent && owner_)
        owner_->wndDelete(this, *wnd, allow);
    if (allow) {
        // The handler may have changed the list; find the window again.
        const int at = model_.indexOf(wnd);
        if (at >= 0) {
            // Noted before the removal, since neither wnd nor the selection can be relied on
            // afterwards. If the removed window was selected, the top one takes its place.
            const bool wasSelected = model_.selected == wnd;
            model_.removeWnd(at);
            if (wasSelected)
                model_.selected = model_.topWnd();
        }
    }
    redraw();
}

// Selecting the current object again does nothing, so selectionChange stands for a real change.
void WndMgr::setSelected(VXObj* obj) {
    if (obj == model_.selected)
        return;
    model_.selected = obj;
    if (auto* s = dynamic_cast<SmallScr*>(obj)) {
        const Rect& r = model_.cellRange;
        // The range bounds are inclusive. With columns 1 to 3 and rows 0 to 2, a small screen at
        // column 3, row 2 of the same group keeps the range, so several cells stay marked. One at
        // column 4, row 2 replaces it with the single cell (4, 2, 4, 2).
        const bool inside = model_.cellRangeKind == 1 && model_.cellRangeGroup == s->scrGroup &&
                            !isNullRect(r) && s->col >= r.left && s->col <= r.right &&
                            s->row >= r.top && s->row <= r.bottom;
        if (!inside) {
            model_.cellRange = Rect(s->col, s->row, s->col, s->row);
            model_.cellRangeKind = 1;
            model_.cellRangeGroup = s->scrGroup;
        }
    }
    // An object and a current cell exclude each other, so a selection resets the cell to (-1, -1).
    // Clearing the selection leaves the cell alone.
    if (obj)
        model_.currentCell = QPoint(-1, -1);
    selectionChanged();
}

void WndMgr::selectionChanged() {
    redraw();
    Q_EMIT selectionChange();
}

void WndMgr::setCurrentCell(QPoint colRow) {
    model_.currentCell = colRow;
    redraw();
}

// A stored cell counts only outside channel mode, with nothing selected and with both coordinates
// at zero or above.
bool WndMgr::hasCurrentCell() const {
    return !model_.options.channelMode && !model_.selected && model_.currentCell.x() >= 0 &&
           model_.currentCell.y() >= 0;
}

// --- wall shape ---------------------------------------------------------------------------

void WndMgr::setupWall(const WallSetup& setup) {
    // The vx:: prefix is needed: inside the class, the plain name finds this member and hides the
    // free function. The same holds for the other forwarding methods.
    vx::setupWall(model_, setup);
    updateScrollBars();
}

void WndMgr::setupLEDWall(int subRowCount, int subColCount) {
    vx::setupLEDWall(model_, subRowCount, subColCount);
}

void WndMgr::sortLEDScreens() {
    vx::sortLEDScreens(model_);
}

// --- small screens ------------------------------------------------------------------------

void WndMgr::loadSmallScrs(const IniFile& ini) {
    vx::loadSmallScrs(model_, ini);
    updateScrollBars();
}

void WndMgr::saveSmallScrs(IniFile& ini) const {
    vx::saveSmallScrs(model_, ini);
}

void WndMgr::resizeSmallScrGroup(int group, int rowCount, int colCount, const IniFile& ini) {
    vx::resizeSmallScrGroup(model_, group, rowCount, colCount, ini);
}

void WndMgr::setSmallScrVisible(bool visible) {
    model_.smallScrVisible = visible;
    // A selected small screen is deselected whether the groups are being shown or hidden. Other
    // selections stay.
    if (dynamic_cast<SmallScr*>(model_.selected))
        setSelected(nullptr);
    updateScrollBars();
}

void WndMgr::updateSmallScrRects() {
    vx::updateSmallScrRects(model_);
}

// --- background and painting -------------------------------------------------------------

void WndMgr::setBackground(const QImage& picture) {
    background_.setPicture(picture);
    rebuildBackground();
    redraw();
}

// Call this after changing desktopColor, since that setter only stores the value.
void WndMgr::updateBackground() {
    rebuildBackground();
    updateSmallScrRects();
    redraw();
}

void WndMgr::rebuildBackground() {
    background_.rebuild(size(), model_.options.desktopColor);
}

void WndMgr::redraw() {
    const QSize view = geometry().getViewSize();
    // A control smaller than its scroll bars could give a negative view size. expandedTo raises
    // each side to at least zero, so -5 by 40 becomes 0 by 40. changed() is emitted even when the
    // area is empty.
    update(QRect(QPoint(0, 0), view.expandedTo(QSize(0, 0))));
    Q_EMIT changed();
}

void WndMgr::syncSize() {
    model_.view.controlWidth = width();
    model_.view.controlHeight = height();
}

// Also runs for renderToImage, possibly on a control that was never shown or resized. It therefore
// takes the size itself and rebuilds a background whose size does not match.
void WndMgr::paintFrame() {
    syncSize();
    if (background_.image().size() != size())
        rebuildBackground();
    WallPainter painter(model_, owner_, this);
    painter.setFont(font());
    painter.setButtonImages(&buttonImages_);
    painter.setTextCache(&texts_);
    if (layerCacheEnabled_)
        painter.setLayerCache(&layers_);
    painter.paint(frame_, overlay_, background_, interaction_.paintState());
}

void WndMgr::setLayerCacheEnabled(bool on) {
    layerCacheEnabled_ = on;
    // Emptied in both directions: switching off frees the pictures, and switching on starts
    // without stale ones.
    layers_.clear();
}

QImage WndMgr::renderToImage() {
    paintFrame();
    // QImage shares its pixels until one side is written, so a later paint does not alter the
    // image the caller holds.
    return frame_;
}

void WndMgr::paintEvent(QPaintEvent*) {
    paintFrame();
    QPainter p(this);
    p.drawImage(0, 0, frame_);
}

void WndMgr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The order matters: the size feeds the scroll layout, and updateScrollBars comes last because
    // it also requests the repaint.
    syncSize();
    rebuildBackground();
    updateScrollBars();
}

// --- geometry, zoom and scrolling --------------------------------------------------------

WndHitInfo WndMgr::hitTest(int x, int y, bool skipLocked, KeyMods mods) const {
    HitTestInput input;
    input.mods = mods;
    input.skipLocked = skipLocked;
    if (owner_) {
        // The callback is set only when there is an owner to ask. The const_cast is there because
        // getCellMode takes a non-const canvas, while hit testing is const.
        input.cellMode = [this](int row, int col) {
            return owner_->getCellMode(const_cast<WndMgr*>(this), row, col);
        };
    }
    return vx::hitTest(model_, x, y, input);
}

WndHitInfo WndMgr::gestureHitTest(int x, int y) const {
    return vx::gestureHitTest(model_, x, y);
}

void WndMgr::fitAll() {
    syncSize();
    // No rate means nothing to fit, and the view stays as it is. centerView is called separately
    // so that the wall is centred even when the rate does not change.
    if (const auto rate = fitAllRate(model_)) {
        setDispRate(*rate);
        centerView();
    }
}

void WndMgr::fitHeight() {
    syncSize();
    if (const auto rate = fitHeightRate(model_)) {
        setDispRate(*rate);
        centerView();
    }
}

void WndMgr::fitWidth() {
    syncSize();
    if (const auto rate = fitWidthRate(model_)) {
        setDispRate(*rate);
        centerView();
    }
}

void WndMgr::centerView() {
    syncSize();
    centerViewOffsets(model_);
    updateScrollBars();
}

void WndMgr::updateScrollBars() {
    syncSize();
    // Setting ranges and values makes the bars emit valueChanged. The flag makes onScroll ignore
    // that, or it would write offsets back in the middle of the layout.
    updatingBars_ = true;
    // Read before the layout is computed, to tell whether both bars appear in this pass.
    const bool noneBefore = !model_.view.hBarVisible && !model_.view.vBarVisible;
    const ScrollLayout layout = layoutScrollBars(model_);
    applyScrollLayout(layout);
    vx::updateSmallScrRects(model_);
    updatingBars_ = false;
    // redraw() covers only the view rectangle. When both bars appear at once, the whole control is
    // repainted instead, including the area outside that rectangle.
    if (noneBefore && layout.horizontal.visible && layout.vertical.visible)
        update();
    else
        redraw();
}

void WndMgr::applyScrollLayout(const ScrollLayout& layout) {
    auto apply = [](QScrollBar* bar, const ScrollBarLayout& l) {
        if (l.visible) {
            // The range has to come before the value, because a bar clamps to its current range:
            // with an old maximum of 300, a position of 500 would end up as 300. A hidden bar
            // keeps its former settings.
            bar->setRange(l.minimum, l.maximum);
            bar->setPageStep(std::max(1, l.page));
            bar->setSingleStep(8);
            bar->setValue(l.position);
        }
        bar->setVisible(l.visible);
    };
    const int hh = model_.view.hBarHeight;
    const int vw = model_.view.vBarWidth;
    // The bars lie along the bottom and right edges. In a control 600 high with a bar height of
    // 17, the horizontal bar starts at y = 583. Negative view sizes become zero lengths.
    hBar_->setGeometry(0, height() - hh, std::max(0, layout.viewWidth), hh);
    vBar_->setGeometry(width() - vw, 0, vw, std::max(0, layout.viewHeight));
    apply(hBar_, layout.horizontal);
    apply(vBar_, layout.vertical);
}

void WndMgr::onScroll(bool horizontal, int value) {
    if (updatingBars_)
        return;
    (horizontal ? model_.view.logicLeft : model_.view.logicTop) = value;
    // Small-screen rectangles depend on the scroll offset, so they are recomputed before the
    // repaint.
    vx::updateSmallScrRects(model_);
    redraw();
}

void WndMgr::scrollBy(int dx, int dy) {
    auto step = [this](QScrollBar* bar, bool visible, int delta, int& offset) {
        if (!visible || delta == 0)
            return;
        updatingBars_ = true;
        // The target is clamped and then read back as the offset: at 95 with a maximum of 100, a
        // step of 20 gives 100. The guard is on because the offset is written here, not by
        // onScroll. No repaint is requested here.
        bar->setValue(std::clamp(bar->value() + delta, bar->minimum(), bar->maximum()));
        updatingBars_ = false;
        offset = bar->value();
    };
    step(hBar_, model_.view.hBarVisible, dx, model_.view.logicLeft);
    step(vBar_, model_.view.vBarVisible, dy, model_.view.logicTop);
    vx::updateSmallScrRects(model_);
}

// --- window operations --------------------------------------------------------------------

void WndMgr::setWndRect(WndObj* wnd, const Rect& rect, bool saveOld) {
    if (!wnd)
        return;
    // The rectangle may arrive with swapped corners, so it is normalized before the window's ratio
    // is applied. The checks below use the corrected result, so a request that corrects back to
    // the current rectangle emits nothing.
    const Rect r = ratioCorrected(rect.normalized(), wnd->ratio, wnd->wndRect);
    // A rectangle without area never reaches the owner.
    if (r.isEmpty() || r == wnd->wndRect)
        return;
    const Rect old = wnd->wndRect;
    // With saveOld the former rectangle is kept for the restore button; without it the saved one
    // is cleared.
    wnd->restoreRect = saveOld ? old : Rect();
    // Stored before the signal, so a handler that reads the window sees the new rectangle.
    wnd->wndRect = r;
    Q_EMIT wndResize(wnd, old, r);
    redraw();
}

void WndMgr::setWndZOrder(WndObj* wnd, int layer) {
    const int index = model_.indexOf(wnd);
    if (!wnd || index < 0)
        return;
    // Layers count from 1 at the bottom, list positions from 0. With five windows, layer 9 is
    // clamped to 5 and moves the window to position 4, the top. The signal carries the clamped
    // layer.
    layer = std::clamp(layer, 1, model_.getWndCount());
    model_.moveWnd(index, layer - 1);
    Q_EMIT wndZOrder(wnd, layer);
    redraw();
}

void WndMgr::fitWndToCells(WndObj* wnd) {
    if (wnd)
        setWndRect(wnd, fitWndRect(model_, wnd->wndRect, false), true);
}

void WndMgr::fitWndToCell(WndObj* wnd) {
    if (wnd)
        setWndRect(wnd, fitWndRect(model_, wnd->wndRect, true), true);
}

void WndMgr::maximizeWnd(WndObj* wnd) {
    if (wnd)
        setWndRect(wnd, maximizeRect(model_), true);
}

void WndMgr::doWndButton(WndObj* wnd, int kind) {
    if (!wnd)
        return;
    switch (kind) {
        case kButtonFitCells:
            fitWndToCells(wnd);
            break;
        case kButtonMaximize:
            maximizeWnd(wnd);
            break;
        case kButtonRestore:
            // An empty saved rectangle means there is nothing to restore. Passing false clears it,
            // so a second press does nothing until another operation saves one.
            if (wnd->restoreRect != Rect())
                setWndRect(wnd, wnd->restoreRect, false);
            break;
        case kButtonClose: {
            // Closing goes through deleteWnd with the event on, so the owner can refuse it.
            const int index = model_.indexOf(wnd);
            if (index >= 0)
                deleteWnd(index, true);
            break;
        }
        default:
            break;
    }
}

bool WndMgr::wndDblClickConnected() const {
    return isSignalConnected(QMetaMethod::fromSignal(&WndMgr::wndDblClick));
}

bool WndMgr::wndDragDropConnected() const {
    return isSignalConnected(QMetaMethod::fromSignal(&WndMgr::wndDragDrop));
}

// --- input --------------------------------------------------------------------------------

void WndMgr::setCursorForHover() {
    const WndHitInfo& h = interaction_.hover();
    if (h.hitType != WndHitType::htResize) {
        unsetCursor();
        return;
    }
    // Edges four apart lie opposite each other and share a cursor: 2 and 6 both get the vertical
    // one. The remaining edges get the horizontal one.
    switch (h.edge) {
        case 1:
        case 5:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case 2:
        case 6:
            setCursor(Qt::SizeVerCursor);
            break;
        case 3:
        case 7:
            setCursor(Qt::SizeBDiagCursor);
            break;
        default:
            setCursor(Qt::SizeHorCursor);
            break;
    }
}

// Releases only a grab this control holds, so another widget's grab is left alone.
void WndMgr::grabPointer(bool grab) {
    // Positions are clamped to the confinement rectangle in code; the grab keeps the events
    // coming while a mouse button holds the pointer outside the control.
    if (grab && isVisible() && QGuiApplication::mouseButtons() != Qt::NoButton)
        grabMouse();
    else if (!grab && QWidget::mouseGrabber() == this)
        releaseMouse();
}

// Changes state, so call it exactly once per press. A second press has the same button, falls
// within the system's double-click interval and lies within its distance.
bool WndMgr::isSecondPressOfDoubleClick(const QMouseEvent* event) {
    const auto* hints = QGuiApplication::styleHints();
    const qint64 t = static_cast<qint64>(event->timestamp());
    const QPoint pos = event->position().toPoint();
    const bool second =
        lastPressTime_ >= 0 && event->button() == lastPressButton_ &&
        t - lastPressTime_ < hints->mouseDoubleClickInterval() &&
        (pos - lastPressPos_).manhattanLength() <= hints->mouseDoubleClickDistance();
    // A recognised second press resets the time to -1, so the next press starts a new pair. With a
    // 400 ms interval, presses at 1000, 1200 and 1350 give first, second, first.
    lastPressTime_ = second ? -1 : t;
    lastPressPos_ = pos;
    lastPressButton_ = event->button();
    return second;
}

void WndMgr::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    // The second press is not passed on as an ordinary mouse down, so it cannot start another
    // action.
    if (isSecondPressOfDoubleClick(event))
        return;
    interaction_.mouseDown(event->button(), modsOf(event->modifiers()),
                           event->position().toPoint());
}

void WndMgr::mouseMoveEvent(QMouseEvent* event) {
    interaction_.mouseMove(modsOf(event->modifiers()), event->position().toPoint());
}

void WndMgr::mouseReleaseEvent(QMouseEvent* event) {
    interaction_.mouseUp(event->button(), modsOf(event->modifiers()), event->position().toPoint());
}

void WndMgr::mouseDoubleClickEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        interaction_.doubleClick(modsOf(event->modifiers()), event->position().toPoint());
}

void WndMgr::wheelEvent(QWheelEvent* event) {
    // Fine-grained wheels and touchpads send small deltas, which add up until a full step of 120
    // is reached. Three events of 50 make 150: one zoom step, with 30 carried over. An event of
    // 240 zooms twice, from 0.5 to 0.55 and then 0.605.
    wheelRemainder_ += event->angleDelta().y();
    while (std::abs(wheelRemainder_) >= 120) {
        const bool up = wheelRemainder_ > 0;
        wheelRemainder_ += up ? -120 : 120;
        setDispRate(up ? dispRate() * 1.1 : dispRate() / 1.1);
    }
    event->accept();
}

void WndMgr::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // cancel() comes before the repaint, so the new frame no longer shows the abandoned
        // action.
        interaction_.cancel();
        redraw();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WndMgr::keyReleaseEvent(QKeyEvent* event) {
    // Holding a key produces repeated release events too. Skipping those makes one press delete at
    // most once.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        interaction_.deleteKeyReleased();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// A null name marks a drag that is not a wall source, and callers test for that. The source object
// can be null for a drag from another application.
DragSourceRef WndMgr::dragSource(const QDropEvent* event) const {
    DragSourceRef ref;
    const auto name = wallSourceName(event->mimeData());
    if (!name)
        return ref;
    ref.source = event->source();
    ref.name = *name;
    return ref;
}

void WndMgr::dragEnterEvent(QDragEnterEvent* event) {
    // Qt passes the moves and the drop only to a widget that accepted the entry, so the
    // entry depends on the source alone: a drag that comes in over the margin around the
    // wall (a canvas larger than its wall, as in a maximised window) must still reach the
    // screens. Each move then decides for its own position.
    const DragSourceRef source = dragSource(event);
    if (source.name.isNull() || !interaction_.acceptsSource(source)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint pos = event->position().toPoint();
    Q_EMIT dragOverNotify(pos, source);
}

void WndMgr::dragMoveEvent(QDragMoveEvent* event) {
    const DragSourceRef source = dragSource(event);
    const QPoint pos = event->position().toPoint();
    // Listeners hear of each move before the canvas decides, even when the drag is then refused.
    Q_EMIT dragOverNotify(pos, source);
    const bool accept =
        !source.name.isNull() && interaction_.dragOver(source, pos, modsOf(event->modifiers()));
    if (accept) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void WndMgr::dropEvent(QDropEvent* event) {
    const DragSourceRef source = dragSource(event);
    const QPoint pos = event->position().toPoint();
    Q_EMIT dragDropNotify(pos, source);
    // Foreign data is announced through dragDropNotify but not dropped on the wall.
    if (!source.name.isNull()) {
        interaction_.drop(source, pos, modsOf(event->modifiers()));
        event->acceptProposedAction();
    }
}

namespace {

// The caption buttons' tool tips, by button kind (WndButton).
constexpr RegisteredText kWndButtonTexts[] = {
    {"SWndBtnFitCells", u"适应所占屏幕"},
    {"SWndBtnMaximize", u"最大化"},
    {"SWndBtnRestore", u"还原"},
    {"SWndBtnClose", u"关闭窗口"},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const RegisteredText> wndButtonTexts() {
    return kWndButtonTexts;
}

QString wndButtonToolTip(int button) {
    // The texts are registered once, on the first call, before any lookup below needs them.
    static const bool registered = [] {
        registerLanguageTexts(kWndButtonTexts);
        return true;
    }();
    (void)registered;
    // The button kind is the index into the table, so the table's order must match the kinds.
    // Other values give an empty text.
    if (button < 0 || button >= int(std::size(kWndButtonTexts)))
        return {};
    return resText(kWndButtonTexts[button].name);
}

bool WndMgr::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::ToolTip: {
            // A caption button says what it does.
            const auto* help = static_cast<QHelpEvent*>(event);
            const WndHitInfo hit = hitTest(help->pos().x(), help->pos().y(), false);
            if (hit.hitType == WndHitType::htButton)
                QToolTip::showText(help->globalPos(), wndButtonToolTip(hit.button), this);
            else
                QToolTip::hideText();
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            // Touch events do not reach QWidget::event, which would ignore them. After an ignored
            // TouchBegin, Qt would not send the rest of the sequence.
            touch_.touchEvent(static_cast<QTouchEvent*>(event));
            return true;
        default:
            return QWidget::event(event);
    }
}

}  // namespace vx

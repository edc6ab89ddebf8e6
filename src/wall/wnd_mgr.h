#pragma once
// The wall canvas control: pictures one wall group (a grid of screens or an LED wall) with
// its windows and small-screen groups, zooms and scrolls, lets the operator draw, move,
// resize and close windows with mouse, keyboard and touch, accepts dragged sources, and
// reports every change. It never talks to a device: answers come from the owner
// (WallCanvasOwner), notifications go out as signals.

#include "foundation/lang/resource_texts.h"
#include "wall/touch_zoom.h"
#include "wall/wall_background.h"
#include "wall/wall_geometry.h"
#include "wall/wall_interaction.h"
#include "wall/wall_layout.h"
#include "wall/wall_model.h"
#include "wall/wall_owner.h"
#include "wall/wall_painter.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <span>

class QScrollBar;

namespace vx {

// The tool tip of a window caption button (WndButton), in the current language.
QString wndButtonToolTip(int button);
std::span<const RegisteredText> wndButtonTexts();


class IniFile;
struct ScrollLayout;

class WndMgr : public QWidget {
    Q_OBJECT
public:
    explicit WndMgr(QWidget* parent = nullptr);
    ~WndMgr() override;

    // The owner that answers the canvas's questions (not owned; may be none).
    void setOwner(WallCanvasOwner* owner) { owner_ = owner; }
    WallCanvasOwner* owner() const { return owner_; }

    WallModel& model() { return model_; }
    const WallModel& model() const { return model_; }
    WallGeometry geometry() const { return WallGeometry(model_); }

    // Read-only shape (set through setupWall / setupLEDWall).
    int rowCount() const { return model_.shape.rowCount; }
    int colCount() const { return model_.shape.colCount; }
    int combWidth() const { return model_.shape.combWidth; }
    int combHeight() const { return model_.shape.combHeight; }
    int combSpcW() const { return model_.shape.combSpcW; }
    int combSpcH() const { return model_.shape.combSpcH; }
    int subRowCount() const { return model_.shape.subRowCount; }
    int subColCount() const { return model_.shape.subColCount; }
    int fullWidth() const { return model_.shape.fullWidth; }
    int fullHeight() const { return model_.shape.fullHeight; }
    bool fullMode() const { return model_.shape.fullMode; }
    bool bottomMonitor() const { return model_.shape.bottomMonitor; }
    int bottomMonitorCount() const { return model_.shape.bottomMonitorCount; }
    bool ledWallMode() const { return model_.ledWallMode; }

    // Options (a setter that repaints says so).
    bool locked() const { return model_.options.locked; }
    void setLocked(bool value);  // repaints
    bool viewMode() const { return model_.options.viewMode; }
    void setViewMode(bool value) { model_.options.viewMode = value; }
    int foreAlpha() const { return model_.options.foreAlpha; }
    void setForeAlpha(int value);  // repaints
    bool cellTitleStayOnTop() const { return model_.options.cellTitleStayOnTop; }
    void setCellTitleStayOnTop(bool value);  // repaints
    bool smallScrDesignMode() const { return model_.options.smallScrDesignMode; }
    void setSmallScrDesignMode(bool value);  // repaints
    bool ledDesignMode() const { return model_.options.ledDesignMode; }
    void setLEDDesignMode(bool value);  // repaints
    bool touchMode() const { return model_.options.touchMode; }
    void setTouchMode(bool value) { model_.options.touchMode = value; }
    int logicLeft() const { return model_.view.logicLeft; }
    void setLogicLeft(int value);  // scrolls
    int logicTop() const { return model_.view.logicTop; }
    void setLogicTop(int value);  // scrolls
    double dispRate() const { return model_.view.dispRate; }
    // Zooms around the view's centre, clamped to 0.05..1.0.
    void setDispRate(double value);
    bool showWndInfo() const { return model_.options.showWndInfo; }
    void setShowWndInfo(bool value);  // repaints
    bool autoSnapScreen() const { return model_.options.autoSnapScreen; }
    void setAutoSnapScreen(bool value) { model_.options.autoSnapScreen = value; }
    bool autoSnapWnd() const { return model_.options.autoSnapWnd; }
    void setAutoSnapWnd(bool value) { model_.options.autoSnapWnd = value; }
    int autoSnapSize() const { return model_.options.autoSnapSize; }
    void setAutoSnapSize(int value) { model_.options.autoSnapSize = value; }
    TColor desktopColor() const { return model_.options.desktopColor; }
    // Takes effect at the next background rebuild.
    void setDesktopColor(TColor value) { model_.options.desktopColor = value; }
    TColor screenBackColor() const { return model_.options.screenBackColor; }
    void setScreenBackColor(TColor value) { model_.options.screenBackColor = value; }
    bool showShadow() const { return model_.options.showShadow; }
    void setShowShadow(bool value) { model_.options.showShadow = value; }
    bool mainScrVisible() const { return model_.options.mainScrVisible; }
    void setMainScrVisible(bool value);
    bool channelMode() const { return model_.options.channelMode; }
    void setChannelMode(bool value);  // repaints
    // Whether windows' captions offer the close button.
    bool closeButtonShown() const { return model_.options.closeButton; }
    void setCloseButtonShown(bool value);  // repaints when it changes
    int group() const { return model_.options.group; }
    void setGroup(int value) { model_.options.group = value; }

    // Windows, bottom layer first.
    WndObj* addWnd() { return model_.addWnd(); }
    WndObj* addWnd(int wndId) { return model_.addWnd(wndId); }
    int getFreeWndId() const { return model_.getFreeWndId(); }
    void clearWnds();
    // Removes a window (asking the owner first with fireEvent).
    void deleteWnd(int index, bool fireEvent);
    int getWndCount() const { return model_.getWndCount(); }
    WndObj* getWnd(int index) const { return model_.getWnd(index); }
    WndObj* findWnd(int wndId) const { return model_.findWnd(wndId); }
    int indexOfWnd(int wndId) const { return model_.indexOfWnd(wndId); }

    // Selection.
    VXObj* selected() const { return model_.selected; }
    void setSelected(VXObj* obj);
    const std::vector<VXObj*>& multiSelection() const { return model_.multiSelection; }
    Rect cellRange() const { return model_.cellRange; }
    void setCellRange(const Rect& range) { model_.cellRange = range; }
    int cellRangeKind() const { return model_.cellRangeKind; }
    void setCellRangeKind(int kind) { model_.cellRangeKind = kind; }
    int cellRangeGroup() const { return model_.cellRangeGroup; }
    void setCellRangeGroup(int group) { model_.cellRangeGroup = group; }
    bool isCellRangeEmpty() const { return isNullRect(model_.cellRange); }
    QPoint currentCell() const { return model_.currentCell; }  // column, row
    void setCurrentCell(QPoint colRow);                        // repaints
    void clearCurrentCell() { model_.currentCell = QPoint(-1, -1); }
    bool hasCurrentCell() const;

    // Wall shape.
    void setupWall(const WallSetup& setup);
    void setupLEDWall(int subRowCount, int subColCount);
    LEDScreen* addLEDScreen() { return model_.addLEDScreen(); }
    void clearLEDScreens() { model_.clearLEDScreens(); }
    void deleteLEDScreen(int index) { model_.deleteLEDScreen(index); }
    int getLEDCount() const { return model_.getLEDCount(); }
    LEDScreen* getLEDScreen(int index) const { return model_.getLEDScreen(index); }
    void sortLEDScreens();
    bool isScreenEnabled(int col, int row) const { return model_.isScreenEnabled(col, row); }
    void setScreenEnabled(int col, int row, bool enabled) {
        model_.setScreenEnabled(col, row, enabled);
    }

    // Small-screen groups 0..5.
    SmallScrGroup* getSmallScrGroup(int group) const { return model_.getSmallScrGroup(group); }
    int getSmallScrCount(int group) const { return model_.getSmallScrCount(group); }
    SmallScr* getSmallScr(int group, int index) const { return model_.getSmallScr(group, index); }
    SmallScr* findSmallScr(int group, int row, int col) const {
        return model_.findSmallScr(group, row, col);
    }
    bool isSmallScrGroupActive(int group) const { return model_.isSmallScrGroupActive(group); }
    bool anySmallScrGroupActive() const { return model_.anySmallScrGroupActive(); }
    void loadSmallScrs(const IniFile& ini);
    void saveSmallScrs(IniFile& ini) const;
    void resizeSmallScrGroup(int group, int rowCount, int colCount, const IniFile& ini);
    bool smallScrVisible() const { return model_.smallScrVisible; }
    void setSmallScrVisible(bool visible);
    void updateSmallScrRects();

    // Background picture (a null image removes it).
    void setBackground(const QImage& picture);
    bool hasBackground() const { return background_.hasBackground(); }
    void updateBackground();

    // Repaint request, then changed().
    void redraw();

    // Geometry queries.
    QPoint clientToWall(QPoint p) const { return geometry().clientToWall(p); }
    QPoint wallToClient(QPoint p) const { return geometry().wallToClient(p); }
    Rect getScreenRect(int row, int col) const { return geometry().getScreenRect(row, col); }
    Rect getScreenPixelRect(int row, int col) const {
        return geometry().getScreenPixelRect(row, col);
    }
    Rect getLEDScreenRect(int index) const { return geometry().getLEDScreenRect(index); }
    QSize getWallExtent() const { return geometry().getWallExtent(); }
    Rect getContentRect() const { return geometry().getContentRect(); }
    ScreenAt screenAtPoint(QPoint client) const { return geometry().screenAtPoint(client); }
    WndHitInfo hitTest(int x, int y, bool skipLocked, KeyMods mods = {}) const;
    WndHitInfo gestureHitTest(int x, int y) const;

    // Zoom and view.
    void fitAll();
    void fitHeight();
    void fitWidth();
    void centerView();
    void updateScrollBars();

    // Window operations.
    void setWndRect(WndObj* wnd, const Rect& rect, bool saveOld);
    void setWndZOrder(WndObj* wnd, int layer);
    void fitWndToCells(WndObj* wnd);
    void fitWndToCell(WndObj* wnd);
    void maximizeWnd(WndObj* wnd);
    void doWndButton(WndObj* wnd, int kind);

    // Interaction.
    void cancelInteraction() { interaction_.cancel(); }
    InteractionState interactionState() const { return interaction_.state(); }
    const WndHitInfo& hoverInfo() const { return interaction_.hover(); }
    // Handles one zoom gesture as the touch input makes them.
    void doGesture(const TouchGesture& gesture) { touch_.doGesture(gesture); }
    // At most one zoom gesture step per interval (200 ms by default).
    void setGestureStepInterval(int ms) { touch_.setStepInterval(ms); }

    // The current picture of the view (what paintEvent shows).
    QImage renderToImage();
    // Whether unchanged parts of the picture are kept between paints (on by default; the
    // picture is the same either way).
    void setLayerCacheEnabled(bool on);
    bool layerCacheEnabled() const { return layerCacheEnabled_; }
    // Bytes of the pictures the layer cache keeps.
    qint64 layerCacheBytes() const { return layers_.bytes(); }
    const WallLayerCache& layerCache() const { return layers_; }

    // For the interaction and touch helpers.
    void selectionChanged();
    void emitWndResize(WndObj* wnd, const Rect& oldRect, const Rect& newRect) {
        Q_EMIT wndResize(wnd, oldRect, newRect);
    }
    bool wndDblClickConnected() const;
    bool wndDragDropConnected() const;

Q_SIGNALS:
    void selectionChange();
    void dispRateChange();
    void wndResize(vx::WndObj* wnd, vx::Rect oldRect, vx::Rect newRect);
    void wndMove(vx::WndObj* wnd, vx::Rect oldRect, vx::Rect newRect);
    void ledScreenMove(vx::LEDScreen* screen);
    void wndZOrder(vx::WndObj* wnd, int zOrder);
    void wndDblClick(vx::WndObj* wnd, vx::WndHitType hitType);
    void wndRightClick(vx::WndObj* wnd, vx::WndHitType hitType);
    void smallScrDblClick(vx::SmallScr* screen);
    void smallScrRightClick(vx::SmallScr* screen);
    void wndDragDrop(const vx::DropSourceInfo& source, const vx::WndHitInfo& hitInfo);
    void changed();
    void wndZoom(vx::WndObj* wnd);
    void touchGesture(const vx::TouchGesture& gesture);
    // The control's own drag notifications, before the canvas's handling.
    void dragOverNotify(QPoint pos, const vx::DragSourceRef& source);
    void dragDropNotify(QPoint pos, const vx::DragSourceRef& source);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class WallInteraction;
    friend class TouchZoom;

    void applyScrollLayout(const ScrollLayout& layout);
    void onScroll(bool horizontal, int value);
    // Moves the visible scroll bars by the given steps (within their ranges).
    void scrollBy(int dx, int dy);
    void rebuildBackground();
    // The control's size into the view state (a hidden control gets no resize events).
    void syncSize();
    void paintFrame();
    void setCursorForHover();
    void grabPointer(bool grab);
    DragSourceRef dragSource(const QDropEvent* event) const;
    bool isSecondPressOfDoubleClick(const QMouseEvent* event);

    WallModel model_;
    WallCanvasOwner* owner_ = nullptr;
    WallInteraction interaction_;
    TouchZoom touch_;
    WallBackground background_;
    std::array<QImage, 4> buttonImages_;
    TextCache texts_;
    WallLayerCache layers_;
    bool layerCacheEnabled_ = true;
    QImage frame_;
    QImage overlay_;
    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    bool updatingBars_ = false;
    QTimer autoScrollTimer_;
    int wheelRemainder_ = 0;
    qint64 lastPressTime_ = -1;
    QPoint lastPressPos_;
    Qt::MouseButton lastPressButton_ = Qt::NoButton;
};

}  // namespace vx

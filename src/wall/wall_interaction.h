#pragma once
// The interaction state machine of a wall canvas: what a mouse button, a move, a double-click,
// a key or a drag from a source panel does, which owner events follow, and what the canvas
// changes by itself. It drives a WndMgr through its public operations.

#include "wall/wall_geometry.h"
#include "wall/wall_items.h"
#include "wall/wall_owner.h"

#include <QPoint>
#include <optional>

namespace vx {

class WndMgr;
struct PaintState;

class WallInteraction {
public:
    explicit WallInteraction(WndMgr& canvas) : c_(canvas) {}

    InteractionState state() const { return state_; }
    const WndHitInfo& hover() const { return hover_; }
    PaintState paintState() const;
    // Client rectangle the pointer is held in while confined.
    std::optional<Rect> confinement() const;

    void mouseDown(Qt::MouseButton button, KeyMods mods, QPoint pos);
    void mouseMove(KeyMods mods, QPoint pos);
    void mouseUp(Qt::MouseButton button, KeyMods mods, QPoint pos);
    void doubleClick(KeyMods mods, QPoint pos);
    void cancel();
    void deleteKeyReleased();
    // Drag-over test: whether the dragged source is accepted at pos (hover record updated).
    // Whether the canvas takes drops of this source at all (wherever the pointer is).
    bool acceptsSource(const DragSourceRef& source);
    // The owner's description of a source the canvas may take; none otherwise.
    std::optional<DropSourceInfo> droppableSource(const DragSourceRef& source);
    bool dragOver(const DragSourceRef& source, QPoint pos, KeyMods mods);
    void drop(const DragSourceRef& source, QPoint pos, KeyMods mods);
    // Auto-scroll tick: scrolls while a window or free small screen is dragged at the edge.
    void autoScroll(KeyMods mods);

    // An item is about to be freed: drop every reference to it.
    void forget(const VXObj* obj);

private:
    QPoint displacement(QPoint pos) const;
    QPoint clamp(QPoint pos) const;
    void confine(std::optional<Rect> area);
    void releaseConfinement();
    std::optional<Rect> wallConfinement() const;
    std::optional<Rect> groupConfinement(int group) const;
    void joinMultiSelection(VXObj* obj, bool keepOthers);
    void deselectSmallScr();
    void restoreSelectionAfterRemoval();
    void startWindowDrag(WndObj& wnd, bool resize);
    void moveStep(QPoint pos);
    void createStep(QPoint pos);
    void smallScrRangeStep(QPoint pos);
    void bandStep(QPoint pos, bool smallScrs);
    void smallScrMoveStep(QPoint pos);
    void ledMoveStep(QPoint pos);
    void finishCreate();
    void finishMove();
    std::vector<WndObj*> groupMembers(const WndObj& wnd) const;

    WndMgr& c_;
    InteractionState state_ = InteractionState::isIdle;
    WndHitInfo hover_;
    QPoint down_;
    QPoint cursor_;
    KeyMods mods_;
    Rect saved_;
    GridCell anchor_;
    SmallScr* dragScr_ = nullptr;
    LEDScreen* pressedLED_ = nullptr;
    WndObj* drawing_ = nullptr;
    SignalType newType_ = SignalType::NoType;
    QString newCaption_;
    std::optional<Rect> pendingConfinement_;
    std::optional<Rect> confinement_;
};

}  // namespace vx

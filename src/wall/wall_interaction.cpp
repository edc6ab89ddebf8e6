/*
 * Turns mouse, delete-key and drag-and-drop input on the wall canvas into changes of its model, as
 * a state machine. mouseDown chooses a state from what lies under the pointer, mouseMove runs the
 * step of that state, and mouseUp finishes the gesture and returns to idle. The dragged object is
 * placed from the press point down_ and, where it existed before, its rectangle saved_, not from
 * the previous step, so rounding does not add up. mouseMove refreshes hover_ only while idle, so
 * during a gesture it still names what was pressed. The object pointers kept here do not own
 * anything; forget must clear them when an object goes.
 */
#include "wall/wall_interaction.h"

#include "foundation/delphi/rounding.h"
#include "wall/hit_test.h"
#include "wall/small_screen_layout.h"
#include "wall/snapping.h"
#include "wall/wall_layout.h"
#include "wall/wall_painter.h"
#include "wall/wnd_mgr.h"
#include "wall/wnd_operations.h"

#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

// In these two states hover_.wnd is the window being changed and saved_ is its rectangle from the
// press.
bool isWindowDrag(InteractionState s) {
    return s == InteractionState::isMoving || s == InteractionState::isResizing;
}

bool contains(const std::vector<int>& guides, int v) {
    return std::find(guides.begin(), guides.end(), v) != guides.end();
}

}  // namespace

PaintState WallInteraction::paintState() const {
    PaintState p;
    p.state = state_;
    p.downPoint = down_;
    p.cursorPoint = cursor_;
    p.hover = hover_;
    return p;
}

std::optional<Rect> WallInteraction::confinement() const {
    return confinement_;
}

// Pointer travel since the press in wall units: 30 pixels at rate 0.5 are 60 units. autoScroll
// shifts down_ so that scrolling counts as travel.
QPoint WallInteraction::displacement(QPoint pos) const {
    const double rate = c_.model_.view.dispRate;
    return {static_cast<int>(delphiRound((pos.x() - down_.x()) / rate)),
            static_cast<int>(delphiRound((pos.y() - down_.y()) / rate))};
}

// The right and bottom edges are exclusive, hence the -1. The test for an empty area is required
// as well: std::clamp needs its lower bound not to exceed the upper, and an empty area would break
// that.
QPoint WallInteraction::clamp(QPoint pos) const {
    if (!confinement_ || confinement_->isEmpty())
        return pos;
    const Rect& r = *confinement_;
    return {std::clamp(pos.x(), r.left, r.right - 1), std::clamp(pos.y(), r.top, r.bottom - 1)};
}

// The visible part of the wall. It may be empty when the wall is scrolled out of view, and clamp
// then leaves the pointer free.
std::optional<Rect> WallInteraction::wallConfinement() const {
    const Rect client(0, 0, c_.width(), c_.height());
    return client.intersected(c_.geometry().getWallClientRect());
}

// Spans from the first to the last item, which covers the group as long as the list runs from its
// top left to its bottom right screen. An unknown or empty group gives no area.
std::optional<Rect> WallInteraction::groupConfinement(int group) const {
    const SmallScrGroup* g = c_.model_.getSmallScrGroup(group);
    if (!g || g->items.empty())
        return std::nullopt;
    const Rect first = g->items.front()->scrRect;
    const Rect last = g->items.back()->scrRect;
    const Rect client(0, 0, c_.width(), c_.height());
    return client.intersected(Rect(first.left, first.top, last.right, last.bottom));
}

void WallInteraction::confine(std::optional<Rect> area) {
    confinement_ = area;
    c_.grabPointer(true);
}

// Does nothing when no area is set, so cancel and mouseUp can call it without knowing whether the
// gesture confined the pointer.
void WallInteraction::releaseConfinement() {
    if (confinement_)
        c_.grabPointer(false);
    confinement_.reset();
}

// An object that is already selected leaves the selection untouched even without keepOthers.
// Pressing on one of several selected screens therefore keeps them together for the drag that
// follows.
void WallInteraction::joinMultiSelection(VXObj* obj, bool keepOthers) {
    auto& multi = c_.model_.multiSelection;
    if (std::find(multi.begin(), multi.end(), obj) != multi.end())
        return;
    if (!keepOthers)
        multi.clear();
    multi.push_back(obj);
    c_.selectionChanged();
}

void WallInteraction::deselectSmallScr() {
    if (dynamic_cast<SmallScr*>(c_.model_.selected))
        c_.setSelected(nullptr);
}

void WallInteraction::restoreSelectionAfterRemoval() {
    c_.model_.selected = c_.model_.topWnd();
}

// The other windows of the same group, without wnd itself. Group 0 means ungrouped; without the
// early return all ungrouped windows would move as one group.
std::vector<WndObj*> WallInteraction::groupMembers(const WndObj& wnd) const {
    std::vector<WndObj*> members;
    if (wnd.wndGroup == 0)
        return members;
    for (const auto& w : c_.model_.wnds()) {
        if (w.get() != &wnd && w->wndGroup == wnd.wndGroup)
            members.push_back(w.get());
    }
    return members;
}

// Window drags go back to the rectangles from the press, and a window still being drawn is
// removed. Other gestures simply end and keep what they have changed so far, such as a cell range
// or the place of a dragged screen.
void WallInteraction::cancel() {
    WallModel& m = c_.model_;
    if (isWindowDrag(state_) && hover_.wnd) {
        hover_.wnd->wndRect = saved_;
        if (state_ == InteractionState::isMoving) {
            for (WndObj* w : groupMembers(*hover_.wnd))
                w->wndRect = w->dragStartRect;
        }
    } else if (state_ == InteractionState::isCreating && drawing_) {
        const int index = m.indexOf(drawing_);
        // Cleared before the removal, so that a forget call for this window in the meantime finds
        // nothing left to act on.
        drawing_ = nullptr;
        if (index >= 0)
            m.removeWnd(index);
        restoreSelectionAfterRemoval();
    }
    drawing_ = nullptr;
    releaseConfinement();
    state_ = InteractionState::isIdle;
}

// The window is selected even on a locked wall; only the drag is withheld.
void WallInteraction::startWindowDrag(WndObj& wnd, bool resize) {
    c_.setSelected(&wnd);
    if (c_.model_.options.locked)
        return;
    state_ = resize ? InteractionState::isResizing : InteractionState::isMoving;
    saved_ = wnd.wndRect;
    // Start places of the whole group: moveStep offsets the members from them, cancel puts them
    // back and finishMove reports them as the old rectangles.
    if (wnd.wndGroup != 0) {
        for (const auto& w : c_.model_.wnds()) {
            if (w->wndGroup == wnd.wndGroup)
                w->dragStartRect = w->wndRect;
        }
    }
    confine(pendingConfinement_);
}

void WallInteraction::mouseDown(Qt::MouseButton button, KeyMods mods, QPoint pos) {
    WallModel& m = c_.model_;
    // Ends a gesture still running, for instance when a second button is pressed during a drag.
    // The state must be idle and the confinement gone before the mouseMove below, or hover_ would
    // not be refreshed for the real press position.
    cancel();
    mouseMove(mods, pos);
    pendingConfinement_ = wallConfinement();
    if (button == Qt::LeftButton) {
        down_ = pos;
        cursor_ = pos;
        if (m.options.smallScrDesignMode) {
            if (hover_.hitType == WndHitType::htSmallScr && hover_.smallScr) {
                SmallScr* s = hover_.smallScr;
                c_.setSelected(s);
                joinMultiSelection(s, mods.ctrl);
                saved_ = s->freeRect;
                dragScr_ = s;
                // The kind tells what the selection range refers to: 0 for grid cells, 1 for small
                // screens and 2 for LED screens. For small screens cellRangeGroup names the group
                // too.
                m.cellRangeKind = 1;
                m.cellRangeGroup = s->scrGroup;
                // Only screens of free groups can be moved. In the other groups a press selects
                // the screen and dragging on draws a selection band.
                state_ = isFreeSmallScrGroup(s->scrGroup) ? InteractionState::isSmallScrMove
                                                          : InteractionState::isSmallScrBand;
            } else {
                // Both fields are cleared directly, so that a single selectionChanged reports the
                // two together.
                m.selected = nullptr;
                m.multiSelection.clear();
                m.cellRangeKind = 1;
                state_ = InteractionState::isSmallScrBand;
                c_.selectionChanged();
            }
        } else if (m.options.ledDesignMode) {
            if (hover_.hitType == WndHitType::htCell && hover_.ledScreen) {
                LEDScreen* e = hover_.ledScreen;
                c_.setSelected(e);
                joinMultiSelection(e, mods.ctrl);
                // Kept in the coordinates of e->x and e->y, not relative to ledBounds as in
                // getLEDScreenRect, because ledMoveStep writes its result straight back to them.
                saved_ = Rect(e->x, e->y, e->x + e->width, e->y + e->height);
                pressedLED_ = e;
                m.cellRangeKind = 2;
                state_ = InteractionState::isLEDMove;
            } else {
                m.selected = nullptr;
                m.multiSelection.clear();
                m.cellRangeKind = 2;
                state_ = InteractionState::isLEDBand;
                c_.selectionChanged();
            }
        } else {
            switch (hover_.hitType) {
                case WndHitType::htNone:
                    if (m.options.channelMode)
                        m.cellRange = kNullRect;
                    break;
                case WndHitType::htScreen: {
                    // The owner may refuse the window or change its type and caption. The values
                    // of the previous call are offered as the starting point and the answer is
                    // stored for createStep.
                    bool allow = true;
                    SignalType type = newType_;
                    QString caption = newCaption_;
                    const QPoint wall = c_.geometry().clientToWall(pos);
                    if (c_.owner_)
                        c_.owner_->wndCreating(&c_, wall.x(), wall.y(), allow, type, caption);
                    newType_ = type;
                    newCaption_ = caption;
                    if (allow) {
                        // No window exists yet. It is added once the pointer has moved far enough,
                        // so a plain click leaves none behind.
                        state_ = InteractionState::isCreatePending;
                        confine(pendingConfinement_);
                    }
                    break;
                }
                case WndHitType::htCell:
                    anchor_ = {hover_.row, hover_.col};
                    // Ranges hold columns in left and right and rows in top and bottom, with both
                    // ends included, so a single cell has equal corners. anchor_ is a GridCell and
                    // takes the row first.
                    m.cellRange = Rect(hover_.col, hover_.row, hover_.col, hover_.row);
                    m.cellRangeKind = 0;
                    deselectSmallScr();
                    state_ = InteractionState::isCellRangeDrag;
                    confine(pendingConfinement_);
                    break;
                case WndHitType::htButton:
                    c_.setSelected(hover_.wnd);
                    // Only arms the button; the action waits for a release over it in mouseUp.
                    if (!m.options.locked)
                        state_ = InteractionState::isButtonDown;
                    break;
                case WndHitType::htClient:
                    // The pane under the pointer becomes the active one before the window is
                    // selected and its move begins.
                    if (hover_.wnd->activeSub != hover_.subWnd) {
                        hover_.wnd->activeSub = hover_.subWnd;
                        c_.selectionChanged();
                    }
                    startWindowDrag(*hover_.wnd, false);
                    break;
                case WndHitType::htResize:
                case WndHitType::htCaption:
                    startWindowDrag(*hover_.wnd, hover_.hitType == WndHitType::htResize);
                    break;
                case WndHitType::htSmallScr: {
                    SmallScr* s = hover_.smallScr;
                    c_.setSelected(s);
                    dragScr_ = s;
                    m.cellRangeKind = 1;
                    m.cellRangeGroup = s->scrGroup;
                    m.cellRange = Rect(s->col, s->row, s->col, s->row);
                    // A range is dragged by rows and columns within one group. A screen of a free
                    // group gets only the selection and its one-cell range.
                    if (!isFreeSmallScrGroup(s->scrGroup)) {
                        state_ = InteractionState::isSmallScrRangeDrag;
                        confine(groupConfinement(s->scrGroup));
                    }
                    break;
                }
                case WndHitType::htCell2:
                    break;
            }
        }
    } else if (button == Qt::RightButton) {
        if (hover_.hitType == WndHitType::htCell) {
            const Rect& r = m.cellRange;
            // A right press inside the current range keeps it, so the wndRightClick sent on
            // release still finds the whole range. A press outside reduces it to the one cell.
            const bool inside = !isNullRect(r) && hover_.col >= r.left && hover_.col <= r.right &&
                                hover_.row >= r.top && hover_.row <= r.bottom;
            if (!inside) {
                m.cellRange = Rect(hover_.col, hover_.row, hover_.col, hover_.row);
                deselectSmallScr();
            }
        }
    }
    c_.redraw();
}

// Applies the confinement first, so each step below and the cursor_ read by autoScroll see only
// positions inside the area.
void WallInteraction::mouseMove(KeyMods mods, QPoint pos) {
    pos = clamp(pos);
    cursor_ = pos;
    mods_ = mods;
    WallModel& m = c_.model_;
    switch (state_) {
        case InteractionState::isIdle: {
            const WndHitInfo h = c_.hitTest(pos.x(), pos.y(), true, mods);
            // Only these three changes cause a redraw. The cursor shape is set at every idle move,
            // since it can also depend on parts of the hit not compared here, such as the edge.
            const bool differs =
                h.hitType != hover_.hitType || h.wnd != hover_.wnd || h.button != hover_.button;
            hover_ = h;
            if (differs)
                c_.redraw();
            c_.setCursorForHover();
            break;
        }
        case InteractionState::isCreatePending:
            // A travel of 3 pixels along either axis starts the window; 2 still count as a click.
            // The first createStep runs at once, so the new window has a rectangle before the next
            // event.
            if (std::abs(pos.x() - down_.x()) > 2 || std::abs(pos.y() - down_.y()) > 2) {
                WndObj* w = m.addWnd();
                c_.setSelected(w);
                drawing_ = w;
                state_ = InteractionState::isCreating;
                c_.setCursor(Qt::SizeFDiagCursor);
                createStep(pos);
            }
            break;
        case InteractionState::isCreating:
            createStep(pos);
            break;
        case InteractionState::isMoving:
            moveStep(pos);
            break;
        case InteractionState::isResizing:
            if (hover_.wnd) {
                hover_.wnd->wndRect =
                    resizedWndRect(m, *hover_.wnd, saved_, hover_.edge, displacement(pos), mods);
                c_.redraw();
            }
            break;
        case InteractionState::isCellRangeDrag: {
            // cellAtPoint always yields a cell, also for points in gaps, so the range stays valid.
            // Taking the minimum and maximum with the anchor allows dragging in any direction.
            const GridCell cell = c_.geometry().cellAtPoint(pos);
            m.cellRange = Rect(std::min(cell.col, anchor_.col), std::min(cell.row, anchor_.row),
                               std::max(cell.col, anchor_.col), std::max(cell.row, anchor_.row));
            deselectSmallScr();
            c_.redraw();
            break;
        }
        case InteractionState::isSmallScrRangeDrag:
            smallScrRangeStep(pos);
            break;
        case InteractionState::isSmallScrBand:
            bandStep(pos, true);
            break;
        case InteractionState::isLEDBand:
            bandStep(pos, false);
            break;
        case InteractionState::isSmallScrMove:
            smallScrMoveStep(pos);
            break;
        case InteractionState::isLEDMove:
            ledMoveStep(pos);
            break;
        case InteractionState::isButtonDown:
            break;
    }
}

// The fixed corner is worked out again from down_ at each step, so it stays on the same wall
// position when autoScroll shifts down_. Only the corner under the pointer is snapped. From (100,
// 100) with a travel of (-40, 60) and no snapping, the corners are put in order as 60, 100, 100,
// 160.
void WallInteraction::createStep(QPoint pos) {
    if (!drawing_)
        return;
    const WallModel& m = c_.model_;
    const QPoint p = c_.geometry().clientToWall(down_);
    const QPoint d = displacement(pos);
    drawing_->wndType = newType_;
    drawing_->caption = newCaption_;
    Rect r(p.x(), p.y(), p.x() + d.x(), p.y() + d.y());
    r.right = snapX(m, drawing_, r.right, mods_);
    r.bottom = snapY(m, drawing_, r.bottom, mods_);
    // A window drawn up or to the left keeps its corners in order.
    drawing_->wndRect = r.normalized();
    c_.redraw();
}

void WallInteraction::moveStep(QPoint pos) {
    WndObj* wnd = hover_.wnd;
    if (!wnd)
        return;
    const WallModel& m = c_.model_;
    wnd->wndRect = movedWndRect(m, *wnd, saved_, displacement(pos), mods_);
    // The members follow the offset the window really made, not the pointer travel. If
    // movedWndRect turns a travel of 47 into 50, the whole group moves by 50 and keeps its
    // arrangement.
    const int dx = wnd->wndRect.left - saved_.left;
    const int dy = wnd->wndRect.top - saved_.top;
    for (WndObj* w : groupMembers(*wnd))
        w->wndRect = w->dragStartRect.translated(dx, dy);
    c_.redraw();
}

// Finds the far corner of the range by walking outwards from the pressed screen, along its row and
// then its column. The walk ends at the first screen lying wholly beyond the pointer, and the
// range stops one short of it. Pressed in column 1 with the pointer over column 3, columns 2 and 3
// are passed, column 4 starts beyond the pointer, and the result is 3. Places without a screen are
// skipped, and when nothing lies beyond the pointer the range runs to the edge of the group.
void WallInteraction::smallScrRangeStep(QPoint pos) {
    SmallScr* s = dragScr_;
    WallModel& m = c_.model_;
    const SmallScrGroup* g = s ? m.getSmallScrGroup(s->scrGroup) : nullptr;
    if (!g)
        return;
    const int group = s->scrGroup;
    int col = 0;
    if (pos.x() < down_.x()) {
        for (int c = s->col - 1; c >= 0; --c) {
            const SmallScr* t = m.findSmallScr(group, s->row, c);
            if (t && t->scrRect.right < pos.x()) {
                col = c + 1;
                break;
            }
        }
    } else {
        col = g->colCount - 1;
        for (int c = s->col + 1; c < g->colCount; ++c) {
            const SmallScr* t = m.findSmallScr(group, s->row, c);
            if (t && t->scrRect.left > pos.x()) {
                col = c - 1;
                break;
            }
        }
    }
    // The same search for rows, in the column of the pressed screen.
    int row = 0;
    if (pos.y() < down_.y()) {
        for (int r = s->row - 1; r >= 0; --r) {
            const SmallScr* t = m.findSmallScr(group, r, s->col);
            if (t && t->scrRect.bottom < pos.y()) {
                row = r + 1;
                break;
            }
        }
    } else {
        row = g->rowCount - 1;
        for (int r = s->row + 1; r < g->rowCount; ++r) {
            const SmallScr* t = m.findSmallScr(group, r, s->col);
            if (t && t->scrRect.top > pos.y()) {
                row = r - 1;
                break;
            }
        }
    }
    m.cellRange = Rect(std::min(s->col, col), std::min(s->row, row), std::max(s->col, col),
                       std::max(s->row, row));
    c_.redraw();
}

void WallInteraction::bandStep(QPoint pos, bool smallScrs) {
    // Until the pointer moves, the selection made by mouseDown stands; otherwise a click would
    // already be treated as a band.
    if (pos == down_)
        return;
    WallModel& m = c_.model_;
    Rect band(std::min(down_.x(), pos.x()), std::min(down_.y(), pos.y()),
              std::max(down_.x(), pos.x()), std::max(down_.y(), pos.y()));
    // A straight horizontal or vertical drag would give a band without area, so each side is made
    // at least one pixel long.
    band.right = std::max(band.right, band.left + 1);
    band.bottom = std::max(band.bottom, band.top + 1);
    std::vector<VXObj*> hits;
    if (smallScrs) {
        for (int g = 0; g < kSmallScrGroupCount; ++g) {
            if (!m.isSmallScrGroupActive(g))
                continue;
            for (const auto& s : m.getSmallScrGroup(g)->items) {
                if (s->scrRect.intersects(band))
                    hits.push_back(s.get());
            }
        }
    } else {
        const WallGeometry geo(m);
        for (int i = 0; i < m.getLEDCount(); ++i) {
            if (geo.getLEDPixelRect(i).intersects(band))
                hits.push_back(m.getLEDScreen(i));
        }
    }
    if (hits.size() != m.multiSelection.size()) {
        m.multiSelection = std::move(hits);
        c_.selectionChanged();
    }
    c_.redraw();
}

// The selected screen is placed from saved_. For the others no start rectangle is kept, so they
// are shifted by what this step adds, which must be worked out before s->freeRect is overwritten.
// The steps are whole units, so they add up to the same total.
void WallInteraction::smallScrMoveStep(QPoint pos) {
    WallModel& m = c_.model_;
    auto* s = dynamic_cast<SmallScr*>(m.selected);
    if (!s)
        return;
    const Rect moved = saved_.translated(displacement(pos).x(), displacement(pos).y());
    const int sx = moved.left - s->freeRect.left;
    const int sy = moved.top - s->freeRect.top;
    s->freeRect = moved;
    for (VXObj* obj : m.multiSelection) {
        auto* other = dynamic_cast<SmallScr*>(obj);
        // s may itself be in the multi-selection and would be moved twice without this test.
        // Screens of fixed groups do not take part.
        if (other && other != s && isFreeSmallScrGroup(other->scrGroup))
            other->freeRect = other->freeRect.translated(sx, sy);
    }
    updateSmallScrRects(m);
    c_.redraw();
}

void WallInteraction::ledMoveStep(QPoint pos) {
    WallModel& m = c_.model_;
    auto* e = dynamic_cast<LEDScreen*>(m.selected);
    if (!e)
        return;
    const QPoint d = displacement(pos);
    int x = saved_.left + d.x();
    int y = saved_.top + d.y();
    // Both edges are offered for snapping, but a single offset is added to the position, so the
    // screen keeps its size. With an offset of -3, a span from 103 to 203 becomes 100 to 200.
    x += snapSpanOffset(x, x + e->width, snapLEDX(m, e, x, mods_),
                        snapLEDX(m, e, x + e->width, mods_));
    y += snapSpanOffset(y, y + e->height, snapLEDY(m, e, y, mods_),
                        snapLEDY(m, e, y + e->height, mods_));
    // The other selected screens move by the step just made, snapping included, so the distances
    // between them do not change.
    const int sx = x - e->x;
    const int sy = y - e->y;
    e->x = x;
    e->y = y;
    for (VXObj* obj : m.multiSelection) {
        auto* other = dynamic_cast<LEDScreen*>(obj);
        if (other && other != e) {
            other->x += sx;
            other->y += sy;
        }
    }
    updateLEDLayout(m, false);
    c_.centerView();
    c_.redraw();
}

void WallInteraction::mouseUp(Qt::MouseButton button, KeyMods mods, QPoint pos) {
    // Clamped while the area is still set, because the mouseMove below runs after its release and
    // would take the raw position.
    pos = clamp(pos);
    releaseConfinement();
    mouseMove(mods, pos);
    // Read after that last mouseMove, which can still turn a pending creation into a real one. The
    // state goes to idle before any signal is sent, so a handler that calls back in does not meet
    // a gesture half finished.
    const InteractionState st = state_;
    state_ = InteractionState::isIdle;
    WallModel& m = c_.model_;
    switch (st) {
        case InteractionState::isResizing:
            // A press and release on the same point is not reported as a resize and leaves
            // restoreRect as it was.
            if (pos != down_ && hover_.wnd) {
                hover_.wnd->restoreRect = saved_;
                c_.emitWndResize(hover_.wnd, saved_, hover_.wnd->wndRect);
            }
            break;
        case InteractionState::isMoving:
            if (pos != down_ && hover_.wnd)
                finishMove();
            break;
        case InteractionState::isButtonDown:
            // hover_ still names the pressed button, so letting go anywhere else drops the action.
            if (hover_.wnd &&
                c_.geometry().getCaptionButtonRect(*hover_.wnd, hover_.button).contains(pos))
                c_.doWndButton(hover_.wnd, hover_.button);
            break;
        case InteractionState::isCreating:
            finishCreate();
            break;
        case InteractionState::isLEDMove:
            updateLEDLayout(m, true);
            if (pressedLED_)
                Q_EMIT c_.ledScreenMove(pressedLED_);
            break;
        default:
            // A right press starts no gesture, so its release arrives here. The clicked object is
            // selected before the signal, and handlers find it as the current selection.
            if (button == Qt::RightButton) {
                const WndHitInfo h = c_.hitTest(pos.x(), pos.y(), false, mods);
                switch (h.hitType) {
                    case WndHitType::htCaption:
                    case WndHitType::htClient:
                        c_.setSelected(h.wnd);
                        Q_EMIT c_.wndRightClick(h.wnd, h.hitType);
                        break;
                    case WndHitType::htScreen:
                    case WndHitType::htCell:
                    case WndHitType::htCell2:
                        Q_EMIT c_.wndRightClick(nullptr, h.hitType);
                        break;
                    case WndHitType::htSmallScr:
                        c_.setSelected(h.smallScr);
                        Q_EMIT c_.smallScrRightClick(h.smallScr);
                        break;
                    default:
                        break;
                }
            }
            break;
    }
    pressedLED_ = nullptr;
    c_.redraw();
}

void WallInteraction::finishMove() {
    WallModel& m = c_.model_;
    WndObj* wnd = hover_.wnd;
    // Taken as local copies because a handler of the signals below may start or cancel a gesture
    // and so change saved_ or hover_. The restoreRect of all members is set before the first
    // signal, so each handler sees the group complete.
    const Rect saved = saved_;
    const std::vector<WndObj*> members = groupMembers(*wnd);
    wnd->restoreRect = saved;
    for (WndObj* w : members)
        w->restoreRect = w->dragStartRect;
    Q_EMIT c_.wndMove(wnd, saved, wnd->wndRect);
    for (WndObj* w : members) {
        // A handler may have removed windows meanwhile.
        if (m.indexOf(w) >= 0)
            Q_EMIT c_.wndMove(w, w->dragStartRect, w->wndRect);
    }
}

void WallInteraction::finishCreate() {
    WallModel& m = c_.model_;
    WndObj* wnd = drawing_;
    drawing_ = nullptr;
    if (!wnd || m.indexOf(wnd) < 0)
        return;
    bool allow = !wnd->wndRect.isEmpty();  // a window without area is not offered
    if (allow && c_.owner_)
        c_.owner_->wndCreate(&c_, *wnd, allow);
    if (!allow) {
        // Looked up only after the owner's call, in which windows may have been added or removed.
        const int index = m.indexOf(wnd);
        if (index >= 0)
            m.removeWnd(index);
        restoreSelectionAfterRemoval();
    }
}

void WallInteraction::doubleClick(KeyMods mods, QPoint pos) {
    if (state_ != InteractionState::isIdle)
        return;
    WallModel& m = c_.model_;
    WndObj* wnd = hover_.wnd;
    // Also true when there is no window, so the branches that test it may use wnd afterwards.
    const bool excluded = !wnd || m.options.locked || wnd->locked || wnd->wndGroup != 0;
    switch (hover_.hitType) {
        case WndHitType::htCaption: {
            if (excluded)
                break;
            const QSize e = c_.geometry().getWallExtent();
            const Rect& r = wnd->wndRect;
            bool full = r == Rect(0, 0, e.width(), e.height());
            // A window with a fixed ratio can seldom fill the wall both ways, so spanning one axis
            // is enough. On a wall of 4000 by 1000, one reaching from 0 to 1000 in height counts
            // as full and is restored.
            if (wnd->ratio != 0)
                full = full || (r.left == 0 && r.right == e.width()) ||
                       (r.top == 0 && r.bottom == e.height());
            c_.doWndButton(wnd, full ? kButtonRestore : kButtonMaximize);
            break;
        }
        case WndHitType::htClient: {
            // A connected handler replaces the built-in fitting altogether, and it is told of
            // locked and grouped windows too.
            if (c_.wndDblClickConnected()) {
                Q_EMIT c_.wndDblClick(wnd, WndHitType::htClient);
                break;
            }
            if (excluded)
                break;
            const Rect& r = wnd->wndRect;
            // The window counts as fitted when its edges lie on grid guides, on both axes or, with
            // a fixed ratio, on either one. A second double click then restores it.
            const bool xs = contains(m.gridGuidesX, r.left) && contains(m.gridGuidesX, r.right);
            const bool ys = contains(m.gridGuidesY, r.top) && contains(m.gridGuidesY, r.bottom);
            const bool fitted = wnd->ratio != 0 ? (xs || ys) : (xs && ys);
            c_.doWndButton(wnd, fitted ? kButtonRestore : kButtonFitCells);
            break;
        }
        case WndHitType::htSmallScr:
            if (hover_.smallScr)
                Q_EMIT c_.smallScrDblClick(hover_.smallScr);
            break;
        default:
            // Makes the grid screen the current cell, with the column as x and the row as y. LED
            // walls and channel mode have no such cell.
            if (!m.ledWallMode && !m.options.channelMode &&
                hover_.hitType == WndHitType::htScreen && hover_.inCell) {
                c_.setSelected(nullptr);
                c_.setCurrentCell(QPoint(hover_.col, hover_.row));
            }
            break;
    }
}

void WallInteraction::deleteKeyReleased() {
    // Null also for a selected small screen or LED screen, so the key removes windows only.
    auto* wnd = dynamic_cast<WndObj*>(c_.model_.selected);
    if (!wnd)
        return;
    const int index = c_.model_.indexOf(wnd);
    if (index >= 0)
        c_.deleteWnd(index, true);
}

// The owner describes the source and refuses it by reporting stNone. Without an owner, or while
// small screens are being designed, nothing can be dropped.
std::optional<DropSourceInfo> WallInteraction::droppableSource(const DragSourceRef& source) {
    if (c_.model_.options.smallScrDesignMode || !c_.owner_)
        return std::nullopt;
    DropSourceInfo info;
    c_.owner_->getDropSource(&c_, source, info);
    if (info.srcType == DropSourceType::stNone)
        return std::nullopt;
    return info;
}

bool WallInteraction::acceptsSource(const DragSourceRef& source) {
    return droppableSource(source).has_value();
}

// Leaves the hit in hover_, which drop passes on as the target. Cells take any accepted source,
// small screens only a matrix source.
bool WallInteraction::dragOver(const DragSourceRef& source, QPoint pos, KeyMods mods) {
    const std::optional<DropSourceInfo> info = droppableSource(source);
    if (!info)
        return false;
    hover_ = c_.hitTest(pos.x(), pos.y(), false, mods);
    if (hover_.inCell)
        return true;
    return hover_.hitType == WndHitType::htSmallScr && info->srcType == DropSourceType::stMatrix;
}

void WallInteraction::drop(const DragSourceRef& source, QPoint pos, KeyMods mods) {
    // dragOver is run again in the condition, so hover_ belongs to the drop point and not to the
    // last drag event.
    if (!c_.model_.options.smallScrDesignMode && c_.owner_ && c_.wndDragDropConnected() &&
        dragOver(source, pos, mods)) {
        DropSourceInfo info;
        c_.owner_->getDropSource(&c_, source, info);
        Q_EMIT c_.wndDragDrop(info, hover_);
    }
    c_.redraw();
}

// Scrolls by 8 per call while the pointer is on or beyond the outermost pixel of the canvas. The
// limits are 0 and the size less one because clamp lets the pointer get no further when the wall
// fills the canvas.
void WallInteraction::autoScroll(KeyMods mods) {
    if (!isWindowDrag(state_) && state_ != InteractionState::isCreating &&
        state_ != InteractionState::isSmallScrMove)
        return;
    Viewport& v = c_.model_.view;
    const int oldLeft = v.logicLeft;
    const int oldTop = v.logicTop;
    const QPoint p = cursor_;
    c_.scrollBy(p.x() <= 0 ? -8 : (p.x() >= c_.width() - 1 ? 8 : 0),
                p.y() <= 0 ? -8 : (p.y() >= c_.height() - 1 ? 8 : 0));
    // At the end of the scroll range nothing has moved, so the press point must stay where it is.
    if (v.logicLeft == oldLeft && v.logicTop == oldTop)
        return;
    // The press point moves with the wall. When logicLeft goes from 100 to 108, a down_ of 300
    // becomes 292, the travel grows by 8 pixels, and the mouseMove below carries the object along
    // although the pointer rests.
    down_ += QPoint(oldLeft - v.logicLeft, oldTop - v.logicTop);
    mouseMove(mods, cursor_);
    c_.redraw();
}

// Must be called for an object that is going away; obj is only compared, never read. A running
// gesture that involves it is dropped without putting any rectangle back, unlike in cancel.
void WallInteraction::forget(const VXObj* obj) {
    const bool active = obj == hover_.wnd || obj == drawing_ || obj == dragScr_ ||
                        obj == pressedLED_ || obj == hover_.smallScr || obj == hover_.ledScreen;
    if (!active)
        return;
    if (state_ != InteractionState::isIdle) {
        releaseConfinement();
        state_ = InteractionState::isIdle;
    }
    if (obj == drawing_)
        drawing_ = nullptr;
    if (obj == dragScr_)
        dragScr_ = nullptr;
    if (obj == pressedLED_)
        pressedLED_ = nullptr;
    // Reset as a whole, since mouseDown dereferences the window or screen that belongs to hitType
    // without testing it.
    if (obj == hover_.wnd || obj == hover_.smallScr || obj == hover_.ledScreen)
        hover_ = WndHitInfo();
}

}  // namespace vx

/*
 * Owns the windows, LED screens and small-screen groups of a wall canvas and hands out raw
 * pointers to them. Its remove, clear and replace operations call forget before an item is freed,
 * which takes it out of the selection and then tells onItemFreed, so that outside holders can let
 * go in time. Windows are stacked in list order with the last on top, so changing a layer means
 * moving a list slot while the window object stays where it is.
 */
#include "wall/wall_model.h"

#include "foundation/delphi/rounding.h"

#include <algorithm>
#include <vector>

namespace vx {

// Scales the sizes used at 96 pixels per inch: 192 gives a caption height of 34 and buttons of 28
// by 24.
CaptionMetrics CaptionMetrics::forPpi(double ppi) {
    CaptionMetrics m;
    m.captionHeight = static_cast<int>(delphiRound(ppi * 17.0 / 96.0));
    m.buttonWidth = static_cast<int>(delphiRound(ppi * 14.0 / 96.0));
    m.buttonHeight = static_cast<int>(delphiRound(ppi * 12.0 / 96.0));
    return m;
}

WallModel::WallModel() {
    // Every slot holds a group from the start, and replaceSmallScrGroup refuses a null one, so
    // getSmallScrGroup returns null only for an invalid index.
    for (auto& g : groups_)
        g = std::make_unique<SmallScrGroup>();
    resetScreenEnabled();
}

WndObj* WallModel::addWnd() {
    // The window keeps the address of wnds_ for getIndex; this stays valid because the model
    // cannot be copied.
    auto wnd = std::make_unique<WndObj>(&wnds_);
    wnd->wndId = getFreeWndId();
    wnds_.push_back(std::move(wnd));
    return wnds_.back().get();
}

WndObj* WallModel::addWnd(int wndId) {
    auto wnd = std::make_unique<WndObj>(&wnds_);
    wnd->wndId = wndId;
    wnds_.push_back(std::move(wnd));
    return wnds_.back().get();
}

int WallModel::getFreeWndId() const {
    // One pass over the windows: the ids 1..n+1 that are taken, then the first that is not.
    std::vector<bool> taken(wnds_.size() + 2, false);
    for (const auto& w : wnds_) {
        // Ids that are zero, negative or above n+1 cannot affect the smallest free id, so they are
        // skipped.
        if (w->wndId > 0 && size_t(w->wndId) < taken.size())
            taken[size_t(w->wndId)] = true;
    }
    int id = 1;
    // This stops inside the array, since n windows cannot take all n+1 ids. With ids 1, 2 and 4
    // the result is 3.
    while (taken[size_t(id)])
        ++id;
    return id;
}

WndObj* WallModel::findWnd(int wndId) const {
    for (const auto& w : wnds_) {
        if (w->wndId == wndId)
            return w.get();
    }
    return nullptr;
}

int WallModel::indexOfWnd(int wndId) const {
    for (std::size_t i = 0; i < wnds_.size(); ++i) {
        if (wnds_[i]->wndId == wndId)
            return static_cast<int>(i);
    }
    return -1;
}

int WallModel::indexOf(const WndObj* wnd) const {
    for (std::size_t i = 0; i < wnds_.size(); ++i) {
        if (wnds_[i].get() == wnd)
            return static_cast<int>(i);
    }
    return -1;
}

void WallModel::removeWnd(int index) {
    // A bad index, including a negative one turned into a huge unsigned value, makes at() throw
    // before anything has changed.
    forget(wnds_.at(static_cast<std::size_t>(index)).get());
    wnds_.erase(wnds_.begin() + index);
}

void WallModel::clearWnds() {
    // Removing from the top means no remaining window has to shift.
    while (!wnds_.empty())
        removeWnd(static_cast<int>(wnds_.size()) - 1);
}

// The target counts positions after the removal: moving A in A B C D from 0 to 2 gives B C A D. It
// must lie within the list, as it is not checked. Pointers to the window stay valid, so forget is
// not called.
void WallModel::moveWnd(int from, int to) {
    if (from == to)
        return;
    auto wnd = std::move(wnds_.at(static_cast<std::size_t>(from)));
    wnds_.erase(wnds_.begin() + from);
    wnds_.insert(wnds_.begin() + to, std::move(wnd));
}

LEDScreen* WallModel::addLEDScreen() {
    leds_.push_back(std::make_unique<LEDScreen>());
    return leds_.back().get();
}

void WallModel::clearLEDScreens() {
    while (!leds_.empty()) {
        forget(leds_.back().get());
        leds_.pop_back();
    }
}

void WallModel::deleteLEDScreen(int index) {
    if (index < 0 || index >= getLEDCount())
        return;
    forget(leds_[static_cast<std::size_t>(index)].get());
    leds_.erase(leds_.begin() + index);
}

int WallModel::indexOfLED(const LEDScreen* screen) const {
    for (std::size_t i = 0; i < leds_.size(); ++i) {
        if (leds_[i].get() == screen)
            return static_cast<int>(i);
    }
    return -1;
}

SmallScrGroup* WallModel::getSmallScrGroup(int group) const {
    return isValidSmallScrGroup(group) ? groups_[static_cast<std::size_t>(group)].get() : nullptr;
}

int WallModel::getSmallScrCount(int group) const {
    const auto* g = getSmallScrGroup(group);
    return g ? static_cast<int>(g->items.size()) : 0;
}

SmallScr* WallModel::getSmallScr(int group, int index) const {
    const auto* g = getSmallScrGroup(group);
    if (!g || index < 0 || index >= static_cast<int>(g->items.size()))
        return nullptr;
    return g->items[static_cast<std::size_t>(index)].get();
}

SmallScr* WallModel::findSmallScr(int group, int row, int col) const {
    const auto* g = getSmallScrGroup(group);
    if (!g)
        return nullptr;
    for (const auto& s : g->items) {
        if (s->row == row && s->col == col)
            return s.get();
    }
    return nullptr;
}

bool WallModel::isSmallScrGroupActive(int group) const {
    const auto* g = getSmallScrGroup(group);
    // An active group without screens counts as inactive.
    return g && g->active && !g->items.empty();
}

bool WallModel::anySmallScrGroupActive() const {
    for (int g = 0; g < kSmallScrGroupCount; ++g) {
        if (isSmallScrGroupActive(g))
            return true;
    }
    return false;
}

void WallModel::replaceSmallScrGroup(int group, std::unique_ptr<SmallScrGroup> replacement) {
    if (!isValidSmallScrGroup(group) || !replacement)
        return;
    auto& slot = groups_[static_cast<std::size_t>(group)];
    // The old screens are announced while they still exist; the assignment below frees them
    // together with their group.
    for (const auto& s : slot->items)
        forget(s.get());
    slot = std::move(replacement);
}

void WallModel::replaceSmallScrs(int group, SmallScrList screens) {
    auto* g = getSmallScrGroup(group);
    if (!g)
        return;
    for (const auto& s : g->items)
        forget(s.get());
    // Only the screens change here; the group object keeps its scale, counts and active flag.
    g->items = std::move(screens);
}

bool WallModel::isScreenEnabled(int col, int row) const {
    if (col < 0 || row < 0 || col >= shape.colCount || row >= shape.rowCount)
        return false;
    // Flags are stored row by row: with three columns, row 1 and column 2 give index 5.
    const auto i = static_cast<std::size_t>(row * shape.colCount + col);
    // The size check covers a shape whose counts have grown since the flags were last reset.
    return i < screenEnabled_.size() && screenEnabled_[i];
}

void WallModel::setScreenEnabled(int col, int row, bool enabled) {
    if (col < 0 || row < 0 || col >= shape.colCount || row >= shape.rowCount)
        return;
    const auto i = static_cast<std::size_t>(row * shape.colCount + col);
    if (i < screenEnabled_.size())
        screenEnabled_[i] = enabled;
}

// Needed after a change of either count, because the index of a flag depends on the current
// colCount.
void WallModel::resetScreenEnabled() {
    screenEnabled_.assign(static_cast<std::size_t>(shape.rowCount * shape.colCount), true);
}

bool WallModel::isInMultiSelection(const VXObj* obj) const {
    return std::find(multiSelection.begin(), multiSelection.end(), obj) != multiSelection.end();
}

// Must run while obj is still alive, since onItemFreed receives it. The model's own references go
// first, so the callback already sees a selection without the item.
void WallModel::forget(const VXObj* obj) {
    if (selected == obj)
        selected = nullptr;
    std::erase(multiSelection, obj);
    if (onItemFreed)
        onItemFreed(obj);
}

}  // namespace vx

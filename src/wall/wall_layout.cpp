/*
 * Turns wall settings, or a list of LED screens, into the full size and snap guides of a
 * WallModel. For a grid, setupWall stores clamped counts and hands over to updateLayout, which
 * settles the full size before it builds the guides, because guides beyond that size are dropped.
 * For an LED wall, setupLEDWall resets the bounds, and sortLEDScreens renumbers the screens and
 * has updateLEDLayout derive bounds and guides from them.
 */
#include "wall/wall_layout.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace vx {
namespace {

// Keeps counts usable as divisors and loop bounds: 0 becomes 1, 300 becomes 255.
int atLeastOne(int count) {
    return std::clamp(count, 1, 255);
}

// Guides in insertion order without duplicates. Values from 0 to the limit are marked in a
// bit map, others (negative ones) in a set.
class GuideList {
public:
    GuideList(std::vector<int>& guides, int limit) : guides_(guides), limit_(limit) {
        guides_.clear();
        // With a limit outside this range the map stays empty, and add then checks every value
        // through the set.
        if (limit_ >= 0 && limit_ <= kMaxMapped)
            seenMapped_.assign(static_cast<std::size_t>(limit_) + 1, false);
    }
    void add(int value) {
        if (value > limit_)
            return;
        if (value >= 0 && !seenMapped_.empty()) {
            // For vector<bool> this is a proxy to the stored bit, so the assignment below marks
            // the map itself.
            auto seen = seenMapped_[static_cast<std::size_t>(value)];
            if (seen)
                return;
            seen = true;
        } else if (!seen_.insert(value).second) {
            return;
        }
        guides_.push_back(value);
    }

private:
    static constexpr int kMaxMapped = 1 << 26;
    std::vector<int>& guides_;
    int limit_;
    std::vector<bool> seenMapped_;
    std::unordered_set<int> seen_;
};

// Screen lines, the ends of screens before gaps and the cell lines inside screens.
void buildGridGuides(std::vector<int>& guides, int count, int size, int spacing, int subCount,
                     int full) {
    GuideList list(guides, full);
    const int pitch = size + spacing;
    for (int i = 0; i <= count; ++i) {
        // Two screens of 800 with spacing 10, two cells each and full 1610 give 0, 400, 810, 800,
        // 1210, 1610. The last line has no gap after it, so one spacing is taken off.
        int x = i * pitch;
        if (i == count)
            x -= spacing;
        list.add(x);
        if (spacing != 0 && i > 0 && i < count)
            list.add(x - spacing);
        if (subCount > 1 && i < count) {
            for (int k = 1; k < subCount; ++k)
                list.add(x + k * size / subCount);
        }
    }
    // The full size may differ a little from the grid's end. With full 1600 and a grid end of
    // 1610, the end is dropped as too large and 1600 becomes the last guide.
    list.add(full);
}

}  // namespace

void setupWall(WallModel& model, const WallSetup& s) {
    model.ledWallMode = false;
    WallShape& shape = model.shape;
    shape.rowCount = atLeastOne(s.rowCount);
    shape.colCount = atLeastOne(s.colCount);
    shape.combWidth = s.combWidth;
    shape.combHeight = s.combHeight;
    shape.combSpcW = s.combSpcW;
    shape.combSpcH = s.combSpcH;
    shape.subRowCount = atLeastOne(s.subRowCount);
    shape.subColCount = atLeastOne(s.subColCount);
    shape.fullWidth = s.fullWidth;
    shape.fullHeight = s.fullHeight;
    shape.fullMode = s.fullMode;
    // A count equal to colCount keeps the flag set, yet isScreenMissing then finds no screen
    // absent.
    shape.bottomMonitor = shape.colCount > 1 && s.bottomMonitor && s.bottomMonitorCount > 0;
    shape.bottomMonitorCount =
        shape.bottomMonitor ? std::min(s.bottomMonitorCount, shape.colCount) : 0;
    model.cellRange = kNullRect;
    model.currentCell = QPoint(-1, -1);
    updateLayout(model);
}

void updateLayout(WallModel& model) {
    WallShape& shape = model.shape;
    // The flags are sized by the row and column counts, so they are rebuilt for the current shape;
    // screens disabled earlier become enabled again.
    model.resetScreenEnabled();
    const int w = shape.gridWidth();
    // With screens 800 wide, a given width is kept while it is less than 790 away from the grid's
    // width; otherwise the grid's width replaces it.
    if (shape.fullWidth < 1 || std::abs(shape.fullWidth - w) >= shape.combWidth - 10)
        shape.fullWidth = w;
    const int h = shape.gridHeight();
    if (shape.fullHeight < 1 || std::abs(shape.fullHeight - h) >= shape.combHeight - 10)
        shape.fullHeight = h;
    buildGridGuides(model.gridGuidesX, shape.colCount, shape.combWidth, shape.combSpcW,
                    shape.subColCount, shape.fullWidth);
    buildGridGuides(model.gridGuidesY, shape.rowCount, shape.combHeight, shape.combSpcH,
                    shape.subRowCount, shape.fullHeight);
}

void setupLEDWall(WallModel& model, int subRowCount, int subColCount) {
    model.ledWallMode = true;
    model.shape.subRowCount = atLeastOne(subRowCount);
    model.shape.subColCount = atLeastOne(subColCount);
    model.ledBounds = Rect();
    model.shape.fullWidth = 0;
    model.shape.fullHeight = 0;
    updateLEDLayout(model, false);
}

void updateLEDLayout(WallModel& model, bool normalize) {
    auto& leds = model.leds();
    // The minimum search below starts from front(), which needs at least one screen.
    if (leds.empty())
        return;
    if (normalize) {
        int minX = leds.front()->x;
        int minY = leds.front()->y;
        for (const auto& e : leds) {
            minX = std::min(minX, e->x);
            minY = std::min(minY, e->y);
        }
        for (auto& e : leds) {
            e->x -= minX;
            e->y -= minY;
        }
    }
    Rect bounds;
    for (const auto& e : leds)
        bounds = bounds.united(Rect::fromSize(e->x, e->y, e->width, e->height));
    model.ledBounds = bounds;
    model.shape.fullWidth = bounds.width();
    model.shape.fullHeight = bounds.height();
    GuideList xs(model.ledGuidesX, model.shape.fullWidth);
    GuideList ys(model.ledGuidesY, model.shape.fullHeight);
    for (const auto& e : leds) {
        xs.add(e->x);
        xs.add(e->x + e->width);
        ys.add(e->y);
        ys.add(e->y + e->height);
    }
}

void sortLEDScreens(WallModel& model) {
    auto& leds = model.leds();
    // Screens with equal numbers keep their list order: A5, B2, C5 end up as B1, A2, C3.
    std::stable_sort(leds.begin(), leds.end(),
                     [](const auto& a, const auto& b) { return a->number < b->number; });
    int n = 1;
    for (auto& e : leds)
        e->number = n++;
    updateLEDLayout(model, true);
}

// With three columns and a bottom count of 2, only column 2 of the last row is missing.
bool isScreenMissing(const WallShape& shape, int row, int col) {
    return shape.bottomMonitor && row >= shape.rowCount - 1 && col >= shape.bottomMonitorCount;
}

}  // namespace vx

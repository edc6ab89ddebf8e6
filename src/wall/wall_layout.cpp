#include "wall/wall_layout.h"

#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

int atLeastOne(int count) {
    return std::clamp(count, 1, 255);
}

void addGuide(std::vector<int>& guides, int value, int limit) {
    if (value > limit)
        return;
    if (std::find(guides.begin(), guides.end(), value) == guides.end())
        guides.push_back(value);
}

// Screen lines, the ends of screens before gaps and the cell lines inside screens.
void buildGridGuides(std::vector<int>& guides, int count, int size, int spacing, int subCount,
                     int full) {
    guides.clear();
    const int pitch = size + spacing;
    for (int i = 0; i <= count; ++i) {
        int x = i * pitch;
        if (i == count)
            x -= spacing;
        addGuide(guides, x, full);
        if (spacing != 0 && i > 0 && i < count)
            addGuide(guides, x - spacing, full);
        if (subCount > 1 && i < count) {
            for (int k = 1; k < subCount; ++k)
                addGuide(guides, x + k * size / subCount, full);
        }
    }
    addGuide(guides, full, full);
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
    shape.bottomMonitor = shape.colCount > 1 && s.bottomMonitor && s.bottomMonitorCount > 0;
    shape.bottomMonitorCount =
        shape.bottomMonitor ? std::min(s.bottomMonitorCount, shape.colCount) : 0;
    model.cellRange = kNullRect;
    model.currentCell = QPoint(-1, -1);
    updateLayout(model);
}

void updateLayout(WallModel& model) {
    WallShape& shape = model.shape;
    model.resetScreenEnabled();
    const int w = shape.gridWidth();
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
    model.ledGuidesX.clear();
    model.ledGuidesY.clear();
    for (const auto& e : leds) {
        addGuide(model.ledGuidesX, e->x, model.shape.fullWidth);
        addGuide(model.ledGuidesX, e->x + e->width, model.shape.fullWidth);
        addGuide(model.ledGuidesY, e->y, model.shape.fullHeight);
        addGuide(model.ledGuidesY, e->y + e->height, model.shape.fullHeight);
    }
}

void sortLEDScreens(WallModel& model) {
    auto& leds = model.leds();
    std::stable_sort(leds.begin(), leds.end(),
                     [](const auto& a, const auto& b) { return a->number < b->number; });
    int n = 1;
    for (auto& e : leds)
        e->number = n++;
    updateLEDLayout(model, true);
}

bool isScreenMissing(const WallShape& shape, int row, int col) {
    return shape.bottomMonitor && row >= shape.rowCount - 1 && col >= shape.bottomMonitorCount;
}

}  // namespace vx

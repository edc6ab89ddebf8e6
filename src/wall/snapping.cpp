/*
 * Moves an edge to the nearest guide or neighbouring edge if that is close enough. The four public
 * snap functions pick the axis and the guide list, and snapWnd or snapLED offers each target to a
 * Candidate, which keeps the nearest and decides at the end whether it is in range. snapSpanOffset
 * turns the results for the two edges of a span into one offset, so that a moved span keeps its
 * size.
 */
#include "wall/snapping.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vx {
namespace {

// Stands for "no target yet". It is 64 bits wide so that subtracting an int edge value cannot
// overflow.
constexpr std::int64_t kFarAway = 1073741823;

class Candidate {
public:
    explicit Candidate(int value) : value_(value) {}
    void offer(int guide) {
        // Strictly nearer, so the first target offered wins a tie: for 100, guide 90 followed by
        // 110 gives 90.
        if (std::llabs(std::int64_t{guide} - value_) < std::llabs(best_ - value_))
            best_ = guide;
    }
    int result(const WallModel& model) const {
        // Wall units times the view's rate are client pixels: a guide 20 units away at rate 0.25
        // is 5 pixels away, so a snap size of 5 still reaches it.
        const double distance =
            static_cast<double>(std::llabs(best_ - value_)) * model.view.dispRate;
        return model.options.autoSnapSize >= distance ? static_cast<int>(best_) : value_;
    }

private:
    int value_;
    std::int64_t best_ = kFarAway;
};

bool snappingOff(const WallModel& model, KeyMods mods) {
    return (!model.options.autoSnapScreen && !model.options.autoSnapWnd) || mods.ctrl || mods.alt;
}

int snapWnd(const WallModel& model, const WndObj* moving, int value, KeyMods mods,
            const std::vector<int>& guides, bool vertical) {
    if (snappingOff(model, mods))
        return value;
    Candidate c(value);
    if (model.options.autoSnapScreen) {
        for (int g : guides)
            c.offer(g);
    }
    if (model.options.autoSnapWnd) {
        for (const auto& w : model.wnds()) {
            if (w.get() == moving)
                continue;
            // Group 0 means ungrouped, so two windows that both have 0 still snap to each other.
            if (moving && moving->wndGroup != 0 && w->wndGroup == moving->wndGroup)
                continue;
            c.offer(vertical ? w->wndRect.left : w->wndRect.top);
            c.offer(vertical ? w->wndRect.right : w->wndRect.bottom);
        }
    }
    return c.result(model);
}

int snapLED(const WallModel& model, const LEDScreen* moving, int value, KeyMods mods,
            const std::vector<int>& guides, bool vertical) {
    if (snappingOff(model, mods))
        return value;
    Candidate c(value);
    if (model.options.autoSnapScreen) {
        for (int g : guides)
            c.offer(g);
    }
    // The window option also switches snapping to other LED screens.
    if (model.options.autoSnapWnd) {
        for (const auto& e : model.leds()) {
            if (e.get() == moving)
                continue;
            c.offer(vertical ? e->x : e->y);
            c.offer(vertical ? e->x + e->width : e->y + e->height);
        }
    }
    return c.result(model);
}

}  // namespace

int snapX(const WallModel& model, const WndObj* moving, int x, KeyMods mods) {
    return snapWnd(model, moving, x, mods, model.gridGuidesX, true);
}

int snapY(const WallModel& model, const WndObj* moving, int y, KeyMods mods) {
    return snapWnd(model, moving, y, mods, model.gridGuidesY, false);
}

int snapLEDX(const WallModel& model, const LEDScreen* moving, int x, KeyMods mods) {
    return snapLED(model, moving, x, mods, model.ledGuidesX, true);
}

int snapLEDY(const WallModel& model, const LEDScreen* moving, int y, KeyMods mods) {
    return snapLED(model, moving, y, mods, model.ledGuidesY, false);
}

int snapSpanOffset(int lo, int hi, int snappedLo, int snappedHi) {
    const bool loMoved = snappedLo != lo;
    const bool hiMoved = snappedHi != hi;
    if (loMoved && hiMoved)
        return snappedHi < snappedLo ? snappedHi - hi : snappedLo - lo;
    if (loMoved)
        return snappedLo - lo;
    if (hiMoved)
        return snappedHi - hi;
    return 0;
}

}  // namespace vx

#pragma once
// Zoom, fitting, centring and the scroll bar layout of a wall canvas, as plain computations
// over the model's view. The widget applies the results to its scroll bars.

#include "wall/wall_model.h"

#include <optional>

namespace vx {

// Clamps the rate to 0.05..1.0 and applies it so that the wall point at the view's centre
// stays there. False (nothing changed) when the clamped rate equals the current one.
bool applyDispRate(WallModel& model, double rate);

// The rate each fit asks for; none when the content rectangle is empty.
std::optional<double> fitAllRate(const WallModel& model);
std::optional<double> fitHeightRate(const WallModel& model);
std::optional<double> fitWidthRate(const WallModel& model);

// Scroll offsets that centre the content in the view.
void centerViewOffsets(WallModel& model);

// One scroll bar in Qt terms (maximum is the largest position, i.e. the range end less the
// page).
struct ScrollBarLayout {
    bool visible = false;
    int minimum = 0;
    int maximum = 0;
    int page = 0;
    int position = 0;
};

struct ScrollLayout {
    ScrollBarLayout horizontal;
    ScrollBarLayout vertical;
    int viewWidth = 0;
    int viewHeight = 0;
};

// Decides which bars are needed, centres the content along an axis without a bar, and stores
// the bars' visibility in the model's view.
ScrollLayout layoutScrollBars(WallModel& model);

}  // namespace vx

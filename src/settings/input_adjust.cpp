/*
 * Plain arithmetic behind the adjustment sliders: ranges, step lists, colour packing and a check
 * for an all-zero record, with no state kept between calls.
 */
#include "settings/input_adjust.h"

#include <algorithm>

namespace vx::input_adjust {

std::pair<int, int> rangeAround(int value, int spread, bool floorAtZero) {
    const int low = value - spread;
    return {floorAtZero ? std::max(0, low) : low, value + spread};
}

QList<int> heightSteps(int from, int to) {
    QList<int> steps;
    int v = from;
    // Bounded: one step per two values of the distance.
    while (v != to && steps.size() < 100000) {
        // Clamped at the target, so an odd distance ends exactly on it: 10 to 15 gives 12, 14, 15.
        v = to > v ? std::min(to, v + 2) : std::max(to, v - 2);
        steps << v;
    }
    return steps;
}

SliderRange monitor3Range(int value, int min, int max) {
    SliderRange r;
    if (min > 0 || max > 0) {
        r.min = min;
        r.max = max;
    } else {
        // With both limits 0, a value of 30 gives 0..80 and a tick of 4.
        r.min = std::max(0, value - 50);
        r.max = value + 50;
    }
    r.tick = std::max(1, (r.max - r.min) / 20);
    return r;
}

quint32 packColor(int input, int red, int green, int blue) {
    return quint32(input & 0xFF) | (quint32(red & 0xFF) << 8) | (quint32(green & 0xFF) << 16) |
           (quint32(blue & 0xFF) << 24);
}

bool windowRecordRead(const ParamValues& window) {
    return std::any_of(window.begin(), window.end(), [](int v) { return v != 0; });
}

}  // namespace vx::input_adjust

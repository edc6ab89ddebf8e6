#pragma once
// Rounding and integer division as older consoles do them (stored values rely on it).

#include <cmath>
#include <cstdint>

namespace vx {

// Delphi Round: halves go to the even neighbour (banker's rounding), 2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2.
inline std::int64_t delphiRound(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result;
    if (diff > 0.5) {
        result = floor + 1.0;
    } else if (diff < 0.5) {
        result = floor;
    } else {
        result = std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
    return static_cast<std::int64_t>(result);
}

// Delphi Round of a value within int's range, as an int.
inline int delphiRoundInt(double value) {
    return static_cast<int>(delphiRound(value));
}

// Delphi Trunc: towards zero.
inline std::int64_t delphiTrunc(double value) {
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace vx

#pragma once
// 80-bit extended precision floats as component streams store them (little-endian: 8-byte
// mantissa with explicit integer bit, then 2 bytes of sign and 15-bit exponent).

#include <array>
#include <cstdint>

namespace vx {

using Extended80 = std::array<std::uint8_t, 10>;

// Exact for every double (the extended format is wider); NaN and infinities keep their kind.
Extended80 doubleToExtended(double value);
// Rounds to the nearest double; values beyond the double range become infinities, tiny ones
// zero or denormals.
double extendedToDouble(const std::uint8_t* bytes);
inline double extendedToDouble(const Extended80& bytes) {
    return extendedToDouble(bytes.data());
}

}  // namespace vx

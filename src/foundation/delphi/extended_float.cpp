/*
 * Converts doubles to ten-byte extended values and back by taking sign, exponent and mantissa
 * apart. The exponent bias changes between 1023 and 16383, and the leading 1 that a double implies
 * is stored explicitly in bit 63. Bytes are placed by shifts, so the layout does not depend on the
 * machine's byte order.
 */
#include "foundation/delphi/extended_float.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace vx {

Extended80 doubleToExtended(double value) {
    Extended80 out{};
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool sign = (bits >> 63) != 0;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint16_t outExp = 0;
    std::uint64_t mantissa = 0;
    if (exp == 0x7FF) {  // infinity or NaN
        outExp = 0x7FFF;
        // The 52 fraction bits move up to sit directly below bit 63; a zero fraction stays an
        // infinity, any other a NaN.
        mantissa = (std::uint64_t{1} << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) {  // denormal double: normalise, the extended range holds it
            int shift = std::countl_zero(frac) - 11;  // bring the top bit to position 52
            frac <<= shift;
            // For the smallest denormal frac is 1, so shift is 52 and e is -1074, its true power
            // of two.
            const int e = 1 - 1023 - shift;
            outExp = static_cast<std::uint16_t>(e + 16383);
            mantissa = frac << 11;
        }
    } else {
        outExp = static_cast<std::uint16_t>(exp - 1023 + 16383);
        mantissa = (std::uint64_t{1} << 63) | (frac << 11);
    }
    if (sign)
        outExp |= 0x8000;
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    out[8] = static_cast<std::uint8_t>(outExp & 0xFF);
    out[9] = static_cast<std::uint8_t>(outExp >> 8);
    return out;
}

// `bytes` must point to at least ten readable bytes.
double extendedToDouble(const std::uint8_t* bytes) {
    std::uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    const std::uint16_t se = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    const bool sign = (se & 0x8000) != 0;
    const int exp = se & 0x7FFF;
    double result;
    if (exp == 0x7FFF) {
        // The shift drops the explicit integer bit; any bit left marks a NaN.
        const bool nan = (mantissa << 1) != 0;
        result = nan ? std::numeric_limits<double>::quiet_NaN()
                     : std::numeric_limits<double>::infinity();
    } else if (mantissa == 0) {
        result = 0.0;
    } else {
        // value = mantissa * 2^(exp - 16383 - 63); ldexp rounds correctly to nearest.
        // Split the mantissa so that no precision is lost before the single rounding step.
        const long double m = static_cast<long double>(mantissa);
        // The mantissa counts as an integer, hence the extra 63. Exponent 0 has the same scale as
        // exponent 1.
        const int e = (exp == 0 ? 1 : exp) - 16383 - 63;
        result = static_cast<double>(std::ldexp(m, e));
    }
    // The sign is applied last, so negative zero survives.
    return sign ? -result : result;
}

}  // namespace vx

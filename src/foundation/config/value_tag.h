/*
 * Gives names to the tag numbers 0 to 21 and sorts some of them into integer, text and float
 * groups with compile-time tests.
 */
#pragma once
// The one-byte value tags of the component stream.

#include <cstdint>

namespace vx {

enum class ValueTag : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// Has to equal the highest enumerator, vaDouble = 21, so a tag added above it needs this raised as
// well.
inline constexpr std::uint8_t kLastValueTag = 21;

constexpr bool isIntegerTag(ValueTag t) {
    return t == ValueTag::vaInt8 || t == ValueTag::vaInt16 || t == ValueTag::vaInt32 ||
           t == ValueTag::vaInt64;
}

// vaIdent is left out, so a caller has to handle identifiers by themselves.
constexpr bool isTextTag(ValueTag t) {
    return t == ValueTag::vaString || t == ValueTag::vaLString || t == ValueTag::vaWString ||
           t == ValueTag::vaUTF8String;
}

// Currency and date count as floats.
constexpr bool isFloatTag(ValueTag t) {
    return t == ValueTag::vaExtended || t == ValueTag::vaSingle || t == ValueTag::vaDouble ||
           t == ValueTag::vaCurrency || t == ValueTag::vaDate;
}

}  // namespace vx

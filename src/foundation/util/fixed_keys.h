#pragma once
// Fixed keys of the console's own text and file codings. Each is defined once here; every
// writer and reader (and the peers that read these fields) must use the same value.

#include <string_view>

namespace vx::keys {

// The alphabet of the console's Base64 variant: the 64 characters of standard Base64
// (A-Z, a-z, 0-9, "+", "/") in an order of the console's own.
inline constexpr std::string_view kBase64VariantAlphabet =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr";

}  // namespace vx::keys

#pragma once
// The fixed keys of the console's scrambled file forms and text codings. They hide contents
// from a text editor; they protect nothing. Every writer and reader shares them, so changing one
// makes every existing file of that kind unreadable.

#include <cstdint>
#include <string_view>

namespace vx::keys {

// The one-byte XOR key of wrapped component files (display-wall links, hot standby, edition,
// time scheduler). Every byte of such a file, the signature included, is XORed with it.
inline constexpr std::uint8_t kComponentFileXor = 0xA7;

// The five-byte key of scene files (scene layout files in "Sights" and the local ".scd"
// files): byte i of the stored INI text is XORed with byte i mod 5 of it. Backups carry these
// files as they are, so every writer and reader shares it.
inline constexpr std::string_view kSceneFileXor = "VxScn";
static_assert(kSceneFileXor.size() == 5);

// Key text of the byte-substitution code map of scrambled settings containers.
inline constexpr std::string_view kSettingsCodeMap =
    "Vx-Wall/Settings#CodeMap:r7Qm2Lk9Tz4Hs8Nc3Yb6";
static_assert(kSettingsCodeMap.size() == 45);

// Key text (a braced GUID) of the code map of matrix script streams.
inline constexpr std::string_view kMatrixScriptCodeMap = "{6F3A9C21-4B7D-4E58-9A1C-2D8B5E7F0A43}";
static_assert(kMatrixScriptCodeMap.size() == 38);

// Key text of the byte substitution of screen-capture messenger datagrams. Capture clients
// built for this console use the same table.
inline constexpr std::string_view kMessengerCodeMap = "Vx-Wall/NetMessenger#Table:K4pZ8rWq1Ud6";

// The alphabet of the console's Base64 variant (account fields the codecs exchange): the 64
// characters of standard Base64 (A-Z, a-z, 0-9, "+", "/") in an order of the console's own.
// The codec peers read these fields, so the order is part of their protocol.
inline constexpr std::string_view kBase64VariantAlphabet =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr";

}  // namespace vx::keys

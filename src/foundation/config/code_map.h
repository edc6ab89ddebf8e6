#pragma once
// Byte substitution derived from a key text: an encoding table (a permutation of the 256
// byte values) and its inverse. The substitution does not depend on a byte's position.

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <string_view>

namespace vx {

class CodeMap {
public:
    explicit CodeMap(std::string_view keyText);

    std::uint8_t encode(std::uint8_t b) const { return encode_[b]; }
    std::uint8_t decode(std::uint8_t b) const { return decode_[b]; }
    QByteArray encode(QByteArrayView data) const;
    QByteArray decode(QByteArrayView data) const;

private:
    std::array<std::uint8_t, 256> encode_{};
    std::array<std::uint8_t, 256> decode_{};
};

// The code map of scrambled settings containers.
const CodeMap& settingsCodeMap();
// The code map of matrix script streams.
const CodeMap& matrixScriptCodeMap();
// The code map of screen-capture messenger datagrams.
const CodeMap& messengerCodeMap();

}  // namespace vx

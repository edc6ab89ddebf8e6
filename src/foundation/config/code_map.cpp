/*
 * Builds a byte substitution from a key text and applies it to whole buffers. The constructor
 * fills both tables once; encoding and decoding then share one lookup loop and differ only in the
 * table they pass to it. The accessors at the end each build their map on the first call and
 * return that same object afterwards.
 */
#include "foundation/config/code_map.h"

#include "foundation/config/scramble_keys.h"

#include <numeric>
#include <utility>

namespace vx {
namespace {

QByteArray mapBytes(QByteArrayView data, const std::array<std::uint8_t, 256>& table) {
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = static_cast<char>(table[static_cast<std::uint8_t>(data[i])]);
    return out;
}

}  // namespace

CodeMap::CodeMap(std::string_view keyText) {
    // A key-scheduled shuffle of the identity (three passes for a thorough mix).
    std::iota(encode_.begin(), encode_.end(), std::uint8_t{0});
    // The key length is the divisor below, so an empty key must skip the loops.
    if (!keyText.empty()) {
        unsigned j = 0;
        for (int pass = 0; pass < 3; ++pass) {
            for (unsigned i = 0; i < 256; ++i) {
                j = (j + encode_[i] + static_cast<std::uint8_t>(keyText[i % keyText.size()]) +
                     static_cast<unsigned>(pass)) &
                    0xFF;
                // Swaps keep each byte value in the table exactly once, so the inverse below has
                // no gaps.
                std::swap(encode_[i], encode_[j]);
            }
        }
    }
    // If encode_[3] is 200, decode_[200] becomes 3.
    for (unsigned i = 0; i < 256; ++i)
        decode_[encode_[i]] = static_cast<std::uint8_t>(i);
}

QByteArray CodeMap::encode(QByteArrayView data) const {
    return mapBytes(data, encode_);
}

QByteArray CodeMap::decode(QByteArrayView data) const {
    return mapBytes(data, decode_);
}

const CodeMap& settingsCodeMap() {
    static const CodeMap map(keys::kSettingsCodeMap);
    return map;
}

const CodeMap& matrixScriptCodeMap() {
    static const CodeMap map(keys::kMatrixScriptCodeMap);
    return map;
}

const CodeMap& messengerCodeMap() {
    static const CodeMap map(keys::kMessengerCodeMap);
    return map;
}

}  // namespace vx

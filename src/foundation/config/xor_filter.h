#pragma once
// The XOR wrapping of component files: every byte XORed with one fixed key byte (the same
// operation wraps and unwraps).

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace vx {

QByteArray xorBytes(QByteArrayView data, std::uint8_t key);

}  // namespace vx

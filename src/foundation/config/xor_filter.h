#pragma once
// The XOR wrapping of component files: every byte XORed with one fixed key byte (the same
// operation wraps and unwraps).

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace vx {

QByteArray xorBytes(QByteArrayView data, std::uint8_t key);
// Byte i XORed with byte i mod key size of a repeating key (an empty key copies the data).
QByteArray xorBytes(QByteArrayView data, QByteArrayView key);

}  // namespace vx

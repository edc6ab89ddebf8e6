/*
 * Both overloads build a new array of the same length, one from a single key byte and one from a
 * repeating key.
 */
#include "foundation/config/xor_filter.h"

namespace vx {

QByteArray xorBytes(QByteArrayView data, std::uint8_t key) {
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^ key);
    return out;
}

QByteArray xorBytes(QByteArrayView data, QByteArrayView key) {
    // Without this exit the modulo below would divide by zero.
    if (key.isEmpty())
        return data.toByteArray();
    QByteArray out(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        // With a three-byte key, data byte 4 uses key byte 1.
        out[i] = static_cast<char>(static_cast<std::uint8_t>(data[i]) ^
                                   static_cast<std::uint8_t>(key[i % key.size()]));
    }
    return out;
}

}  // namespace vx

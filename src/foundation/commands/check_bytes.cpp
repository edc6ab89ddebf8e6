/*
 * One fold over a clipped byte range serves all the check values; the sums and the exclusive or
 * differ in the step and in the width of the value. The two complements are derived from sum8().
 */
#include "foundation/commands/check_bytes.h"

namespace vx::check {
namespace {

// Folds bytes[from..to] with step, starting from 0.
template <class Value, class Step>
Value fold(QByteArrayView bytes, qsizetype from, qsizetype to, Step step) {
    // For an empty view this makes `to` -1, so the loop does not run and 0 comes back.
    if (to < 0 || to >= bytes.size())
        to = bytes.size() - 1;
    Value value = 0;
    // The cast after each step drops the carry: F0 + 20 gives 10 in 8 bits.
    for (qsizetype i = from < 0 ? 0 : from; i <= to; ++i)
        value = static_cast<Value>(step(value, static_cast<quint8>(bytes[i])));
    return value;
}

}  // namespace

quint8 sum8(QByteArrayView bytes, qsizetype from, qsizetype to) {
    return fold<quint8>(bytes, from, to, [](quint8 a, quint8 b) { return a + b; });
}

quint8 notSum8(QByteArrayView bytes, qsizetype from, qsizetype to) {
    return static_cast<quint8>(~sum8(bytes, from, to));
}

quint8 negSum8(QByteArrayView bytes, qsizetype from, qsizetype to) {
    // A sum of 10 hex gives F0; a sum of 0 gives 256, which the cast brings back to 0.
    return static_cast<quint8>(256 - sum8(bytes, from, to));
}

quint8 xor8(QByteArrayView bytes, qsizetype from, qsizetype to) {
    return fold<quint8>(bytes, from, to, [](quint8 a, quint8 b) { return a ^ b; });
}

quint16 sum16(QByteArrayView bytes, qsizetype from, qsizetype to) {
    return fold<quint16>(bytes, from, to, [](quint16 a, quint8 b) { return a + b; });
}

}  // namespace vx::check

#pragma once
// Check values that device frames carry, computed over a byte range given by positions
// counted from 0 (`from` through `to`, inclusive; `to` < 0 means the last byte). A range that
// starts past the end or ends before it starts holds no bytes and gives 0.
//
// Every driver takes its check bytes from here; the frame builders of command_bytes.h append
// them.

#include <QByteArrayView>
#include <QtGlobal>

namespace vx::check {

// The 8-bit sum (sum modulo 256).
quint8 sum8(QByteArrayView bytes, qsizetype from = 0, qsizetype to = -1);
// FF minus the 8-bit sum (its bitwise complement).
quint8 notSum8(QByteArrayView bytes, qsizetype from = 0, qsizetype to = -1);
// The two's complement of the 8-bit sum: (256 - sum) mod 256.
quint8 negSum8(QByteArrayView bytes, qsizetype from = 0, qsizetype to = -1);
// The exclusive or.
quint8 xor8(QByteArrayView bytes, qsizetype from = 0, qsizetype to = -1);
// The 16-bit sum (sum modulo 65536).
quint16 sum16(QByteArrayView bytes, qsizetype from = 0, qsizetype to = -1);

}  // namespace vx::check

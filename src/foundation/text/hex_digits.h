#pragma once
// Hexadecimal digits and pairs as the console's texts and controller frames carry them.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>

namespace vx {

// 0..15 for 0-9, A-F and a-f; -1 for anything else.
int hexDigitValue(QChar c);

// Each pair of hexadecimal characters one byte; a pair that is not hexadecimal gives
// `invalidPair`; an odd last character is ignored.
QByteArray hexPairsToBytes(QByteArrayView text, char invalidPair = 0);

}  // namespace vx

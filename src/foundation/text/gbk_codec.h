#pragma once
// The "system code page" of the console: Chinese GBK (CP936). Every 8-bit text the formats
// call ANSI or system code page goes through these two functions.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vx::gbk {

// Unicode text to GBK bytes. Characters GBK cannot hold become '?', as the Windows
// conversion does.
QByteArray encode(QStringView text);

// GBK bytes to Unicode text. A byte sequence that is not valid GBK gives U+FFFD for its
// first byte and decoding goes on with the next one.
QString decode(QByteArrayView bytes);

}  // namespace vx::gbk

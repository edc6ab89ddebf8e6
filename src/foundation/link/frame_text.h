#pragma once
// Clean-ups the controller link applies to frames and to hexadecimal input.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx {

// Removes every "<" and ">".
void stripAngleBrackets(QByteArray& text);

// The first field of the frame read as comma text (commas and unquoted characters at or
// below the blank separate fields), upper-cased; empty when there is none.
QString getFrameKeyword(QByteArrayView text);

// Keeps ".", "0".."9" and, with allowLetters, "A".."F" and "a".."f" (upper-cased); drops
// everything else.
QByteArray filterHexText(QByteArrayView text, bool allowLetters);

// Red + Green * 256 + Blue * 65536, each taken as a byte (the platform colour format).
quint32 makeColorValue(int red, int green, int blue);

}  // namespace vx

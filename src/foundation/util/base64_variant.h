#pragma once
// The console's Base64 variant, used for the account fields sent to and read back from the
// codec boxes: Base64 grouping (three bytes to four characters, "=" padding) over an
// alphabet of its own (keys::kBase64VariantAlphabet), with a CR LF after every 76 output
// characters.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace vx {

// Reads input to its end (in blocks of 510 bytes) and writes the coded text to output. A
// CR LF follows every 76 characters, also after the last group when it completes a line.
void encodeStream2(QIODevice& input, QIODevice& output);

// Skips everything before the first alphabet character or "=", then decodes groups of four
// characters; any other character (line breaks, blanks) in between is ignored. A group
// ending in "=" or "==" gives 2 or 1 bytes; an unfinished last group of 2 or 3 characters
// gives 1 or 2 bytes, one of a single character nothing.
void decodeStream2(QIODevice& input, QIODevice& output);

QByteArray encodeBytes2(QByteArrayView bytes);
QByteArray decodeBytes2(QByteArrayView text);

// The same over the system code page (GBK) form of a text.
QString encodeString2(const QString& text);
QString decodeString2(const QString& text);

}  // namespace vx

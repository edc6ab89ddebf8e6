/*
 * Cleans controller frames and hexadecimal input byte by byte and takes a frame's keyword; the
 * functions are independent and hold no state.
 */
#include "foundation/link/frame_text.h"

#include "foundation/delphi/color.h"
#include "foundation/delphi/comma_text.h"

namespace vx {

void stripAngleBrackets(QByteArray& text) {
    text.removeIf([](char c) { return c == '<' || c == '>'; });
}

QString getFrameKeyword(QByteArrayView text) {
    // Latin-1 maps each byte to one character, so no byte value of a frame can fail to decode.
    const QStringList fields = splitCommaText(QString::fromLatin1(text));
    return fields.isEmpty() ? QString() : fields.front().toUpper();
}

QByteArray filterHexText(QByteArrayView text, bool allowLetters) {
    QByteArray result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '.' || (c >= '0' && c <= '9')) {
            result.append(c);
        } else if (allowLetters && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
            // Clearing bit 0x20 upper-cases an ASCII letter: "a" (0x61) becomes "A" (0x41), and
            // "A" stays as it is.
            result.append(static_cast<char>(c & ~0x20));
        }
    }
    return result;
}

quint32 makeColorValue(int red, int green, int blue) {
    return static_cast<quint32>(rgb(red, green, blue));
}

}  // namespace vx

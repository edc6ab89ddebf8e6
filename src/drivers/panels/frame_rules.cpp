/*
 * Turns rects, cell positions, ids and hex text into the byte sequences that panel frames are made
 * of. The functions keep no state, and rows and columns count from 1 throughout. Values are cut to
 * a nibble or a byte without a range check, so callers keep them within range.
 */
#include "drivers/panels/frame_rules.h"

#include "foundation/commands/command_bytes.h"

namespace vx::frame {
namespace {

// Each half holds 0 to 15; higher bits are dropped, so 17 is written as 1.
char nibbles(int high, int low) {
    return static_cast<char>(((high & 0x0F) << 4) | (low & 0x0F));
}

}  // namespace

QByteArray rectPairColHigh(const Rect& r, bool all) {
    if (all)
        return QByteArray("\x11\xFF", 2);
    QByteArray out;
    out.append(nibbles(r.left, r.top));
    out.append(nibbles(r.right, r.bottom));
    return out;
}

QByteArray rectPairRowHigh(const Rect& r, bool all) {
    if (all)
        return QByteArray("\x11\xFF", 2);
    QByteArray out;
    out.append(nibbles(r.top, r.left));
    out.append(nibbles(r.bottom, r.right));
    return out;
}

QByteArray regionNibblePair(int row, int col, const Rect& region, bool regionFlag) {
    if (!regionFlag)
        return QByteArray("\x11\x11", 2);
    QByteArray out;
    out.append(nibbles(col - region.left + 1, row - region.top + 1));
    out.append(nibbles(region.right - region.left + 1, region.bottom - region.top + 1));
    return out;
}

// Example: row 3, column 4 in a region of columns 3 to 5 and rows 2 to 4 gives w 3, h 3, x 2, y 2
// and n = 1 * 3 + 1 + 1 = 5.
RegionNumbers regionNumbers(int row, int col, const Rect& region) {
    RegionNumbers n;
    n.w = region.right - region.left + 1;
    n.h = region.bottom - region.top + 1;
    n.x = col - region.left + 1;
    n.y = row - region.top + 1;
    n.n = (row - region.top) * n.w + (col - region.left) + 1;
    return n;
}

// The tens are not split further: id 42 gives "42", but id 150 gives 30+0F, the character "?",
// followed by "0".
QByteArray decimalIdPair(int id) {
    const int low = id & 0xFF;
    QByteArray out;
    out.append(static_cast<char>(0x30 + low / 10));
    out.append(static_cast<char>(0x30 + low % 10));
    return out;
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (int v : values)
        out.append(static_cast<char>(v & 0xFF));
    return out;
}

QByteArray hexText(const char* text) {
    return parseCmdText(QString::fromLatin1(text));
}

QByteArray paddedDecimalId(int id) {
    return intToStrPad(id & 0xFF, 2, u'0').toLatin1();
}

std::uint8_t decimalDigitAddress(int row, int col) {
    const QString digits = QString::number(row) + QString::number(col);
    return static_cast<std::uint8_t>(digits.toLongLong(nullptr, 16) & 0xFF);
}

QByteArray plainCoords(const Rect& r, int minus) {
    return bytes({r.top - minus, r.left - minus, r.bottom - minus, r.right - minus});
}

// The byte AB becomes 3A 3B, the text ":;", so the output is twice as long as the input.
QByteArray nibbleChars(QByteArrayView text) {
    QByteArray out;
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        out.append(static_cast<char>(0x30 + (b >> 4)));
        out.append(static_cast<char>(0x30 + (b & 0x0F)));
    }
    return out;
}

QByteArray necWallPowerLine(bool on) {
    return hexText(on ? "01 30 2A 30 41 30 43 02 43 32 30 33 44 36 30 30 30 31 03 18 0D"
                      : "01 30 2A 30 41 30 43 02 43 32 30 33 44 36 30 30 30 34 03 1D 0D");
}

}  // namespace vx::frame

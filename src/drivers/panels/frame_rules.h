#pragma once
// Building blocks the panel protocols share: rect and region nibble pairs, region numbers,
// decimal id pairs, plain coordinates and text encodings. Check bytes are the shared ones of
// foundation/commands/check_bytes.h.

#include "foundation/delphi/rect.h"
#include "foundation/settings/large_channel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace vx::frame {

// Two bytes addressing a cell rect by nibbles, column first: Left*16+Top, Right*16+Bottom;
// the whole wall is 11 FF.
QByteArray rectPairColHigh(const Rect& cells, bool all);
// As rectPairColHigh with the nibbles swapped: Top*16+Left, Bottom*16+Right.
QByteArray rectPairRowHigh(const Rect& cells, bool all);
// Position and size of the cell (row, col) in a tiled region, by nibbles:
// (col-Left+1)*16+(row-Top+1), then width*16+height; 11 11 without the region flag.
QByteArray regionNibblePair(int row, int col, const Rect& region, bool regionFlag);

// Width and height of a region in cells, the cell's 1-based column and row inside it and its
// row-major number.
struct RegionNumbers {
    int w = 1;
    int h = 1;
    int x = 1;
    int y = 1;
    int n = 1;
};
RegionNumbers regionNumbers(int row, int col, const Rect& region);

// Two ASCII characters: '0' + (id div 10), '0' + (id mod 10), from the id's low byte.
QByteArray decimalIdPair(int id);

// The bytes of a list of values, each taken as its low byte.
QByteArray bytes(std::initializer_list<int> values);
// `count` bytes of `value`.
inline QByteArray fill(int count, int value) {
    return QByteArray(count, static_cast<char>(value & 0xFF));
}
// The bytes of a command written as hex text ("E5 FD 20 71 8C").
QByteArray hexText(const char* text);

// The decimal text of the id's low byte, padded with "0" to two characters ("07", "150").
QByteArray paddedDecimalId(int id);
// Row and column written one after the other in decimal, read as hex, low byte: row 1,
// column 2 gives 12; row 12, column 3 gives 23.
std::uint8_t decimalDigitAddress(int row, int col);
// Top, Left, Bottom, Right as low bytes, each less `minus` (1 for 0-based coordinates).
QByteArray plainCoords(const Rect& cells, int minus = 0);
// Every byte as two characters '0' + high nibble, '0' + low nibble (digits, then : ; < = > ?).
QByteArray nibbleChars(QByteArrayView text);
// The whole-wall power lines of the NEC external-control frame, used by several makes.
QByteArray necWallPowerLine(bool on);

}  // namespace vx::frame

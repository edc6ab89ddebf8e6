#pragma once
// Building blocks the panel protocols share: rect and region nibble pairs, region numbers,
// decimal id pairs, channel source tables and check bytes over a byte range.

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

// The 8-bit sum of bytes[from..to] (inclusive), through the shared check-byte builder.
std::uint8_t sum8(QByteArrayView bytes, int from, int to);

// The source byte of a channel in a protocol's table; `otherwise` for every code not listed.
using SourceRows = std::initializer_list<std::pair<LargeChannel, std::uint8_t>>;
inline std::uint8_t sourceFor(std::uint8_t channel, SourceRows rows, std::uint8_t otherwise) {
    for (const auto& [c, v] : rows)
        if (static_cast<std::uint8_t>(c) == channel)
            return v;
    return otherwise;
}

}  // namespace vx::frame

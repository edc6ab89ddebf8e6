#include "drivers/panels/frame_rules.h"

#include "foundation/commands/command_bytes.h"

namespace vx::frame {
namespace {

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

RegionNumbers regionNumbers(int row, int col, const Rect& region) {
    RegionNumbers n;
    n.w = region.right - region.left + 1;
    n.h = region.bottom - region.top + 1;
    n.x = col - region.left + 1;
    n.y = row - region.top + 1;
    n.n = (row - region.top) * n.w + (col - region.left) + 1;
    return n;
}

QByteArray decimalIdPair(int id) {
    const int low = id & 0xFF;
    QByteArray out;
    out.append(static_cast<char>(0x30 + low / 10));
    out.append(static_cast<char>(0x30 + low % 10));
    return out;
}

std::uint8_t sum8(QByteArrayView bytes, int from, int to) {
    if (to < from || from < 0 || to >= bytes.size() || from > 255)
        return 0;
    const QByteArray framed =
        bytesToStringCheckSum(bytes.first(to + 1), static_cast<quint8>(from), 0, 0);
    return static_cast<std::uint8_t>(framed.back());
}

}  // namespace vx::frame

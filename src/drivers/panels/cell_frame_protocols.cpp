// Byte frames that carry a cell id or 0-based rows and columns and end in fixed trailer
// bytes and an 8-bit sum: Hisense, Twinflag2, three VTRON LCD protocols and QXHA.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// AA BB 02, the address bytes, CM VL P1 P2, 55 55 55 and the sum of byte 2 on.
QByteArray aabbFrame(const QByteArray& address, int command, int value, int p1, int p2) {
    // The address is one byte for a cell id or four for coordinates, so the frame has 12 or 15
    // bytes. The sum starts at byte 2, which leaves out AA BB but takes in the three 55 trailer
    // bytes. With address 00 and 15 AA AA 55 the bytes from 02 on add up to 0x2BF, so BF is sent.
    const QByteArray out =
        bytes({0xAA, 0xBB, 0x02}) + address + bytes({command, value, p1, p2, 0x55, 0x55, 0x55});
    return out + static_cast<char>(check::sum8(out, 2));
}

// Addresses panels by a one-byte cell id, with 0 kept for the whole wall. Power and auto-adjust
// need one frame, while a channel switch needs two for each cell, in line with MergeMode::PerCell.
class HisenseScr final : public CatalogueScr {
public:
    HisenseScr() : CatalogueScr({"THisense_LargeScr", "Hisense", "Hisense", "海信液晶"}) {
        power_ = adjust_ = kCapCellAll;
        merge_ = MergeMode::PerCell;
        const LC codes[] = {
            LC::lcMainInput, LC::lcMainVideo, LC::lcVGA,    LC::lcVIDEO, LC::lcTTL,    LC::lcYUV,
            LC::lcDVI,       LC::lcSDI,       LC::lcDVI2,   LC::lcSDI2,  LC::lcSVIDEO, LC::lcVIDEO2,
            LC::lcVIDEO3,    LC::lcVIDEO4,    LC::lcYUV2,   LC::lcYUV3,  LC::lcYUV4,   LC::lcDVI3,
            LC::lcDVI4,      LC::lcSDI3,      LC::lcSDI4,   LC::lcVGA2,  LC::lcVGA3,   LC::lcVGA4,
            LC::lcSVIDEO2,   LC::lcSVIDEO3,   LC::lcSVIDEO4};
        // The position in codes is the byte sent: lcMainInput is 0, lcVGA is 2, lcSVIDEO4 is 26.
        // Inserting or moving an entry changes the bytes of the entries after it; one added at the
        // end leaves the others alone.
        for (int i = 0; i < static_cast<int>(std::size(codes)); ++i)
            table_.push_back({codes[i], i});
        // A code without a table row is sent as 6, the same byte as lcDVI.
        other_ = 0x06;
        // Sets only the order in which getChannels reports the codes. It holds the same 27 codes
        // as the table and has no effect on the bytes sent.
        channels_ = {LC::lcMainInput, LC::lcMainVideo, LC::lcTTL,     LC::lcVGA,     LC::lcVGA2,
                     LC::lcVGA3,      LC::lcVGA4,      LC::lcVIDEO,   LC::lcVIDEO2,  LC::lcVIDEO3,
                     LC::lcVIDEO4,    LC::lcDVI,       LC::lcDVI2,    LC::lcDVI3,    LC::lcDVI4,
                     LC::lcSVIDEO,    LC::lcSVIDEO2,   LC::lcSVIDEO3, LC::lcSVIDEO4, LC::lcYUV,
                     LC::lcYUV2,      LC::lcYUV3,      LC::lcYUV4,    LC::lcSDI,     LC::lcSDI2,
                     LC::lcSDI3,      LC::lcSDI4};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return aabbFrame(id(r, all), 0x15, 0xAA, 0xAA, 0x55);
    }
    // Same command 15 as power-on; only the doubled value differs, BB instead of AA.
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return aabbFrame(id(r, all), 0x15, 0xBB, 0xBB, 0x55);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return aabbFrame(id(r, all), 0x01, 0x55, 0x55, 0x55);
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        // Index 0 selects the source and index 1 sets the tiling, both addressed to this one cell.
        count = 2;
        const QByteArray cell = bytes({getCellId(row, col)});
        if (index == 0)
            return aabbFrame(cell, 0x08, source(channel), 0x55, 0x55);
        // Without a region the second frame still goes out, with 01 01 01 in place of the region
        // numbers, so the cell does not keep the values of an earlier tiling.
        if (!regionFlag)
            return aabbFrame(cell, 0x0A, 0x01, 0x01, 0x01);
        // The numbers depend on the cell's own position in the region, so one frame cannot serve
        // the whole region.
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        return aabbFrame(cell, 0x0A, n.w, n.h, n.n);
    }

private:
    // Only the top left cell of the rect counts, because the capabilities offer a single cell or
    // the whole wall but no region.
    QByteArray id(const Rect& r, bool all) const {
        return bytes({all ? 0 : getCellId(r.top, r.left)});
    }
};

class Twinflag2Scr final : public CatalogueScr {
public:
    Twinflag2Scr()
        : CatalogueScr({"TTWINFLAG2_LargeScr", "TWINFLAG2", "Twinflag2", "北京双旗世纪"}) {
        // The address holds coordinates rather than one cell id, so regions can be offered as well
        // as cells and the wall.
        power_ = kCapAny;
        maxId_ = 0;  // addressed by rows and columns
        table_ = {{LC::lcAV, 0x03},  {LC::lcAV2, 0x0B},  {LC::lcYPBPR, 0x05},
                  {LC::lcDVI, 0x06}, {LC::lcHDMI, 0x08}, {LC::lcHDMI2, 0x0C}};
        // lcVGA is offered in channels_ but has no table row: it gets its byte 02 from here, as
        // does every other unlisted code.
        other_ = 0x02;
        channels_ = {LC::lcVGA, LC::lcAV,   LC::lcAV2,  LC::lcYPBPR,
                     LC::lcDVI, LC::lcHDMI, LC::lcHDMI2};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return aabbFrame(coords(r, all), 0x15, 0xAA, 0xAA, 0x55);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return aabbFrame(coords(r, all), 0x15, 0xBB, 0xBB, 0x55);
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool regionFlag,
                             int, int&) override {
        return aabbFrame(coords(region, regionFlag), 0x08, source(channel), 0x55, 0x55);
    }

private:
    // The whole wall has a fixed address, 00 00 FF FF, so its size in rows and columns is not
    // needed.
    static QByteArray coords(const Rect& r, bool all) {
        return all ? bytes({0x00, 0x00, 0xFF, 0xFF}) : frame::plainCoords(r, 1);
    }
};

// AA 88 .. 16 bytes, the last the sum of the first fifteen.
QByteArray aa88Frame(std::initializer_list<int> head) {
    // The head may hold at most 15 bytes; zeros fill it up to 15 so that the sum is always the
    // sixteenth. For AA 88 00 05 03 00 00 the bytes add up to 0x13A, so the frame ends in 3A.
    QByteArray out = bytes(head);
    out += frame::fill(15 - out.size(), 0);
    return out + static_cast<char>(check::sum8(out));
}

class Vtron03Scr final : public CatalogueScr {
public:
    Vtron03Scr() : CatalogueScr({"TVTRON03_LargeScr", "VTRON03", "VTRON 03-LCD", "VTRON 03-LCD"}) {
        power_ = kCapCellAll;
    }
    // On is value 00 and off is 01, not the other way round; VTRONCOM and QXHA do the same.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x00);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x01);
    }

private:
    // A whole-wall frame differs in two places: the id is 0 and the byte after it is 83 instead of
    // 03. Both have to change together.
    QByteArray frame(const Rect& r, bool all, int value) const {
        return aa88Frame(
            {0xAA, 0x88, 0x00, all ? 0 : getCellId(r.top, r.left), all ? 0x83 : 0x03, 0x00, value});
    }
};

// Uses two unrelated formats: the whole wall has separate lines for on and off, while a cell gets
// a four-byte frame that carries neither a state nor a sum. The toggle flag therefore describes
// the cell frame, not the wall lines.
class Vtron06Scr final : public CatalogueScr {
public:
    Vtron06Scr() : CatalogueScr({"TVTRON06_LargeScr", "VTRON06", "VTRON 06-LCD", "VTRON 06-LCD"}) {
        power_ = kCapCellAll;
        // A cell's power-on and power-off are the same frame.
        toggle_ = true;
        maxId_ = 0x7F;  // 80 + id in one byte
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return all ? frame::necWallPowerLine(true) : cellFrame(r);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return all ? frame::necWallPowerLine(false) : cellFrame(r);
    }

private:
    // Id 1 gives 81 and the limit 7F gives FF; an id of 80 would make 0x100, which does not fit in
    // the byte.
    QByteArray cellFrame(const Rect& r) const {
        return bytes({0x89, 0x76, 0x20, getCellId(r.top, r.left) + 0x80});
    }
};

// Offers power for single cells only, so the whole-wall flag is ignored.
class VtronComScr final : public CatalogueScr {
public:
    VtronComScr() : CatalogueScr({"TVTRONCOM_LargeScr", "VTRONCOM", "VTRONCOM", "VTRONCOM"}) {
        power_ = kCapCell;
    }
    QByteArray getOpenCmd(const Rect& r, bool, int, int&) override { return frame(r, 0x00); }
    QByteArray getCloseCmd(const Rect& r, bool, int, int&) override { return frame(r, 0x01); }

private:
    QByteArray frame(const Rect& r, int value) const {
        // Ids go out 0-based here, unlike VTRON 03: id 1 is sent as 00. Switching that panel on
        // adds up to 0x13D, so the last byte is 3D.
        return aa88Frame({0xAA, 0x88, 0x08, getCellId(r.top, r.left) - 1, 0x03, 0x00, value});
    }
};

class QxhaScr final : public CatalogueScr {
public:
    QxhaScr() : CatalogueScr({"TQXHA_LargeScr", "QXHA", "QXHA", "河南市场客户未提供厂家"}) {
        power_ = adjust_ = kCapAny;
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x00);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x01);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x19);
    }

private:
    QByteArray frame(const Rect& r, bool all, int command) const {
        // A target is a first and a last panel id. The whole wall runs from 1 to rows * cols, a
        // region from its top left to its bottom right cell, and a single cell has the same id
        // twice.
        const int first = all ? 1 : getCellId(r.top, r.left);
        const int last = all ? rows * cols : getCellId(r.bottom, r.right);
        const QByteArray out =
            bytes({0xAA, 0xBB, 0xCC, 0x01, 0x00, 0x05, rows, cols, first, last, command});
        // The sum runs from byte 3 to the command, without AA BB CC, and DD EE FF are added after
        // it. Switching on a wall of 2 rows and 3 columns sums 01 00 05 02 03 01 06 00 to 12.
        return out + static_cast<char>(check::sum8(out, 3)) + bytes({0xDD, 0xEE, 0xFF});
    }
};

}  // namespace

// The classes above are local to this file, so this list is their way into the registry. Building
// it constructs one temporary of each class to read its className, so the constructors should do
// no more than fill in data.
CatalogueList cellFrameProtocols() {
    return {catalogueClass<HisenseScr>(),  catalogueClass<Twinflag2Scr>(),
            catalogueClass<Vtron03Scr>(),  catalogueClass<Vtron06Scr>(),
            catalogueClass<VtronComScr>(), catalogueClass<QxhaScr>()};
}

}  // namespace vx

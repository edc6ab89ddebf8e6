// Protocols whose frames address a rect of cells with nibble-packed or plain coordinate
// bytes: Geniusun (four), Rayborn (two), XK, MT7200, ODIN, Flowvia and GFGD LS2000.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// The power, adjust and colour commands of a rect-addressed protocol: CM 10 with VL 01 or
// 00, and its own adjust and colour command bytes. `build` makes the frame.
class RectFrameScr : public CatalogueScr {
public:
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return build(0x10, 0x01, r, all);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return build(0x10, 0x00, r, all);
    }
    // adjust_ doubles as the switch for this command: while it is zero the result is an empty
    // array and build is not called.
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return adjust_ ? build(adjustCommand_, 0x01, r, all) : QByteArray();
    }
    // Tested apart from adjust_, so a protocol can have adjust without colour. The Geniusun
    // constructor, for one, assigns adjust_ but not color_.
    QByteArray getAutoColorCmd(const Rect& r, bool all, int, int&) override {
        return color_ ? build(colorCommand_, 0x01, r, all) : QByteArray();
    }
    // Rayborn, Rayborn2, XK and MT7200 use this version, while GeniusunScr replaces it. The cell's
    // row and column are ignored because the region rect is the address, and `all` is passed as
    // false so that a source switch never takes the whole-wall form.
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        // A negative source means the channel must not be sent. XK sets other_ to -1 for this
        // purpose; without the test below, -1 would be handed to build as the value byte.
        const int value = source(channel);
        return value < 0 ? QByteArray() : build(channelCommand_, value, region, false);
    }

protected:
    explicit RectFrameScr(ScrIdentity ident) : CatalogueScr(ident) {}
    // Each concrete protocol supplies this one function, and the power, adjust, colour and channel
    // methods all go through it. When `all` is set the address must cover the whole wall and r is
    // not to be relied on.
    virtual QByteArray build(int command, int value, const Rect& r, bool all) const = 0;
    // Defaults, read when a command is built. XK and MT7200 overwrite all three in their
    // constructors; the Geniusun and Rayborn classes do not, so changing the adjust byte here
    // changes the frames of those as well.
    int adjustCommand_ = 0x5A;
    int colorCommand_ = 0x5B;
    int channelCommand_ = 0x30;
};

// --- Geniusun ------------------------------------------------------------------------------

class GeniusunScr : public RectFrameScr {
public:
    // Delegates to the protected constructor, which lets the A and 9-byte variants reuse the same
    // limits and channel table under their own identity.
    GeniusunScr() : GeniusunScr({"TGeniusun_LargeScr", "Geniusun", "Geniusun", "深圳晶日盛科技"}) {}
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool regionFlag,
                             int, int&) override {
        // A tiled region is switched with 30, a cell alone with 31.
        return build(regionFlag ? 0x30 : 0x31, source(channel), region, false);
    }

protected:
    explicit GeniusunScr(ScrIdentity ident) : RectFrameScr(ident) {
        power_ = adjust_ = kCapRegion | kCapAll;
        merge_ = MergeMode::Region;
        // Coordinates are packed as nibbles, and 15 (0x0F) is the largest value four bits can
        // hold.
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        static const char* const videoNames[] = {"VIDEO 1", "VIDEO 2", "VIDEO 3",
                                                 "VIDEO 4", "VIDEO 5", "VIDEO 6",
                                                 "VIDEO 7", "VIDEO 8", "VIDEO 9"};
        // Relies on nine consecutive enumerators starting at lcVIDEO. For i = 8 the row is lcVIDEO
        // + 8 with source byte 0x08 and the name VIDEO 9. Reordering LargeChannel or inserting a
        // value in that run would pair the wrong channels with these bytes.
        for (int i = 0; i < 9; ++i)
            table_.push_back(
                {static_cast<LC>(static_cast<int>(LC::lcVIDEO) + i), i, videoNames[i]});
        // Continues where the loop stopped: the loop used source bytes 0x00 to 0x08, and these
        // seven rows take 0x09 to 0x0F, so no byte is used twice.
        table_.insert(table_.end(), {{LC::lcSVIDEO, 0x09, "S-VIDEO 1"},
                                     {LC::lcSVIDEO2, 0x0A, "S-VIDEO 2"},
                                     {LC::lcYPBPR, 0x0B, "YPBPR 1"},
                                     {LC::lcVGA, 0x0C, "VGA 1"},
                                     {LC::lcVGA2, 0x0D, "VGA 2"},
                                     {LC::lcDVI, 0x0E, "DVI 1"},
                                     {LC::lcDVI2, 0x0F, "DVI 2"}});
        // Same byte as the DVI 1 row.
        other_ = 0x0E;
        channelsFromTable();
    }
    // Picks the nibble order of the address. It is virtual so that a variant can swap rows and
    // columns without repeating the frame layout in build.
    virtual bool columnHigh() const { return false; }
    // Frame layout: F5 B0, the packed rect, command, value, AE. There is no checksum, so the last
    // byte is constant. Power on for a region, for example, ends in 10 01 AE, and power off in 10
    // 00 AE.
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        const QByteArray pair =
            columnHigh() ? frame::rectPairColHigh(r, all) : frame::rectPairRowHigh(r, all);
        return bytes({0xF5, 0xB0}) + pair + bytes({command, value, 0xAE});
    }
};

// Differs from GeniusunScr in its identity and in which coordinate takes the high nibble;
// commands, table and trailer are inherited.
class GeniusunAScr final : public GeniusunScr {
public:
    GeniusunAScr()
        : GeniusunScr(
              {"TGeniusunA_LargeScr", "GeniusunA", "GeniusunA", "深圳晶日盛科技行列反转协议"}) {}

protected:
    bool columnHigh() const override { return true; }
};

// Keeps the Geniusun commands, channel table and F5 B0 … AE envelope, but replaces the packed rect
// with whole coordinate bytes. Since build is overridden outright, columnHigh has no effect here.
class Geniusun2Scr final : public GeniusunScr {
public:
    Geniusun2Scr()
        : GeniusunScr(
              {"TGeniusun2_LargeScr", "Geniusun2", "Geniusun 9B", "深圳晶日盛科技 9Byte 协议"}) {
        // The base constructor has already set 15 for nibbles. This body runs after it, so the
        // assignment here is the one that stands.
        maxCoord_ = 0;  // plain coordinate bytes
    }

protected:
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        // The whole wall is sent as a fixed rect from 1, 1 to 30, 30 (0x1E), whatever the real
        // wall size. Power on for all is F5 B0 01 01 1E 1E 10 01 AE, which makes the nine bytes of
        // the display name.
        const QByteArray coords = all ? bytes({1, 1, 0x1E, 0x1E}) : frame::plainCoords(r);
        return bytes({0xF5, 0xB0}) + coords + bytes({command, value, 0xAE});
    }
};

// Derives from CatalogueScr directly because its frame carries a third parameter byte, which the
// build signature of RectFrameScr has no place for.
class Geniusun3Scr final : public CatalogueScr {
public:
    Geniusun3Scr()
        : CatalogueScr(
              {"TGeniusun3_LargeScr", "Geniusun3", "Geniusun 15B", "深圳晶日盛科技 15Byte 协议"}) {
        power_ = adjust_ = kCapRegion | kCapAll;
        merge_ = MergeMode::Region;
        // Source bytes are not contiguous here, so a new row needs its own byte and cannot simply
        // continue the count. Inputs without a matching channel constant borrow lcUser1 to lcUser3
        // and are told apart by name.
        table_ = {{LC::lcVIDEO, 0x00, "AV1"},   {LC::lcVIDEO2, 0x01, "AV2"},
                  {LC::lcVIDEO3, 0x02, "AV3"},  {LC::lcVIDEO4, 0x03, "AV4"},
                  {LC::lcUser1, 0x04, "QUAD"},  {LC::lcSVIDEO, 0x09, "S-VIDEO"},
                  {LC::lcYPBPR, 0x0C, "YPBPR"}, {LC::lcVGA, 0x0D, "VGA"},
                  {LC::lcDVI, 0x0F, "DVI"},     {LC::lcHDMI, 0x10, "HDMI"},
                  {LC::lcUser2, 0x13, "DMP1"},  {LC::lcUser3, 0x14, "DMP2"}};
        // No row above uses this byte, unlike in GeniusunScr, where it is also DVI 1.
        other_ = 0x0E;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        // On and off travel in the third byte while the value byte stays 0x00. The channel command
        // does the reverse with its value byte, which holds the source.
        return frame(r, all, 0x10, 0x00, 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x10, 0x00, 0x00);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x58, 0x00, 0x01);
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool regionFlag,
                             int, int&) override {
        // The command byte is 30 for both cases; the third byte tells a tiled region (01) from a
        // cell alone (00), where GeniusunScr would switch between commands 30 and 31.
        return frame(region, false, 0x30, source(channel), regionFlag ? 0x01 : 0x00);
    }

private:
    // The whole-wall frame adds up to 15 bytes: 2 header, 4 address, 3 parameters, 5 zeros and 1
    // checksum. Inside this class `frame::` still names the namespace, because C++ ignores
    // functions when it looks up a name before `::`.
    static QByteArray frame(const Rect& r, bool all, int command, int value, int third) {
        const QByteArray out = bytes({0xF5, 0xB1}) +
                               (all ? bytes({1, 1, 0xFF, 0xFF}) : frame::plainCoords(r)) +
                               bytes({command, value, third}) + frame::fill(5, 0);
        // The sum is taken over everything already in out, padding included, so it has to be
        // appended last.
        return out + static_cast<char>(check::sum8(out));
    }
};

// --- Rayborn -------------------------------------------------------------------------------

class RaybornScr final : public RectFrameScr {
public:
    RaybornScr() : RectFrameScr({"TRayborn_LargeScr", "Rayborn", "Rayborn", "北京同方瑞博"}) {
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        power_ = adjust_ = color_ = kCapRegion | kCapAll;
        table_ = {{LC::lcVIDEO, 0x00, "VIDEO1"},     {LC::lcVIDEO2, 0x01, "VIDEO2"},
                  {LC::lcSVIDEO, 0x09, "S-VIDEO"},   {LC::lcYPBPR, 0x0B, "YPBPR"},
                  {LC::lcVGA, 0x0C, "RGBHV（VGA）"}, {LC::lcDVI, 0x0E, "DVI"},
                  {LC::lcHDMI, 0x0F, "HDMI"}};
        // Same byte as the DVI row.
        other_ = 0x0E;
        channelsFromTable();
    }

protected:
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        const QByteArray out =
            bytes({0xF0}) + frame::rectPairRowHigh(r, all) + bytes({0x03, 0xB0, command, value});
        // F1 is added after the sum is taken and is not part of it. The additions run left to
        // right from a QByteArray, so each char is appended as a byte; grouping the two chars
        // together would add them as integers instead.
        return out + static_cast<char>(check::sum8(out, 4)) + '\xF1';
    }
};

class Rayborn2Scr final : public RectFrameScr {
public:
    Rayborn2Scr() : RectFrameScr({"TRayborn2_LargeScr", "Rayborn2", "Rayborn2", "北京同方瑞博2"}) {
        maxId_ = 0;  // addressed by rows and columns
        power_ = adjust_ = color_ = kCapAny;
        table_ = {{LC::lcAV, 0x00}, {LC::lcYPBPR, 0x0B}, {LC::lcVGA, 0x0C}, {LC::lcHDMI, 0x0F}};
        other_ = 0x0E;
        // Listed by hand because lcDVI is offered without a row in table_. The other_ byte 0x0E
        // matches what the first Rayborn protocol uses for DVI.
        channels_ = {LC::lcAV, LC::lcYPBPR, LC::lcVGA, LC::lcDVI, LC::lcHDMI};
    }

protected:
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        const QByteArray head =
            bytes({0xF0}) + (all ? bytes({1, 1, 0xFF, 0xFF}) : frame::plainCoords(r));
        // Kept apart from head because the checksum covers these two bytes only. A given command
        // and value therefore have the same check byte at every address.
        const QByteArray body = bytes({command, value});
        return head + body + static_cast<char>(check::sum8(body)) + '\xFF';
    }
};

// --- XK and MT7200: start byte, rect pair, CM VL, trailer ---------------------------------

class XkScr final : public RectFrameScr {
public:
    XkScr() : RectFrameScr({"TXK_LargeScr", "XK", "XK", "XK"}) {
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        power_ = adjust_ = color_ = kCapAny;
        merge_ = MergeMode::Region;
        // Replaces the RectFrameScr defaults; the inherited command methods pick these up without
        // being overridden.
        adjustCommand_ = 0x4E;
        colorCommand_ = 0x51;
        channelCommand_ = 0x20;
        table_ = {{LC::lcVIDEO, 0x00}, {LC::lcVGA, 0x01}, {LC::lcDVI, 0x02}, {LC::lcHDMI, 0x03}};
        other_ = -1;  // not sent
        channelsFromTable();
    }

protected:
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        // Column goes in the high nibble, unlike MT7200 below. Five zero bytes pad the frame
        // before the EE trailer, and there is no checksum.
        return bytes({0xE8}) + frame::rectPairColHigh(r, all) + bytes({command, value}) +
               frame::fill(5, 0) + '\xEE';
    }
};

class Mt7200Scr final : public RectFrameScr {
public:
    Mt7200Scr() : RectFrameScr({"TMT7200_LargeScr", "MT7200", "MT7200", "昆腾大屏 MT7200 协议"}) {
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        power_ = adjust_ = color_ = kCapAny;
        merge_ = MergeMode::Region;
        adjustCommand_ = 0x4C;
        colorCommand_ = 0x4D;
        channelCommand_ = 0x20;
        table_ = {{LC::lcVIDEO, 0x00}, {LC::lcVGA, 0x01}, {LC::lcDVI, 0x02},   {LC::lcHDMI, 0x03},
                  {LC::lcSDI, 0x04},   {LC::lcYUV, 0x05}, {LC::lcVIDEO2, 0x06}};
        // Same byte as the DVI row, so here, unlike in XK, other_ is a value that can be sent.
        other_ = 0x02;
        channelsFromTable();
    }

protected:
    QByteArray build(int command, int value, const Rect& r, bool all) const override {
        return bytes({0xC6}) + frame::rectPairRowHigh(r, all) + bytes({command, value, 0xBB});
    }
};

class OdinScr final : public CatalogueScr {
public:
    OdinScr() : CatalogueScr({"TODIN_LargeScr", "ODIN", "ODIN", "南京欧帝科技"}) {
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        power_ = kCapAny;
        merge_ = MergeMode::Region;
        table_ = {{LC::lcVGA, 0x00},          {LC::lcHDMI, 0x01, "HDMI1"}, {LC::lcHDMI2, 0x05},
                  {LC::lcAV, 0x02, "AV1"},    {LC::lcAV2, 0x03},           {LC::lcYPBPR, 0x04},
                  {LC::lcUser1, 0x06, "SPL4"}};
        other_ = 0x01;
        channelsFromTable();
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x10, r, all, 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(0x10, r, all, 0x00);
    }
    // Switching takes two frames, reported through count. Index 0 gives command 22 with the
    // source; any other index gives command 20 with 01 for a tiled region or 00 for a cell alone.
    // Both address the same region.
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool regionFlag,
                             int index, int& count) override {
        count = 2;
        if (index == 0)
            return frame(0x22, region, false, source(channel));
        return frame(0x20, region, false, regionFlag ? 0x01 : 0x00);
    }

private:
    // The command comes before the address, the other way round from the Geniusun frames. The
    // check byte is computed over all that precedes it, from D5 to value.
    static QByteArray frame(int command, const Rect& r, bool all, int value) {
        const QByteArray out =
            bytes({0xD5, command}) + frame::rectPairRowHigh(r, all) + bytes({value});
        return out + static_cast<char>(check::notSum8(out));
    }
};

class FlowviaScr final : public CatalogueScr {
public:
    FlowviaScr() : CatalogueScr({"TFlowvia_LargeScr", "Flowvia", "Flowvia", "深圳畅锐科技"}) {
        maxCoord_ = 9;  // one decimal digit each
        maxId_ = 0;     // addressed by rows and columns
        power_ = kCapCellAll;
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x00);
    }

private:
    // Not static, since the whole-wall form needs the rows and cols of this wall. It runs from
    // 0x11, meaning row 1 and column 1, to the address of the last row and column. Both corners
    // are given row first.
    QByteArray frame(const Rect& r, bool all, int value) const {
        const int a = all ? 0x11 : frame::decimalDigitAddress(r.top, r.left);
        const int b = all ? frame::decimalDigitAddress(rows, cols)
                          : frame::decimalDigitAddress(r.bottom, r.right);
        return bytes({0xD5, a, b, 0x10, value, 0xAA});
    }
};

// The frames come from MvLargeScr; this class supplies an identity and turns on the reserved byte
// through the hook below.
class Gfgd3Scr final : public MvLargeScr {
public:
    Gfgd3Scr() : MvLargeScr({"TGFGD3_LargeScr", "GFGD3", "GFGD LS2000", "光封光电 LS2000 协议"}) {}

protected:
    bool hasReservedByte() const override { return true; }
};

}  // namespace

// The classes above sit in an unnamed namespace, so this list is how the rest of the program
// reaches them, and a new protocol must be added here. RectFrameScr is left out because it is
// abstract.
CatalogueList rectFrameProtocols() {
    return {catalogueClass<GeniusunScr>(),  catalogueClass<GeniusunAScr>(),
            catalogueClass<Geniusun2Scr>(), catalogueClass<Geniusun3Scr>(),
            catalogueClass<RaybornScr>(),   catalogueClass<Rayborn2Scr>(),
            catalogueClass<XkScr>(),        catalogueClass<Mt7200Scr>(),
            catalogueClass<OdinScr>(),      catalogueClass<FlowviaScr>(),
            catalogueClass<Gfgd3Scr>()};
}

}  // namespace vx

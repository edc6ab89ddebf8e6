// The KTC LCD frame family (KTC, VTRON 08-LCD, Santachi, JVC power frames), the GoodView
// tiling frame, the VisView frame with its SZSX rebadge and the Shengxian power frames.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// LN ID 20 CM data CK: LN = E5 + the number of data bytes, CK = FF minus the sum before it.
QByteArray e5Frame(int id, int command, const QByteArray& data) {
    // The first byte grows with the data, so five data bytes turn E5 into EA. bytes() keeps the
    // low byte of each value, so an id must fit in one byte.
    const QByteArray out = bytes({0xE5 + static_cast<int>(data.size()), id, 0x20, command}) + data;
    // The sum has to run over the finished frame. For id FD, command 71 and no data, E5+FD+20+71
    // is 273 in hex; FF less its low byte 73 is 8C, and the frame is E5 FD 20 71 8C.
    return out + static_cast<char>(check::notSum8(out));
}

// Power goes to the whole wall, while tiling is sent per cell. Subclasses reach the shared tables
// through the protected constructor and change the tiling data by overriding tiling().
class KtcScr : public CatalogueScr {
public:
    // The delegated constructor has filled table_ by now: position 2 is lcAV and 6 is lcSVIDEO.
    // Reordering the rows there would put these names on other inputs.
    KtcScr() : KtcScr({"TKTC_LargeScr", "KTC", "KTC", "深圳康冠科技"}) {
        table_[2].name = "AV1";
        table_[6].name = "SV";
    }
    QByteArray getOpenCmd(const Rect&, bool, int, int&) override {
        return frame::hexText("69 D0 C6");
    }
    QByteArray getCloseCmd(const Rect&, bool, int, int&) override {
        return e5Frame(0xFD, 0x71, {});
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        // One channel switch takes two frames, reported through count: index 0 selects the source
        // and a further index sets the tiling.
        count = 2;
        const int id = getCellId(row, col);
        if (index == 0)
            return e5Frame(id, 0x50, bytes({source(channel)}));
        // Example: id 5 at row 2, column 3 of a region spanning columns 2 to 3 and rows 1 to 2 has
        // position 2,2 and size 2,2, so the frame is EA 05 20 00 01 02 02 02 02 E7.
        return e5Frame(id, 0x00, tiling(row, col, region, regionFlag));
    }

protected:
    explicit KtcScr(ScrIdentity ident) : CatalogueScr(ident) {
        power_ = kCapAll;
        merge_ = MergeMode::PerCell;
        table_ = {{LC::lcVGA, 0x00}, {LC::lcHDMI, 0x01}, {LC::lcAV, 0x03},     {LC::lcAV2, 0x04},
                  {LC::lcAV3, 0x05}, {LC::lcAV4, 0x06},  {LC::lcSVIDEO, 0x07}, {LC::lcYPBPR, 0x08}};
        other_ = 0x02;
        channels_ = {LC::lcVGA, LC::lcHDMI, LC::lcDVI,    LC::lcAV,   LC::lcAV2,
                     LC::lcAV3, LC::lcAV4,  LC::lcSVIDEO, LC::lcYPBPR};
    }
    // The tiling data: 01 X Y W H in the region, 01 00 00 01 01 alone.
    virtual QByteArray tiling(int row, int col, const Rect& region, bool regionFlag) const {
        if (!regionFlag)
            return bytes({0x01, 0x00, 0x00, 0x01, 0x01});
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        return bytes({0x01, n.x, n.y, n.w, n.h});
    }
};

class Vtron08Scr final : public KtcScr {
public:
    // Runs the public KtcScr constructor, so the AV1 and SV names come along, and then replaces
    // only the identity.
    Vtron08Scr() : KtcScr() {
        ident_ = {"TVTRON08_LargeScr", "VTRON08", "VTRON 08-LCD", "VTRON 08-LCD"};
    }
};

class SantachiScr final : public KtcScr {
public:
    SantachiScr() : KtcScr({"TSantachi_LargeScr", "Santachi", "Santachi", "深圳金三立"}) {
        table_[2].name = "AV1";
    }

protected:
    // 0-based position in the region: 01 X' Y' W H, alone 00 00 00 01 01.
    QByteArray tiling(int row, int col, const Rect& region, bool regionFlag) const override {
        if (!regionFlag)
            return bytes({0x00, 0x00, 0x00, 0x01, 0x01});
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        // regionNumbers counts from 1, hence the subtraction: position 2,2 in a 2 by 2 region is
        // sent as 01 01 01 02 02.
        return bytes({0x01, n.x - 1, n.y - 1, n.w, n.h});
    }
};

// Both frames are what e5Frame builds for id FD with commands 70 and 71 and no data; the close
// frame equals that of KtcScr.
class JvcScr final : public FixedPowerScr {
public:
    JvcScr()
        : FixedPowerScr({"TJVC_LargeScr", "JVC", "JVC", "JVC 拼接协议2015.4.22"},
                        frame::hexText("E5 FD 20 70 8D"), frame::hexText("E5 FD 20 71 8C")) {}
};

// These five-byte frames end at the command byte, with 4A to open and 4B to close as in the
// whole-wall frames of VisViewScr.
class ShengxianScr final : public FixedPowerScr {
public:
    ShengxianScr()
        : FixedPowerScr({"TShengxian_LargeScr", "Shengxian", "Shengxian", "深圳盛显"},
                        bytes({0xE0, 0x05, 0x07, 0x02, 0x4A}),
                        bytes({0xE0, 0x05, 0x07, 0x02, 0x4B})) {}
};

class GoodViewScr final : public FixedPowerScr {
public:
    GoodViewScr()
        : FixedPowerScr({"TGoodView_LargeScr", "GoodView", "GoodView", "上海仙视电子"},
                        frame::necWallPowerLine(true), frame::necWallPowerLine(false)) {
        delay_ = 100;
        maxId_ = 0xBF;  // 40 + id in one byte
        merge_ = MergeMode::PerCell;
        table_ = {{LC::lcYPBPR, 0x62},
                  {LC::lcVGA, 0xA2},
                  {LC::lcHDMI, 0x82},
                  {LC::lcUser1, 0x02, "CVBS"},
                  {LC::lcUser2, 0x22, "CVBS2"}};
        other_ = 0x42;
        channels_ = {LC::lcUser1, LC::lcVGA, LC::lcUser2, LC::lcDVI, LC::lcHDMI, LC::lcYPBPR};
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int, int&) override {
        const QByteArray pair = frame::regionNibblePair(row, col, region, regionFlag);
        // The size byte goes out before the position byte, the reverse of the order in pair. With
        // id 5, source 82, position 2,2 and a region 3 wide and 2 high, the frame is FF 06 45 82
        // 32 22.
        return bytes({0xFF, 0x06, getCellId(row, col) + 0x40, source(channel), pair[1], pair[0]});
    }
};

// E0 10 07 02 CM T L B R RW CL VL P1 P2 P3 CK, 0-based coordinates, complemented sum.
class VisViewScr : public CatalogueScr {
public:
    VisViewScr() : VisViewScr({"TVisView_LargeScr", "VisView", "VisView", "VisView"}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        if (all)
            return frame::hexText("E0 10 07 02 4A 00 00 00 00 00 00 00 00 00 00 BC");
        return frame(0x1F, r, 0x00, 0x00);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        if (all)
            return frame::hexText("E0 10 07 02 4B 00 00 00 00 00 00 00 00 00 00 BB");
        return frame(0x20, r, 0x00, 0x00);
    }
    // Adjustments always address the rect passed, also for the whole wall.
    QByteArray getAutoAdjustCmd(const Rect& r, bool, int, int&) override {
        return frame(0x12, r, 0x00, 0x00);
    }
    QByteArray getAutoColorCmd(const Rect& r, bool, int, int&) override {
        return frame(0x17, r, 0x00, 0x00);
    }
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool regionFlag,
                             int, int&) override {
        // The row and column are ignored because one frame covers the whole rect, in keeping with
        // MergeMode::Region. P1 alone tells a tiled region (02) from a plain switch (01).
        return frame(0x11, region, source(channel), regionFlag ? 0x02 : 0x01);
    }

protected:
    explicit VisViewScr(ScrIdentity ident) : CatalogueScr(ident) {
        power_ = adjust_ = color_ = kCapRegion | kCapAll;
        merge_ = MergeMode::Region;
        maxId_ = 0;  // addressed by rows and columns
        table_ = {{LC::lcAV, 0x07},   {LC::lcAV2, 0x08},   {LC::lcRGB, 0x03},
                  {LC::lcHDMI, 0x06}, {LC::lcHDMI2, 0x05}, {LC::lcUser1, 0x0D, "DMP"}};
        other_ = 0x03;
        channels_ = {LC::lcRGB, LC::lcHDMI, LC::lcHDMI2, LC::lcAV, LC::lcAV2, LC::lcUser1};
    }

private:
    // Reads the wall size from rows and cols, so these must be current before a command is built.
    // Example on a 3 by 3 wall: command 11 for rows 1 to 2 and columns 2 to 3, value 06, P1 02
    // gives E0 10 07 02 11 00 01 01 02 03 03 06 02 00 00 E3.
    QByteArray frame(int command, const Rect& r, int value, int p1) const {
        const QByteArray out = bytes({0xE0, 0x10, 0x07, 0x02, command}) + frame::plainCoords(r, 1) +
                               bytes({rows, cols, value, p1, 0x00, 0x00});
        return out + static_cast<char>(check::notSum8(out));
    }
};

class SzsxScr final : public VisViewScr {
public:
    SzsxScr() : VisViewScr({"TSZSX_LargeScr", "SZSX", "SZSX", "深圳盛显科技"}) {}
};

}  // namespace

// The classes above have internal linkage, so a panel make left out of this list cannot be created
// from outside.
CatalogueList e5FrameProtocols() {
    return {catalogueClass<KtcScr>(),  catalogueClass<Vtron08Scr>(),  catalogueClass<SantachiScr>(),
            catalogueClass<JvcScr>(),  catalogueClass<GoodViewScr>(), catalogueClass<VisViewScr>(),
            catalogueClass<SzsxScr>(), catalogueClass<ShengxianScr>()};
}

}  // namespace vx

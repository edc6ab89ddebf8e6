// LCD driver boards and cubes: the MV board (also in DET LCD walls), the SVA engines, the
// C-DLP cube with its WP variant that refreshes the screens after a power-on, and the FXD
// panels.

#include "drivers/panels/catalogue_scr.h"
#include "drivers/panels/frame_rules.h"
#include "foundation/commands/check_bytes.h"

namespace vx {
namespace {

using frame::bytes;
using LC = LargeChannel;

// Sends the MV frames unchanged; only the list of offered channels is its own.
class DetLcdScr final : public MvLargeScr {
public:
    DetLcdScr() : MvLargeScr({"TDETLCD_LargeScr", "DETLCD", "DET LCD", "DET LCD"}) {
        channels_ = {LC::lcAV, LC::lcYPBPR, LC::lcVGA, LC::lcDVI};
    }
};

// --- SVA: BE EF 1B LN 00 CL CH ID CM data, CL CH the 16-bit sum of the rest ---------------

class SvaScr : public CatalogueScr {
public:
    // The protected constructor runs first and sets the timing, power and merge mode that SVA 135C
    // shares; this body adds only the SVA channel table.
    SvaScr() : SvaScr({"TSVA_LargeScr", "SVA", "SVA", "上海广电"}) {
        table_ = {{LC::lcVGA, 0x0E, "VGA"},
                  {LC::lcAV, 0x01},
                  {LC::lcDVI, 0x05, "DVI1"},
                  {LC::lcDVI2, 0x85}};
        other_ = 0x05;
        channelsFromTable();
    }
    // The index is ignored, so with a count of 2 the same frame is sent twice. Power-off does the
    // same.
    QByteArray getOpenCmd(const Rect&, bool, int, int& count) override {
        count = 2;
        return frame::hexText("BE EF 02 06 00 AE D7 07 00 00 00 00 00");
    }
    QByteArray getCloseCmd(const Rect&, bool, int, int& count) override {
        count = 2;
        return frame::hexText("BE EF 02 06 00 6E C8 87 00 00 00 00 00");
    }
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel,
                             bool regionFlag, int index, int& count) override {
        const frame::RegionNumbers n = frame::regionNumbers(row, col, region);
        // A region of a single cell counts as untiled even when the flag is set, so it gets the
        // three-command sequence.
        const bool tiled = regionFlag && n.w * n.h > 1;
        count = tiled ? 4 : 3;
        const int id = getCellId(row, col);
        // Source first, then the empty gap, then the tiling. An untiled cell ends with command 60
        // value 12; a tiled one gets its layout with command 16 and only then command 60 value 11.
        switch (index) {
            case 0:
                return frame(id, 0x17, bytes({source(channel)}));
            case 1:
                return {};  // a pause of one command gap
            case 2:
                if (tiled)
                    return frame(id, 0x16, bytes({n.w, n.h, n.x, n.y, 0, 0, 0, 0}));
                return frame(id, 0x60, bytes({0x12}));
            default:
                return frame(id, 0x60, bytes({0x11}));
        }
    }

protected:
    explicit SvaScr(ScrIdentity ident) : CatalogueScr(ident) {
        delay_ = 500;
        power_ = kCapAll;
        merge_ = MergeMode::PerCell;
    }
    // This member shares its name with the namespace frame. Calls such as frame::hexText still
    // work, because a name before :: is looked up only among namespaces and types.
    static QByteArray frame(int id, int command, const QByteArray& data) {
        // The length counts ID, CM and the data: 3 for one data byte, 10 for eight. Data of
        // another size would get a wrong length, so callers pass one or eight bytes.
        const int length = data.size() == 1 ? 0x03 : 0x0A;
        QByteArray head = bytes({0xBE, 0xEF, 0x1B, length, 0x00});
        const QByteArray tail = bytes({id, command}) + data;
        // The sum covers the bytes before and after its own place and goes out low byte first. For
        // id 1, command 17 and value 0E it is 0x1F1, so the frame is BE EF 1B 03 00 F1 01 01 17
        // 0E.
        const quint16 sum = check::sum16(QByteArray(head + tail));
        return head + bytes({sum & 0xFF, sum >> 8}) + tail;
    }
};

class Sva135cScr final : public SvaScr {
public:
    Sva135cScr() : SvaScr({"TSVA135C_LargeScr", "SVA135C", "SVA 135C", "上海广电 135C"}) {
        // Codes the table does not list keep the SVA names.
        table_ = {{LC::lcVGA, 0x00, "PC"},       {LC::lcAV, 0x01, "AV1"},
                  {LC::lcSVIDEO, 0x02, "S1"},    {LC::lcAV2, 0x03, "AV2"},
                  {LC::lcSVIDEO2, 0x04, "S2"},   {LC::lcDVI, 0x05, "HDMI"},
                  {LC::lcYPBPR, 0x06, "YPbPr1"}, {LC::lcYPBPR2, 0x07, "YPbPr1"},
                  {LC::lcUser1, 0x08, "TV"}};
        // Unlisted codes select 05, the same input as lcDVI.
        other_ = 0x05;
        channelsFromTable();
    }
};

// Shares no code with SvaScr: its frames start with 02 14, carry an 8-bit sum and handle single
// cells as well as the wall.
class Sva2Scr final : public CatalogueScr {
public:
    Sva2Scr() : CatalogueScr({"TSVA2_LargeScr", "SVA2", "SVA2", "上海广电激光电源光机"}) {
        power_ = kCapCellAll;
    }
    // The wall frame is fixed text with its sum already in it: 14 + 03 + 34 + 33 gives 7E. A
    // change to any of its bytes needs a new last byte.
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        if (all)
            return frame::hexText("02 14 00 03 00 34 33 00 7E");
        return frame(getCellId(r.top, r.left), 0x33, 0x00);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        if (all)
            return frame::hexText("02 14 63 03 00 34 35 01 E4");
        return frame(getCellId(r.top, r.left), 0x35, 0x01);
    }

private:
    // The sum leaves out the leading 02. Switching on id 1 adds 14 01 03 00 34 33 00 to 7F.
    static QByteArray frame(int id, int command, int value) {
        const QByteArray out = bytes({0x02, 0x14, id, 0x03, 0x00, 0x34, command, value});
        return out + static_cast<char>(check::sum8(out, 1));
    }
};

// --- C-DLP: F5 B0 A B CM VL 00 AE ----------------------------------------------------------

class CecvDlpScr : public CatalogueScr {
public:
    CecvDlpScr() : CecvDlpScr({"TCECVDLP_LargeScr", "CECVDLP", "C-DLP", "深圳中电视讯 DLP"}) {}
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x10, 0x01);
    }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x10, 0x00);
    }
    QByteArray getAutoAdjustCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x5A, 0x01);
    }
    QByteArray getAutoColorCmd(const Rect& r, bool all, int, int&) override {
        return frame(r, all, 0x5B, 0x01);
    }
    // One frame carries the source for the whole rect, in line with MergeMode::Region. The rect is
    // always written out, so a switch never uses the whole-wall address.
    QByteArray getChannelCmd(int, int, const Rect& region, std::uint8_t channel, bool, int,
                             int&) override {
        return frame(region, false, 0x30, source(channel));
    }

protected:
    // Rows and columns are packed as nibbles, which limits both to 15. Derived classes take over
    // these settings and the channel table and pass only their identity.
    explicit CecvDlpScr(ScrIdentity ident) : CatalogueScr(ident) {
        delay_ = 100;
        power_ = adjust_ = color_ = kCapAny;
        merge_ = MergeMode::Region;
        maxCoord_ = 15;
        maxId_ = 0;  // addressed by rows and columns
        table_ = {{LC::lcAV, 0x00, "AV1"}, {LC::lcAV2, 0x01}, {LC::lcSVIDEO, 0x09},
                  {LC::lcYPBPR, 0x0B},     {LC::lcVGA, 0x0C}, {LC::lcRGBHV, 0x0D},
                  {LC::lcDVI, 0x0E}};
        other_ = 0x0E;
        channelsFromTable();
    }
    // The second address byte of a whole-wall command.
    virtual int wholeWallEnd() const { return 0xFF; }
    // The address is two bytes, and the column is the high nibble of each. The whole wall is sent
    // as 11 and wholeWallEnd(), that is 11 FF here and 11 AA for WP DLP.
    QByteArray frame(const Rect& r, bool all, int command, int value) const {
        const QByteArray pair =
            all ? bytes({0x11, wholeWallEnd()}) : frame::rectPairColHigh(r, false);
        return bytes({0xF5, 0xB0}) + pair + bytes({command, value, 0x00, 0xAE});
    }
};

// WP DLP: 40 s after a whole-wall power-on the screens are told to refresh.
class WpDlpScr final : public CecvDlpScr {
public:
    static constexpr int kRefreshMs = 40000;
    WpDlpScr()
        : CecvDlpScr({"TWPDLP_LargeScr", "WPDLP", "WP DLP",
                      "王牌DLP协议，开机后延时40秒发送刷屏报文的定制协议"}) {}
    // Building the frame also starts the timer, so this must be called only for a command that is
    // really sent; another whole-wall call starts the 40 seconds again. Switching on a cell or
    // region leaves a waiting refresh as it is.
    QByteArray getOpenCmd(const Rect& r, bool all, int index, int& count) override {
        if (all)
            refresh_.arm([this] { doSend({}, true, frame::hexText("F5 B1 11 AA CA 01 00 AE")); });
        return CecvDlpScr::getOpenCmd(r, all, index, count);
    }
    // The cancel does not depend on the whole-wall flag: switching off a cell or region also drops
    // a waiting refresh.
    QByteArray getCloseCmd(const Rect& r, bool all, int index, int& count) override {
        // Screens switched off are not refreshed by a power-on that came before.
        refresh_.cancel();
        return CecvDlpScr::getCloseCmd(r, all, index, count);
    }

protected:
    int wholeWallEnd() const override { return 0xAA; }

private:
    // Owns the timer whose callback uses this object, so the two end together.
    FollowUpSend refresh_{kRefreshMs};
};

// --- FXD 2 and 3: E0 14 MD CM ID, fourteen 00, complemented sum ---------------------------

class Fxd2Scr : public CatalogueScr {
public:
    Fxd2Scr() : Fxd2Scr({"TFXD2_LargeScr", "FXD2", "FXD2", "北京丰信达2"}, 0x07) {}
    QByteArray getOpenCmd(const Rect& r, bool, int, int&) override { return frame(r, 0x8A); }
    QByteArray getCloseCmd(const Rect& r, bool, int, int&) override { return frame(r, 0x8B); }

protected:
    // The model byte is all that separates FXD2 from FXD3. Only single cells are offered, so the
    // frames ignore the whole-wall flag.
    Fxd2Scr(ScrIdentity ident, int model) : CatalogueScr(ident), model_(model) {
        power_ = kCapCell;
    }

private:
    // Makes 20 bytes: five of head, fourteen zeros and the inverted sum. For FXD2, switching on id
    // 1 adds E0 14 07 8A 01 to 0x186; the low byte 86 inverted gives 79.
    QByteArray frame(const Rect& r, int command) const {
        const QByteArray out =
            bytes({0xE0, 0x14, model_, command, getCellId(r.top, r.left)}) + frame::fill(14, 0);
        return out + static_cast<char>(check::notSum8(out));
    }
    int model_;
};

class Fxd3Scr final : public Fxd2Scr {
public:
    Fxd3Scr() : Fxd2Scr({"TFXD3_LargeScr", "FXD3", "FXD3", "北京丰信达3"}, 0x06) {}
};

}  // namespace

// SvaScr, CecvDlpScr and Fxd2Scr are protocols in their own right as well as bases, so they are
// listed next to the classes derived from them. A new class needs an entry here and a public
// default constructor.
CatalogueList cubeProtocols() {
    return {catalogueClass<MvLargeScr>(), catalogueClass<DetLcdScr>(),
            catalogueClass<SvaScr>(),     catalogueClass<Sva135cScr>(),
            catalogueClass<Sva2Scr>(),    catalogueClass<CecvDlpScr>(),
            catalogueClass<WpDlpScr>(),   catalogueClass<FxdLargeScr>(),
            catalogueClass<Fxd2Scr>(),    catalogueClass<Fxd3Scr>()};
}

}  // namespace vx
